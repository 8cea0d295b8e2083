// The angler's chunk table and loader: the 69 rows as typed here by hand,
// every row's file from the sample disc with every label found and each
// block of the kind its label names, repeat requests, and the instance's
// life (destroyed, stale after the heap is emptied, refused rows).
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "lib/anglerchunks.h"
#include "lib/fishchunks.h"
#include "lib/rodchunks.h"
#include "lib/motionwriter.h"
#include "stage/union/human/humanchunkloader.h"
#include "system/disc_fixture.h"
#include "system/heap.h"
#include "system/mesh.h"
#include "system/motion.h"
#include "system/textureimage.h"

namespace {

// Each row: the file, the label count, then "NAME:k" words with k the kind
// (i image, m mesh, j joint info, t motion).
struct TypedRow {
  // Compared with EXPECT_STREQ, so spelling and letter case have to match the loader's table
  // exactly.
  const char* file;
  // Typed apart from the words in labels, so a word dropped from the list shows up as a mismatch
  // instead of quietly shortening the row.
  int count;
  // Split on white space after the compiler joins the literals, so a line that continues must end
  // with a space. Without it "CAP:m " and "SUNGLASS:m" would be read as the single word
  // "CAP:mSUNGLASS:m".
  const char* labels;
};
// A row's position here is its row number, and the tests use those numbers directly: 0 is
// JUMAN.CHK, 14 ROD_MOT.CHK, 45 LROD00.CHK, 67 EFFECTM.CHK and 68 EFFECTW.CHK. Inserting a row in
// the middle shifts every number after it, here and in the tests of the angler.
const TypedRow kTyped[] = {
    {"JUMAN.CHK", 14,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR01:m HAIR02:m CAP:m "
         "SUNGLASS:m RHANDH:m LHANDH:m"},
    {"HUMAN2.CHK", 11,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m RHANDH:m LHANDH:m "
         "SUNGLASS:m"},
    {"JUMAN3.CHK", 13,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR01:m CAP:m "
         "SUNGLASS:m RHANDH:m LHANDH:m"},
    {"HUMAN.CHK", 14,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR01:m HAIR02:m CAP:m "
         "SUNGLASS:m RHANDH:m LHANDH:m"},
    {"WOMAN.CHK", 12,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i BODY:m FACE:m TAIL:m CAP:m HAIR1:m HAIR2:m RHANDH:m "
         "LHANDH:m"},
    {"WOMAN2.CHK", 14,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR1:m HAIR2:m CAP:m "
         "SUNGLASS:m RHANDH:m LHANDH:m"},
    {"MAN_MOT.CHK", 154,
         "MOT_WALK:t MOT_RUN:t BOA_001:t BOA_002:t BOA_003:t BOA_004:t BOA_005:t BOA_006:t BOA_007:t "
         "ELE001:t ELE002:t ELE003:t ELE004:t STR001:t STR002:t STA001:t STA002:t STA003:t STA004:t "
         "CAS001:t CAS002:t CAS003:t CAS004:t CAS005:t CAS006:t CAS012:t CAT004:t CAT005:t CAT006:t "
         "CAT007:t FIG001:t FIG006:t FIG007:t FIG014:t FIG015:t ROL001:t ROL006A:t ROL007A:t "
         "ROL012A:t ROL013A:t DOW001:t DOW002:t DOW008:t DOW009:t DOW014:t DOW015:t MIS001:t "
         "MIS002:t RAN001:t RAN002:t RAN003:t RAN004:t UP001:t UP002:t LND01:t LND02:t RMI001:t "
         "RMI002:t LIV001:t LIV002:t LIV003:t LIV004:t TOU001:t TOU002:t W_DEMO:t L_DEMO:t R_WALK:t "
         "R_RUN:t R_BOA001:t R_BOA005:t R_BOA006:t R_BOA007:t R_ELE001:t R_STR001:t R_STR002:t "
         "R_STA001:t R_STA002:t R_STA003:t R_STA004:t R_CAS001:t R_CAS002:t R_CAS003:t R_CAS004:t "
         "R_CAS005:t R_CAS006:t R_CAS012:t R_CAT004:t R_FIG001:t R_ROL001:t R_DOW001:t R_MIS001:t "
         "R_MIS002:t R_RAN001:t R_RAN002:t R_RAN003:t R_RAN004:t R_UP001:t R_UP002:t R_LND01:t "
         "R_LND02:t R_RMI01:t R_RMI02:t R_LIV001:t R_LIV002:t R_LIV003:t R_LIV004:t R_TOU001:t "
         "R_TOU002:t R_W_DEMO:t R_L_DEMO:t L_WALK:t L_RUN:t L_BOA001:t L_BOA005:t L_BOA006:t "
         "L_BOA007:t L_ELE001:t L_STR001:t L_STR002:t L_STA001:t L_STA002:t L_STA003:t L_STA004:t "
         "L_CAS001:t L_CAS002:t L_CAS003:t L_CAS004:t L_CAS005:t L_CAS006:t L_CAS012:t L_CAT004:t "
         "L_FIG001:t L_ROL001:t L_DOW001:t L_MIS001:t L_MIS002:t L_RAN001:t L_RAN002:t L_RAN003:t "
         "L_RAN004:t L_UP001:t L_UP002:t L_LND01:t L_LND02:t L_RMI01:t L_RMI02:t L_LIV001:t "
         "L_LIV002:t L_LIV003:t L_LIV004:t L_TOU001:t L_TOU002:t L_W_DEMO:t L_L_DEMO:t"},
    {"WMAN_MOT.CHK", 197,
         "MOT_WALK:t BOA_001W:t BOA_002W:t BOA_003W:t BOA_004W:t BOA_005W:t BOA_006W:t BOA_007W:t "
         "ELE001:t ELE002:t ELE003:t ELE004:t STR001:t STR002:t STA001:t STA002:t STA003:t STA004:t "
         "CAS001:t CAS002:t CAS003:t CAS004:t CAS005:t CAS006:t CAS012:t CAT004:t CAT005:t CAT006:t "
         "FIG001:t FIG006:t FIG007:t FIG014:t FIG015:t ROL001:t ROL006A:t ROL007A:t ROL012A:t "
         "ROL013A:t DOW001:t DOW002:t DOW008:t DOW009:t DOW014:t DOW015:t MIS001W:t MIS002W:t "
         "UP001W:t UP002W:t LND01W:t LND02W:t RAN01W:t RAN02W:t RAN03W:t RAN04W:t RAN05W:t RMI01W:t "
         "RMI02W:t LIV001:t LIV002:t LIV003:t LIV004:t TOU001:t TOU002:t W_DEMO:t L_DEMO:t R_WALK:t "
         "R_BOA01W:t R_BOA05W:t R_BOA06W:t R_BOA07W:t R_ELE001:t R_STR001:t R_STR002:t R_STA001:t "
         "R_STA002:t R_STA003:t R_STA004:t R_CAS001:t R_CAS002:t R_CAS003:t R_CAS004:t R_CAS005:t "
         "R_CAS006:t R_CAS012:t R_CAT004:t R_FIG001:t R_ROL001:t R_DOW001:t R_MIS001:t R_MIS002:t "
         "R_UP001W:t R_UP002W:t R_LND01W:t R_LND02W:t R_RAN01W:t R_RAN02W:t R_RAN03W:t R_RAN04W:t "
         "R_RAN05W:t R_RMI01W:t R_RMI02W:t R_LIV001:t R_LIV002:t R_LIV003:t R_LIV004:t R_TOU001:t "
         "R_TOU002:t R_W_DEMO:t R_L_DEMO:t L_WALK:t L_BOA01W:t L_BOA05W:t L_BOA06W:t L_BOA07W:t "
         "L_ELE001:t L_STR001:t L_STR002:t L_STA001:t L_STA002:t L_STA003:t L_STA004:t L_CAS001:t "
         "L_CAS002:t L_CAS003:t L_CAS004:t L_CAS005:t L_CAS006:t L_CAS012:t L_CAT004:t L_FIG001:t "
         "L_ROL001:t L_DOW001:t L_MIS001:t L_MIS002:t L_UP001W:t L_UP002W:t L_LND01W:t L_LND02W:t "
         "L_RAN01W:t L_RAN02W:t L_RAN03W:t L_RAN04W:t L_RAN05W:t L_RMI01W:t L_RMI02W:t L_LIV001:t "
         "L_LIV002:t L_LIV003:t L_LIV004:t L_TOU001:t L_TOU002:t L_W_DEMO:t L_L_DEMO:t T_WALK:t "
         "T_BOA01W:t T_BOA05W:t T_BOA06W:t T_BOA07W:t T_ELE001:t T_STR001:t T_STR002:t T_STA001:t "
         "T_STA002:t T_STA003:t T_STA004:t T_CAS001:t T_CAS002:t T_CAS003:t T_CAS004:t T_CAS005:t "
         "T_CAS006:t T_CAS012:t T_CAT004:t T_FIG001:t T_ROL001:t T_DOW001:t T_MIS001:t T_MIS002:t "
         "T_UP001W:t T_UP002W:t T_LND01W:t T_LND02W:t T_RAN01W:t T_RAN02W:t T_RAN03W:t T_RAN04W:t "
         "T_RAN05W:t T_RMI01W:t T_RMI02W:t T_LIV001:t T_LIV002:t T_LIV003:t T_LIV004:t T_TOU001:t "
         "T_TOU002:t T_W_DEMO:t T_L_DEMO:t"},
    {"SEL_MOT.CHK", 24,
         "NOR001:t NOR002:t MUS001:t MUS002:t RUS001:t RUS002:t GRA001:t GRA002:t R_NOR001:t "
         "R_NOR002:t R_MUS001:t R_MUS002:t R_RUS001:t R_RUS002:t R_GRA001:t R_GRA002:t L_NOR001:t "
         "L_NOR002:t L_MUS001:t L_MUS002:t L_RUS001:t L_RUS002:t L_GRA001:t L_GRA002:t"},
    {"WSEL_MOT.CHK", 16,
         "BOY001:t BOY002:t WHI001:t WHI002:t R_BOY001:t R_BOY002:t R_WHI001:t R_WHI002:t L_BOY001:t "
         "L_BOY002:t L_WHI001:t L_WHI002:t T_BOY001:t T_BOY002:t T_WHI001:t T_WHI002:t"},
    {"RAN_MOT.CHK", 36,
         "RANDWN:t RANAMA:t RANSEM:t RANPRO:t DEMO_A:t DEMOPM:t DEMO2:t DEMO4:t DEMO5:t DEMO6:t "
         "DEMO7:t DEMO0:t R_RANDWN:t R_RANAMA:t R_RANSEM:t R_RANPRO:t R_DEMO_A:t R_DEMOPM:t "
         "R_DEMO2:t R_DEMO4:t R_DEMO5:t R_DEMO6:t R_DEMO7:t R_DEMO0:t L_RANDWN:t L_RANAMA:t "
         "L_RANSEM:t L_RANPRO:t L_DEMO_A:t L_DEMOPM:t L_DEMO2:t L_DEMO4:t L_DEMO5:t L_DEMO6:t "
         "L_DEMO7:t L_DEMO0:t"},
    {"WRAN_MOT.CHK", 48,
         "RANDWN:t RANAMA:t RANSEM:t RANPRO:t DEMO_A:t DEMOPM:t DEMO2:t DEMO4:t DEMO5:t DEMO6:t "
         "DEMO7:t DEMO0:t R_RANDWN:t R_RANAMA:t R_RANSEM:t R_RANPRO:t R_DEMO_A:t R_DEMOPM:t "
         "R_DEMO2:t R_DEMO4:t R_DEMO5:t R_DEMO6:t R_DEMO7:t R_DEMO0:t L_RANDWN:t L_RANAMA:t "
         "L_RANSEM:t L_RANPRO:t L_DEMO_A:t L_DEMOPM:t L_DEMO2:t L_DEMO4:t L_DEMO5:t L_DEMO6:t "
         "L_DEMO7:t L_DEMO0:t T_RANDWN:t T_RANAMA:t T_RANSEM:t T_RANPRO:t T_DEMO_A:t T_DEMOPM:t "
         "T_DEMO2:t T_DEMO4:t T_DEMO5:t T_DEMO6:t T_DEMO7:t T_DEMO0:t"},
    {"MAN_JNT.CHK", 41,
         "JIF:j BASE:t FACE_BDB:j F_DEMO_A:t F_WINK:t F_WINK2:t F_BASE:t F_001:t F_TOU01:t F_TOU02:t "
         "F_W_DEMO:t F_L_DEMO:t F_AMA:t F_SEMI:t F_PRO:t F_RNKDWN:t F_NORMAL:t F_MUSCLE:t F_RUSSIA:t "
         "F_MIS001:t F_MIS002:t F_UP001:t F_UP002:t F_RAN001:t F_RAN002:t F_RAN003:t F_RAN004:t "
         "F_RMIS01:t F_RMIS02:t F_LAND01:t F_LAND02:t F_LAND03:t F_LAND04:t F_LIVD01:t F_LIVD02:t "
         "F_LIVD03:t F_LIVD04:t RHND_BDB:j R_BASE:t LHND_BDB:j L_BASE:t"},
    {"WMAN_JNT.CHK", 43,
         "JIF:j BASE:t FACE_BDB:j F_BASE:t F_DEMO_A:t F_WINK:t F_WINK2:t F_001:t F_TOU01:t F_TOU02:t "
         "F_W_DEMO:t F_L_DEMO:t F_AMA:t F_SEMI:t F_PRO:t F_RNKDWN:t F_BOY:t F_WHI:t F_MIS001:t "
         "F_MIS002:t F_UP001:t F_UP002:t F_RAN001:t F_RAN002:t F_RAN003:t F_RAN004:t F_RAN005:t "
         "F_RMIS01:t F_RMIS02:t F_LAND01:t F_LAND02:t F_LAND03:t F_LAND04:t F_LIVD01:t F_LIVD02:t "
         "F_LIVD03:t F_LIVD04:t RHND_BDB:j R_BASE:t LHND_BDB:j L_BASE:t TAIL_BDB:j T_BASE:t"},
    {"ROD_MOT.CHK", 48,
         "JIF:j CAS001:t CAS002:t CAS003:t CAS004:t CAS005:t CAS006:t CAS012:t ROL001:t CAT004:t "
         "CAT005:t CAT006:t CAT007:t CAT008:t CAT009:t MIS001:t MIS002:t MIS02R:t RAN001:t RAN002:t "
         "RAN003:t RAN004:t RANW03:t RANW04:t NOR001:t NOR002:t RUS001:t RUS002:t GRA001:t GRA002:t "
         "BOY001:t BOY002:t WHI001:t WHI002:t UP001:t UP002:t RMI001:t RMI002:t ACT001:t ACT002:t "
         "ACT004:t ACT005:t RODNEW:t ROD001:t BASE:t RODOPR:t RODOPR2:t RODOPR4:t"},
    {"ROD00.CHK", 2,
         "TEX1:i PAL1:i"},
    {"ROD01.CHK", 2,
         "TEX2:i PAL2:i"},
    {"ROD02.CHK", 2,
         "TEX3:i PAL3:i"},
    {"ROD03.CHK", 2,
         "TEX4:i PAL4:i"},
    {"ROD04.CHK", 2,
         "TEX5:i PAL5:i"},
    {"JROD05.CHK", 2,
         "TEX05:i PAL05:i"},
    {"ROD06.CHK", 2,
         "TEX1:i PAL1:i"},
    {"ROD07.CHK", 2,
         "TEX2:i PAL2:i"},
    {"ROD08.CHK", 2,
         "TEX3:i PAL3:i"},
    {"ROD09.CHK", 2,
         "TEX4:i PAL4:i"},
    {"ROD10.CHK", 2,
         "TEX5:i PAL5:i"},
    {"JROD11.CHK", 2,
         "TEX11:i PAL11:i"},
    {"REEL00.CHK", 2,
         "TEX1:i PAL1:i"},
    {"REEL01.CHK", 2,
         "TEX2:i PAL2:i"},
    {"REEL02.CHK", 2,
         "TEX3:i PAL3:i"},
    {"REEL03.CHK", 2,
         "TEX4:i PAL4:i"},
    {"REEL04.CHK", 2,
         "TEX5:i PAL5:i"},
    {"REEL05.CHK", 2,
         "TEX1:i PAL1:i"},
    {"REEL06.CHK", 2,
         "TEX2:i PAL2:i"},
    {"REEL07.CHK", 2,
         "TEX3:i PAL3:i"},
    {"REEL08.CHK", 2,
         "TEX4:i PAL4:i"},
    {"REEL09.CHK", 2,
         "TEX5:i PAL5:i"},
    {"RMDL.CHK", 11,
         "BROD:m SROD:m BREEL:m BHANDLE:m BHANDLE2:m SREEL:m SHANDLE:m SHANDLE2:m JTEX:i JPAL:i "
         "JMODEL:m"},
    {"JSPMDL.CHK", 2,
         "BROD:m SROD:m"},
    {"HUMAN22.CHK", 11,
         "WINTTEX:i WINTPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m RHANDH:m LHANDH:m "
         "SUNGLASS:m"},
    {"JUMANVS.CHK", 14,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR01:m HAIR02:m CAP:m "
         "SUNGLASS:m RHAND:m LHAND:m"},
    {"HUMANVS2.CHK", 11,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m RHAND:m LHAND:m "
         "SUNGLASS:m"},
    {"JUMANVS3.CHK", 13,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR01:m CAP:m "
         "SUNGLASS:m RHAND:m LHAND:m"},
    {"WOMANVS.CHK", 12,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i BODY:m FACE:m TAIL:m CAP:m HAIR1:m HAIR2:m RHAND:m "
         "LHAND:m"},
    {"WOMANVS2.CHK", 14,
         "BODYTEX:i BODYPAL:i ATEX:i APAL:i ENVTEX:i ENVPAL:i BODY:m FACE:m HAIR1:m HAIR2:m CAP:m "
         "SUNGLASS:m RHAND:m LHAND:m"},
    {"LROD00.CHK", 2,
         "TEX1:i PAL1:i"},
    {"LROD01.CHK", 2,
         "TEX2:i PAL2:i"},
    {"LROD02.CHK", 2,
         "TEX3:i PAL3:i"},
    {"LROD03.CHK", 2,
         "TEX4:i PAL4:i"},
    {"LROD04.CHK", 2,
         "TEX5:i PAL5:i"},
    {"LJROD05.CHK", 2,
         "TEX05:i PAL05:i"},
    {"LROD06.CHK", 2,
         "TEX1:i PAL1:i"},
    {"LROD07.CHK", 2,
         "TEX2:i PAL2:i"},
    {"LROD08.CHK", 2,
         "TEX3:i PAL3:i"},
    {"LROD09.CHK", 2,
         "TEX4:i PAL4:i"},
    {"LROD10.CHK", 2,
         "TEX5:i PAL5:i"},
    {"LJROD11.CHK", 2,
         "TEX11:i PAL11:i"},
    {"LREEL00.CHK", 2,
         "TEX1:i PAL1:i"},
    {"LREEL01.CHK", 2,
         "TEX2:i PAL2:i"},
    {"LREEL02.CHK", 2,
         "TEX3:i PAL3:i"},
    {"LREEL03.CHK", 2,
         "TEX4:i PAL4:i"},
    {"LREEL04.CHK", 2,
         "TEX5:i PAL5:i"},
    {"LREEL05.CHK", 2,
         "TEX1:i PAL1:i"},
    {"LREEL06.CHK", 2,
         "TEX2:i PAL2:i"},
    {"LREEL07.CHK", 2,
         "TEX3:i PAL3:i"},
    {"LREEL08.CHK", 2,
         "TEX4:i PAL4:i"},
    {"LREEL09.CHK", 2,
         "TEX5:i PAL5:i"},
    {"EFFECTM.CHK", 1,
         "SHADOW:m"},
    {"EFFECTW.CHK", 1,
         "SHADOW:m"},
};
// The loops below run to kHumanChunkNum and index kTyped with the same number. A row added on one
// side alone stops the build here instead of reading past the end of the shorter table.
static_assert(sizeof kTyped / sizeof kTyped[0] == kHumanChunkNum);

// Turns a label's type into the letter used in the typed words. A type outside the four gives '?',
// which no typed word carries, so such a label fails the comparison instead of being passed over.
char KindLetter(CHUNKTYPE t) {
  switch (t) {
    case CT_TEX: return 'i';
    case CT_MESH: return 'm';
    case CT_JOINTINFO: return 'j';
    case CT_MOTION: return 't';
    default: return '?';
  }
}

// Compares the two tables word by word and needs no disc. A wrong file name or label is reported
// and the walk goes on, while a wrong count ends the test, because the label index depends on it.
TEST(HumanChunkTable, EveryRowMatchesTheTypedTable) {
  for (int row = 0; row < kHumanChunkNum; ++row) {
    const HumanChunkLabel& r = s_aHumanChunkLabelTbl[row];
    SCOPED_TRACE(row);
    EXPECT_STREQ(r.m_pchChunkFileName, kTyped[row].file);
    // Has to be an ASSERT: the count is the bound used below for reading m_pChunkLabel.
    ASSERT_EQ(r.m_nNumChunkData, kTyped[row].count);
    std::istringstream words(kTyped[row].labels);
    std::string w;
    int i = 0;
    // The index is declared outside the loop because its final value is the number of words read,
    // which is checked afterwards.
    for (; words >> w; ++i) {
      // Comes before the label is read, so a row with too many typed words stops here instead of
      // indexing past its labels.
      ASSERT_LT(i, r.m_nNumChunkData);
      // Rebuilds the typed form, for instance "BODY" with CT_MESH gives "BODY:m", so one
      // comparison covers both the name and the kind.
      const std::string got = std::string(r.m_pChunkLabel[i].m_lpszLabelName) + ":" +
                              KindLetter(r.m_pChunkLabel[i].m_nType);
      EXPECT_EQ(got, w) << "label " << i;
      // Label names are at most eight characters long; "SUNGLASS" and "BHANDLE2" use all of them.
      EXPECT_LE(std::string(r.m_pChunkLabel[i].m_lpszLabelName).size(), 8u);
    }
    // Catches too few typed words: a row of 14 labels with 13 words leaves the index at 13.
    EXPECT_EQ(i, r.m_nNumChunkData);
  }
}

// Gives each test an empty heap and no loader instance. The loader is static, so without this
// cleaning up one test could see the rows and counters of the one before.
class HumanChunkLoaderTest : public testing_support::DiscFixture {
 protected:
  // The heap is emptied last, so the tests that read Heap::InUse measure what they take
  // themselves, down to an exact zero after Destroy.
  void SetUp() override {
    DiscFixture::SetUp();
    Heap::Clear();
  }
  // The reverse of SetUp: the loader is destroyed while its heap is still there, then the heap is
  // emptied, then the disc goes. Tests that have already destroyed the instance can still pass
  // through here, as Destroy accepts having none.
  void TearDown() override {
    HumanChunkLoader::Destroy();
    Heap::Clear();
    DiscFixture::TearDown();
  }
};

// Takes each row through request, wait and check, with the expected kind of each block coming from
// the table. The sample disc is made by the tools library, so this also proves that the tools and
// the loader agree on labels, kinds and motion lengths.
TEST_F(HumanChunkLoaderTest, EveryRowLoadsFromTheSampleDiscWithBlocksOfItsKinds) {
  InsertDiscWithArchive(tools::SampleArchiveFiles());
  HumanChunkLoader::Create();
  HumanChunkLoader* loader = GetHumanChunkLoader();
  ASSERT_NE(loader, nullptr);
  for (int row = 0; row < kHumanChunkNum; ++row) {
    SCOPED_TRACE(s_aHumanChunkLabelTbl[row].m_pchChunkFileName);
    loader->LoadChunkData(row);
    // A request is followed by polling: DriveUntil repeats the check until it holds, and a
    // negative result means that it never did. Nothing of the row is read before this point.
    ASSERT_GE(DriveUntil([&] { return loader->CheckLoadChunkData(row); }), 0);
    ChunkLoad2* load = loader->GetChunkLoadPtr(row);
    ASSERT_NE(load, nullptr);
    const HumanChunkLabel& r = s_aHumanChunkLabelTbl[row];
    for (int i = 0; i < r.m_nNumChunkData; ++i) {
      const std::string label = r.m_pChunkLabel[i].m_lpszLabelName;
      SCOPED_TRACE(label);
      // A label that is not in the file leaves its block null, so this has to stop the test before
      // the header checks are given the pointer.
      ASSERT_NE(load->GetChunkData(i), nullptr);
      const std::size_t size = load->GetChunkDataSize(i);
      // Each kind has its own header check, and each is given the block's real size along with its
      // address.
      switch (r.m_pChunkLabel[i].m_nType) {
        case CT_TEX:
          EXPECT_EQ(TextureImage::CheckHeader(load->GetTextureImageHeader(i), size), TexCheck::kOk);
          break;
        case CT_MESH:
          EXPECT_EQ(Mesh::CheckHeader(load->GetMeshHeader(i), size, true), MeshCheck::kOk);
          break;
        case CT_JOINTINFO:
          EXPECT_EQ(Motion::CheckJointInfo(load->GetJointInfo(i), size), MotionCheck::kOk);
          break;
        // Motions end up here, as the other three kinds have their own cases. The joint count to
        // check against needs the row as well as the label: "BASE" stands in rows 12, 13 and 14,
        // and "CAS001" in the motions of the man, the woman and the rod.
        default: {
          const auto bones = tools::AnglerSkeletonSpec(tools::AnglerMotionSkeleton(row, label)).size();
          const MOTION_DATA* md = load->GetMotionData(i);
          EXPECT_EQ(Motion::CheckMotionData(md, size, static_cast<uint32_t>(bones)), MotionCheck::kOk);
          // The header check alone would accept a well-formed motion of the wrong length, so the
          // frame count is compared with the one the tools promise for this row and label.
          EXPECT_EQ(md->frame_num, tools::AnglerMotionFrames(row, label));
        }
      }
    }
    // Rows stay loaded until destroyed; a destroyed row can be asked again.
    if (row % 10 == 9) {
      // Reached for rows 9, 19, 29, 39, 49 and 59. The rest stay loaded side by side until
      // TearDown, so the test also shows that the heap can hold nearly the whole table at once.
      loader->DestroyChunkData(row);
      EXPECT_EQ(loader->GetChunkLoadPtr(row), nullptr);
    }
  }
}

// Pins the sample motion lengths and joint numbers that the angler's tests count on. CAS001's 50
// frames, for example, are behind the 51 frames a cast takes in the fishing round; a change in the
// tools shows here first, instead of as an odd frame count there.
TEST_F(HumanChunkLoaderTest, TheMotionLengthsTheStepsNeed) {
  const struct {
    const char* label;
    uint32_t frames;
  } cases[] = {{"CAS001", 50}, {"R_FIG001", 50}, {"BOA_002", 32}, {"CAT004", 34}, {"DEMO6", 202},
               {"L_DEMOPM", 132}, {"RAN004", 171}, {"T_RAN05W", 171}, {"F_RAN004", 171}};
  // The lookup here is by label alone, without a row, and a prefix does not have to change the
  // length: RAN004, T_RAN05W and F_RAN004 all have 171 frames.
  for (const auto& c : cases) EXPECT_EQ(tools::AnglerMotionFrames(c.label), c.frames) << c.label;
  // The body skeleton's named joints.
  const auto body = tools::AnglerSkeletonSpec(tools::AnglerSkeleton::kBody);
  // The number of joints is only held between 34 and 41, while the three joints that the code
  // addresses by index are pinned by name below.
  EXPECT_GE(body.size(), 34u);
  EXPECT_LE(body.size(), 41u);
  EXPECT_EQ(body[tools::kAnglerRightHandJoint].name, "hand_r");
  EXPECT_EQ(body[tools::kAnglerLeftHandJoint].name, "hand_l");
  EXPECT_EQ(body[tools::kAnglerHeadJoint].name, "head");
}

// Where a joint lies in its skeleton's bind pose: its translations summed up
// the chain of parents.
std::array<float, 3> JointAt(const std::vector<tools::BoneSpec>& bones, int j) {
  // A negative joint number skips the loop, so it gives the origin.
  std::array<float, 3> at{0.0f, 0.0f, 0.0f};
  // Starts with the joint itself and ends at the root, whose parent is negative. With offsets of
  // 3, 2 and 1 along one axis from joint to root, the result on that axis is 6.
  for (; j >= 0; j = bones[static_cast<std::size_t>(j)].parent) {
    // Only translations are added. A rotation in the bind pose would not be taken into account, so
    // the result holds for skeletons whose joints are unturned at rest.
    for (int a = 0; a < 3; ++a) at[a] += bones[static_cast<std::size_t>(j)].translate[a];
  }
  return at;
}

// The angler, his rod and the fish share one unit: a fish model is
// kFishModelLength long at its 600 mm, so in millimetres the man's head
// stands where a man's does and the rod's tip joint lies a rod's length from
// its grip. An angler made in another unit (ten times the fish) fails here.
TEST(AnglerUnits, TheManAndHisRodAreOfTheFishsSize) {
  // Millimetres for one model unit, taken from the fish; a model length of 10 would give 60. The
  // angler is measured with the fish's own scale, so a mismatch between the two cannot cancel out.
  const float mmPerUnit = 600.0f / tools::kFishModelLength;
  const auto body = tools::AnglerSkeletonSpec(tools::AnglerSkeleton::kBody);
  // Element 1 is y, the height of the head above the skeleton's origin.
  const float head = JointAt(body, tools::kAnglerHeadJoint)[1] * mmPerUnit;
  // A wide band for a standing man's head joint. At ten times the size the head would be above
  // 14500 mm, far outside it, so the band need not be tight to catch a wrong unit.
  EXPECT_GT(head, 1450.0f);
  EXPECT_LT(head, 1750.0f);
  const auto rod = tools::RodSkeletonSpec();
  // Element 2 is z, the axis the rod is laid along; offsets to the side are not counted in its
  // length.
  const float tip = JointAt(rod, tools::kRodTipJoint)[2] * mmPerUnit;
  EXPECT_GT(tip, 1500.0f);
  EXPECT_LT(tip, 2200.0f);
}

// Follows the loader from no instance through repeated requests to Destroy and a new start. Heap
// use is compared at each stage, since a second loader made by mistake would not show in the
// returned pointer alone.
TEST_F(HumanChunkLoaderTest, RepeatRequestsAddNoLoaderAndDestroyEmptiesAll) {
  InsertDiscWithArchive(tools::SampleArchiveFiles());
  EXPECT_EQ(GetHumanChunkLoader(), nullptr);
  HumanChunkLoader::Destroy();  // nothing to destroy
  HumanChunkLoader::Create();
  HumanChunkLoader* loader = GetHumanChunkLoader();
  HumanChunkLoader::Create();  // a second call keeps the instance
  EXPECT_EQ(GetHumanChunkLoader(), loader);

  // Before a request the slot is null and the check is false, so "not asked for" is never mistaken
  // for "loaded".
  EXPECT_EQ(loader->GetChunkLoadPtr(67), nullptr);
  EXPECT_FALSE(loader->CheckLoadChunkData(67));  // never requested
  loader->LoadChunkData(67);
  ChunkLoad2* first = loader->GetChunkLoadPtr(67);
  ASSERT_NE(first, nullptr);
  // Measured after the first request, with its loader already made, so any growth after this comes
  // from the repeat.
  const std::size_t inUse = Heap::InUse();
  loader->LoadChunkData(67);
  EXPECT_EQ(loader->GetChunkLoadPtr(67), first);
  EXPECT_EQ(Heap::InUse(), inUse);
  // The load asked for first still has to finish after the repeat; keeping the pointer would mean
  // little if the repeat had upset it.
  ASSERT_GE(DriveUntil([&] { return loader->CheckLoadChunkData(67); }), 0);

  // A loader and buffer of the caller's own (the rod rows).
  std::unique_ptr<ChunkLoad2, bool (*)(ChunkLoad2*)> own(ChunkLoad2::Create(), ChunkLoad2::Destroy);
  // This overload fills a loader that the caller owns, from row 45's labels, and leaves the
  // instance's own slot for that row empty.
  loader->LoadChunkData(own.get(), 45);
  // 67583 bytes, handed to CheckLoadChunkData2 together with its size. The loaded blocks lie
  // inside this buffer, as the two range checks below show.
  std::vector<unsigned char> buffer(64 * 1024 + 2047);
  ASSERT_GE(DriveUntil([&] { return loader->CheckLoadChunkData2(own.get(), 45, buffer.data(), static_cast<uint32_t>(buffer.size())); }), 0);
  ASSERT_NE(own->GetChunkData(1), nullptr);
  // Together with the next check this puts the block between the buffer's start and its end, so
  // the data was placed in the caller's memory and not in a block of the loader's.
  EXPECT_GE(static_cast<unsigned char*>(own->GetChunkData(1)), buffer.data());
  EXPECT_LT(static_cast<unsigned char*>(own->GetChunkData(1)), buffer.data() + buffer.size());
  EXPECT_EQ(loader->GetChunkLoadPtr(45), nullptr);  // not the instance's row
  // Given back before the heap is measured below, where a loader still alive would spoil the zero.
  own.reset();

  // The counters and the flag are static and would outlive the instance. They are set to values
  // other than zero so that the zeros found later prove a reset.
  HumanChunkLoader::s_ucHumanCounter[67] = 2;
  HumanChunkLoader::s_ucSubMotionFlg = 5;
  HumanChunkLoader::Destroy();
  EXPECT_EQ(GetHumanChunkLoader(), nullptr);
  EXPECT_EQ(HumanChunkLoader::s_ucSubMotionFlg, 0);
  EXPECT_EQ(Heap::InUse(), 0u);
  // A new instance must not inherit anything, so every slot and every counter is read again, not
  // only row 67, which was used above.
  HumanChunkLoader::Create();
  for (int row = 0; row < kHumanChunkNum; ++row) {
    EXPECT_EQ(GetHumanChunkLoader()->GetChunkLoadPtr(row), nullptr);
    EXPECT_EQ(HumanChunkLoader::s_ucHumanCounter[row], 0);
  }
}

// Follows who owns the two loaders of one row through lending, return and removal.
// ExchangeChunkData hands back the loader that was in the slot, and from then on the caller has to
// keep or destroy it.
TEST_F(HumanChunkLoaderTest, ARowsSlotIsLentToAnotherLoadAndItsOwnLoaderPutBack) {
  InsertDiscWithArchive(tools::SampleArchiveFiles());
  HumanChunkLoader::Create();
  HumanChunkLoader* loader = GetHumanChunkLoader();
  loader->LoadChunkData(67);
  ASSERT_GE(DriveUntil([&] { return loader->CheckLoadChunkData(67); }), 0);
  ChunkLoad2* own = loader->GetChunkLoadPtr(67);
  // The address is kept, not the contents, because two loads of one file have equal contents and
  // only the address tells them apart.
  void* const ownBlock = own->GetChunkData(0);
  ASSERT_NE(ownBlock, nullptr);
  // The measure for the whole lending: one row loaded and nothing else.
  const std::size_t kept = Heap::InUse();

  // A second load of the same row takes the slot: the instance's callers
  // read it, the first loader waits with the caller, loaded as it was.
  ChunkLoad2* lent = ChunkLoad2::Create();
  loader->LoadChunkData(lent, 67);
  // Swapped in before its load has finished. The wait below goes through the row number, which
  // shows that the check works on whichever loader is in the slot at the time.
  EXPECT_EQ(loader->ExchangeChunkData(67, lent), own);
  EXPECT_EQ(loader->GetChunkLoadPtr(67), lent);
  ASSERT_GE(DriveUntil([&] { return loader->CheckLoadChunkData(67); }), 0);
  ASSERT_NE(lent->GetChunkData(0), nullptr);
  // The second load has its own memory, so the callers now read different blocks from those held
  // by the first loader.
  EXPECT_NE(lent->GetChunkData(0), ownBlock);

  // Put back: the first loader's blocks where they were, the lent load the
  // caller's to destroy, the heap as before the lending.
  EXPECT_EQ(loader->ExchangeChunkData(67, own), lent);
  EXPECT_EQ(loader->GetChunkLoadPtr(67), own);
  // True at once, with no driving in between: the finished state belongs to the loader and came
  // back with it.
  EXPECT_TRUE(loader->CheckLoadChunkData(67));
  EXPECT_EQ(own->GetChunkData(0), ownBlock);
  // No longer in the slot, so the instance would not free it; the heap comparison below holds only
  // after this.
  ChunkLoad2::Destroy(lent);
  EXPECT_EQ(Heap::InUse(), kept);

  // Rows outside the table: refused, nothing taken or handed back.
  ChunkLoad2* stray = ChunkLoad2::Create();
  testing::internal::CaptureStderr();
  // The nearest numbers on either side of the valid rows, 0 to 68. A null answer means that
  // nothing was taken out of a slot.
  for (int row : {-1, 69}) EXPECT_EQ(loader->ExchangeChunkData(row, stray), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("exchange: row 69 is not in the table"), std::string::npos) << err;
  EXPECT_EQ(loader->GetChunkLoadPtr(67), own);
  // A refused loader stays with the caller, who still has to destroy it.
  ChunkLoad2::Destroy(stray);

  // An emptied slot counts as never requested.
  EXPECT_EQ(loader->ExchangeChunkData(67, nullptr), own);
  EXPECT_EQ(loader->GetChunkLoadPtr(67), nullptr);
  EXPECT_FALSE(loader->CheckLoadChunkData(67));
  // Taken out of the slot, so neither the instance nor TearDown's Destroy would reach it.
  ChunkLoad2::Destroy(own);
}

// No disc is inserted, as none of these requests should get as far as reading. The second half
// covers a static instance whose memory has gone from under it.
TEST_F(HumanChunkLoaderTest, RowsOutsideTheTableAreRefusedAndAClearedHeapLeavesNoInstance) {
  HumanChunkLoader::Create();
  HumanChunkLoader* loader = GetHumanChunkLoader();
  const std::size_t inUse = Heap::InUse();
  testing::internal::CaptureStderr();
  // Each of the four entry points checks the row for itself, so each is called with rows just
  // below, just above and far above the table.
  for (int row : {-1, 69, 1000}) {
    loader->LoadChunkData(row);
    EXPECT_FALSE(loader->CheckLoadChunkData(row));
    EXPECT_EQ(loader->GetChunkLoadPtr(row), nullptr);
    loader->DestroyChunkData(row);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("row 69 is not in the table"), std::string::npos) << err;
  // A refused row must not leave a loader behind.
  EXPECT_EQ(Heap::InUse(), inUse);

  // The scene ends without Destroy: the emptied heap took the instance.
  Heap::Clear();
  // The loader has to notice that its memory was emptied; returning the old pointer would give
  // callers an object that is no longer there.
  EXPECT_EQ(GetHumanChunkLoader(), nullptr);
  HumanChunkLoader::Destroy();  // must not free into the new heap
  HumanChunkLoader::Create();
  EXPECT_NE(GetHumanChunkLoader(), nullptr);
}

// Separates two failures that a caller must tell apart: a label missing from the file leaves a
// null block, while damaged contents give a block whose header check fails. In both cases the load
// itself comes to an end.
TEST_F(HumanChunkLoaderTest, BrokenFilesLeaveLabelsOutOrFailTheirCheck) {
  // Row 67 without its only label: the label is not found.
  auto broken = tools::BrokenAnglerChunks(67);
  // Elements 0 and 2 are read next, so a shorter list must stop the test.
  ASSERT_EQ(broken.size(), 3u);
  // Both files are made from row 67. That fits row 68 too, because each of the two rows has the
  // single mesh label "SHADOW".
  InsertDiscWithArchive({{"EFFECTM.CHK", broken[0].file}, {"EFFECTW.CHK", broken[2].file}});
  HumanChunkLoader::Create();
  HumanChunkLoader* loader = GetHumanChunkLoader();
  loader->LoadChunkData(67);
  loader->LoadChunkData(68);
  // Broken contents do not hold up the load, so waiting for it is no proof that the data is good.
  ASSERT_GE(DriveUntil([&] { return loader->CheckLoadChunkData(67) && loader->CheckLoadChunkData(68); }), 0);
  EXPECT_EQ(loader->GetChunkLoadPtr(67)->GetChunkData(0), nullptr);
  ChunkLoad2* cut = loader->GetChunkLoadPtr(68);
  // This file does contain its label, so its damage can only be found by the mesh check below.
  ASSERT_NE(cut->GetChunkData(0), nullptr);
  EXPECT_NE(Mesh::CheckHeader(cut->GetMeshHeader(0), cut->GetChunkDataSize(0), true), MeshCheck::kOk);
}

}  // namespace
