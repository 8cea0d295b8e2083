// The text and support sprite builders: glyph labels and layout of a
// string, the 8-character and code-range bounds, a fixed text against a
// rewritable line, the support builder's
// cache by key and by room, and the fishing scene's key record.
#include <gtest/gtest.h>

#include <vector>

#include "lib/layouttables.h"
#include "lib/ui2dpictures.h"
#include "stage/union/classes/asciimsfbuilder.h"
#include "stage/union/classes/ctrlmenukey.h"
#include "stage/union/classes/supportsfbuilderex.h"
#include "stage/union/classes/textmsfbuilder.h"
#include "stage/union/ui2d_testutil.h"
#include "system/multisurfaceframe.h"

namespace {

using sprite2d::HeapImage;
using sprite2d::Stage2D;
using ui2d::HeapBlock;

class TextBuilders : public ::testing::Test {
 protected:
  Stage2D stage;
  tools::Canvas canvas = tools::AlphabetAtlas();
  HeapImage atlas{canvas.Image("alphabet")};
  HeapImage palette{canvas.Palette("alphabetpal")};
  SpriteSource Src() const {
    SpriteSource s;
    s.pTexTIHdr = atlas.header();
    s.pPalTIHdr = palette.header();
    return s;
  }
};

TEST_F(TextBuilders, GlyphLabelsByCharacterCode) {
  struct Case {
    unsigned char c;
    int label;
  } cases[] = {{'A', 0}, {'Z', 25}, {'a', 26}, {'z', 51}, {'0', 68}, {'9', 77}, {' ', 93},
               {'@', 52}, {'|', 64}, {',', 65}, {'\'', 67}, {':', 78}, {'<', 80}, {'[', 89},
               {'^', 92}, {'#', 88}, {'~', 88}, {'}', 88},
               // Outside 32 .. 126: a space, never past the table.
               {0x1F, 93}, {0x7F, 93}, {0xFF, 93}};
  for (const Case& c : cases) EXPECT_EQ(AsciiMSFBuilder::GlyphLabel(c.c), c.label) << int(c.c);
  // The grid cells and the odd ones out.
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[14].u0, 35.0f);
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[14].v0, 40.0f);
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[31].v0, 76.0f);
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[58].v0, 157.0f);
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[84].v0, 223.0f);
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[90].cy, 0.0f);
  EXPECT_FLOAT_EQ(g_aVRN_ALPHABET_BMPTxcInfo[93].u1, 468.0f);
}

TEST_F(TextBuilders, StringsLayOutOnOneBaselineAndStayWithinEightCharacters) {
  const std::size_t before = Heap::InUse();
  AsciiMSFBuilder* ab = AsciiMSFBuilder::Create("AB", &stage.root(), Src());
  ASSERT_NE(ab, nullptr);
  MultiSurfaceFrame* msf = ab->GetMSF();
  ASSERT_EQ(msf->GetNumObject(), 2u);
  EXPECT_FLOAT_EQ(msf->GetPosition(0)->x, 100);
  EXPECT_FLOAT_EQ(msf->GetPosition(1)->x, 125);
  EXPECT_EQ((std::vector<float>{msf->GetCenter(0)->x, msf->GetCenter(0)->y, msf->GetCenter(1)->y}),
            (std::vector<float>{0, 30, 30}));
  const POINT3D start(40, 200, 0);
  ab->SetPosition(&start);
  EXPECT_FLOAT_EQ(msf->GetPosition(1)->x, 65);
  EXPECT_FLOAT_EQ(msf->GetPosition(1)->y, 200);
  AsciiMSFBuilder::Destroy(ab);

  // A space takes a step; codes 35 and 126 share label 88's cell.
  AsciiMSFBuilder* odd = AsciiMSFBuilder::Create("# ~", &stage.root(), Src());
  EXPECT_FLOAT_EQ(odd->GetMSF()->GetPosition(2)->x, 150);
  EXPECT_FLOAT_EQ(odd->GetMSF()->GetObjectInfo(0)->m_u0, odd->GetMSF()->GetObjectInfo(2)->m_u0);
  EXPECT_FLOAT_EQ(odd->GetMSF()->GetObjectInfo(0)->m_u0, 206);
  AsciiMSFBuilder::Destroy(odd);

  // Nine characters are cut at eight; codes outside the table are spaces.
  AsciiMSFBuilder* longName = AsciiMSFBuilder::Create("ABCDEFG\x01Z", &stage.root(), Src());
  EXPECT_EQ(longName->GetMSF()->GetNumObject(), 8u);
  EXPECT_STREQ(longName->GetString(), "ABCDEFG ");
  EXPECT_FLOAT_EQ(longName->GetMSF()->GetObjectInfo(7)->m_u0, 442);
  AsciiMSFBuilder::Destroy(longName);

  AsciiMSFBuilder* empty = AsciiMSFBuilder::Create("", &stage.root(), Src());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetMSF()->GetNumObject(), 0u);
  AsciiMSFBuilder::Destroy(empty);
  EXPECT_EQ(AsciiMSFBuilder::Create(nullptr, &stage.root(), Src()), nullptr);
  EXPECT_FALSE(AsciiMSFBuilder::Destroy(nullptr));
  EXPECT_EQ(Heap::InUse(), before);
}

// A text builder shows the one text it was made for; the screens' own line
// keeps its sprites and layout and rewrites only the glyphs.
template <typename B>
constexpr bool kRewritable = requires(B* b) { b->SetString("A"); };

TEST_F(TextBuilders, AFixedTextIsRemadeWhileAScreenLineIsRewrittenInPlace) {
  EXPECT_FALSE(kRewritable<AsciiMSFBuilder>);
  EXPECT_TRUE(kRewritable<TextMSFBuilder>);

  const std::size_t before = Heap::InUse();
  TextMSFBuilder* line = TextMSFBuilder::Create("    ", &stage.root(), Src());
  ASSERT_NE(line, nullptr);
  const POINT3D start(40, 200, 0);
  line->SetPosition(&start);
  MultiSurfaceFrame* msf = line->GetMSF();
  struct Case {
    const char* text;
    const char* shown;
    float u0Last;  // the last place's glyph
  } cases[] = {{"AB", "AB  ", 442},           // the rest are spaces
               {"WXYZ!", "WXYZ", 2 + 33 * 12},  // cut at the places built
               {"a\x01", "a   ", 442},       // a control code shows as a space
               {"", "    ", 442}};
  for (const Case& c : cases) {
    line->SetString(c.text);
    EXPECT_STREQ(line->GetString(), c.shown) << c.text;
    EXPECT_EQ(msf->GetNumObject(), 4u) << c.text;
    EXPECT_FLOAT_EQ(msf->GetObjectInfo(3)->m_u0, c.u0Last) << c.text;
    EXPECT_FLOAT_EQ(msf->GetPosition(3)->x, 115) << c.text;  // the layout stays
    EXPECT_FLOAT_EQ(msf->GetPosition(3)->y, 200) << c.text;
  }
  line->SetString(nullptr);
  EXPECT_STREQ(line->GetString(), "    ");
  TextMSFBuilder::Destroy(line);
  EXPECT_EQ(TextMSFBuilder::Create(nullptr, &stage.root(), Src()), nullptr);
  EXPECT_EQ(Heap::InUse(), before);
}

TEST_F(TextBuilders, SupportBuilderSharesByKeyAndRoom) {
  HeapBlock txc(tools::WriteTxcTable({{0, 0, 16, 16, 0, 0}}));
  HeapBlock pos(tools::WritePosTxcTable({{10, 10}}));
  SpriteSource s = Src();
  s.pBinTxc = txc.as<BIN_TXCINFO>();
  s.txcSize = txc.size();
  s.pPosTxc = pos.as<POSBIN_TXCINFO>();
  s.posSize = pos.size();
  const std::size_t before = Heap::InUse();
  SupportSFBuilderEx* sup = SupportSFBuilderEx::CreateSupportSFBuilderEx();
  for (int i = 0; i < 33; ++i) ASSERT_NE(sup->BuildSurfaceFrame(&stage.root(), s, 0, 0, 0x34), nullptr);
  ASSERT_EQ(sup->GetBuilderNum(), 2u);
  EXPECT_EQ(sup->GetBuilder(0)->GetSFNum(), 32u);
  EXPECT_EQ(sup->GetBuilder(1)->GetSFNum(), 1u);
  EXPECT_EQ(sup->GetBuilder(1)->GetSF(0)->m_nStatus, 0x34u);
  // Another palette is another key, even with room in builder 1.
  SpriteSource noPal = s;
  noPal.pPalTIHdr = nullptr;
  sup->BuildSurfaceFrame(&stage.root(), noPal, 0, 0, 0);
  EXPECT_EQ(sup->GetBuilderNum(), 3u);
  // A refused label makes no sprite and no builder.
  EXPECT_EQ(sup->BuildSurfaceFrame(&stage.root(), s, 1, 0, 0), nullptr);
  EXPECT_EQ(sup->GetBuilderNum(), 3u);
  EXPECT_TRUE(SupportSFBuilderEx::Destroy(sup));
  EXPECT_FALSE(SupportSFBuilderEx::Destroy(nullptr));
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_EQ(Heap::InUse(), before);

  CtrlMenuKey key;
  EXPECT_EQ(key.m_nAnaUpPressTimer, 15);
  EXPECT_EQ(key.m_nTrigger, 0u);
  EXPECT_EQ(key.m_bStartKey, 0);
}

}  // namespace
