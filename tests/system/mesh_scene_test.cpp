// A test scene drawn the way the mesh frames draw: a camera stand-in puts
// its matrices in VU1 memory, the light block follows, then each model's
// matrix, material and mesh. The pictures go through the real front end,
// the mesh programs and the rasteriser, and are compared with golden PNGs
// (ENGINE_UPDATE_GOLDEN=1 rewrites them after a deliberate change); key
// pixels are checked against values worked out from the chip's formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dlptr.h"
#include "fogmesh.h"
#include "golden.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "light.h"
#include "material.h"
#include "matrix.h"
#include "mesh_testutil.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/fogvalue.h"
#include "system_davi/lakebottomfogmesh.h"
#include "uprogrampacket.h"

namespace {

namespace gs = platform::gs;
namespace reg = platform::gs::reg;
namespace md = platform::gs::meshdata;
using meshtest::ArenaBlock;


using M4 = double[4][4];

void Identity(M4 m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void Mul(const M4 a, const M4 b, M4 r) {
  M4 t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      t[i][j] = 0;
      for (int k = 0; k < 4; ++k) t[i][j] += a[i][k] * b[k][j];
    }
  std::memcpy(r, t, sizeof t);
}

// Model to view: rotate about X by ax, then about Y by ay, then translate.
void ModelView(double ax, double ay, double tx, double ty, double tz, M4 out) {
  M4 rx, ry;
  Identity(rx);
  Identity(ry);
  rx[1][1] = std::cos(ax);
  rx[1][2] = std::sin(ax);
  rx[2][1] = -std::sin(ax);
  rx[2][2] = std::cos(ax);
  ry[0][0] = std::cos(ay);
  ry[0][2] = -std::sin(ay);
  ry[2][0] = std::sin(ay);
  ry[2][2] = std::cos(ay);
  Mul(rx, ry, out);
  out[3][0] = tx;
  out[3][1] = ty;
  out[3][2] = tz;
}

constexpr double kNear = -1.0;
constexpr double kMinZ = 15938355.0;
constexpr double kDist = 553.18;
constexpr int kWidth = 640, kHeight = 448;

std::vector<uint8_t> SampleTex(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

void PutMatrix(DLPtr& p, uint32_t addr, const M4 m, int rows = 4) {
  p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, static_cast<uint32_t>(rows), addr));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float f = static_cast<float>(m[i][j]);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      p.Add32(u);
    }
  }
}

class MeshSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gs::ResetPath();
    gs::ResetGraph(0, 1, 2, 0);
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetDefaultDoubleBuffer(&db, reg::PSMCT32, kWidth, kHeight, 2, reg::PSMZ24, 1);
    for (int page = 0; page < 2; ++page) {
      gs::ClearRecord& c = db.Clear(page);
      c.rgbaq = (c.rgbaq & ~uint64_t{0xFFFFFF}) | 20u | 30u << 8 | 50u << 16;
    }
    db.disp[0].pmode &= ~uint64_t{1};
    db.disp[1].pmode &= ~uint64_t{1};
    // Video memory above the two 640 x 448 buffers and the depth buffer.
    meshtest::StageStart(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
    UProgramPacket::InvalidateLastLoaded();
    ASSERT_TRUE(gs::TheDma().SendChain(1, platform::Arena::Addr32(InitVuMap())).ok());

    // The camera: identity view at the origin looking down -z, a 640 x 448
    // projection, 24-bit depth.
    M4 canon, view;
    Identity(canon);
    canon[0][0] = -2.0 * kDist / 640.0;
    canon[1][1] = -2.0 * kDist / 448.0;
    canon[2][2] = 65536.0 / (65536.0 + kNear);
    canon[2][3] = 1.0;
    canon[3][2] = -kNear * canon[2][2];
    canon[3][3] = 0.0;
    Identity(view);
    view[0][0] = kWidth / 2.0;
    view[1][1] = -kHeight / 2.0;
    view[2][2] = 1.0 - kMinZ;
    view[3][0] = 2048.0;
    view[3][1] = 2048.0;
    view[3][2] = kMinZ;
    std::memcpy(m_canon, canon, sizeof canon);
    Mul(canon, view, m_screen);

    // Ambient grey, a warm white from above left and in front, a cool blue
    // from below right.
    m_light.m_ambColor = COLOR(48, 48, 56, 0);
    m_light.m_diffuse[0].m_color = COLOR(200, 190, 170, 0);
    m_light.m_diffuse[0].m_lookAt = POINT3D(1.0f, -1.5f, -1.0f);
    m_light.m_diffuse[1].m_color = COLOR(30, 40, 90, 0);
    m_light.m_diffuse[1].m_lookAt = POINT3D(-1.0f, 1.0f, 0.5f);
    Matrix identity;
    float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    identity.ImportElement(id);
    m_light.Update(&identity);
  }
  void TearDown() override { meshtest::StageEnd(); }

  // The camera stand-in's part of the list: screen, canonical matrix and
  // the tangent, then the light block.
  void BeginFrame() {
    m_lists.dl().Open();
    ScratchPad* spr = GetSPR();
    spr->Open();
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0));
    PutMatrix(p, md::kScreenMatrix, m_screen);
    PutMatrix(p, md::kCanonicalMatrix, m_canon);
    p.CloseDmaTag();
    spr->SetCurrentPtr(p.Get());
    spr->CopyToDL(GetDL());
    m_light.FillDisplayList();
  }

  // One model: its model-view matrix and unit inverse scale, its material,
  // its mesh (as a mesh frame draws it).
  void DrawModel(const M4 mv, Material* material, Mesh* mesh) {
    ScratchPad* spr = GetSPR();
    spr->Open();
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0));
    PutMatrix(p, md::kModelView, mv);
    M4 one;
    Identity(one);
    PutMatrix(p, md::kInverseScale, one, 3);
    p.CloseDmaTag();
    spr->SetCurrentPtr(p.Get());
    spr->CopyToDL(GetDL());
    material->FillDisplayList();
    mesh->FillDisplayList(GetSPR());
  }

  // Runs the frame and returns the picture shown.
  gs::Picture EndFrame() {
    m_lists.dl().Close();
    EXPECT_FALSE(m_lists.dl().IsOverflowed());
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(m_lists.dl().GetStartPtr()));
    EXPECT_TRUE(r.ok()) << r.message;
    gs::PutDisplayEnv(db.disp[0]);
    return gs::TheGs().Display();
  }

  // The screen pixel of a view-space point (the picture may show each
  // buffer line twice).
  void Project(const gs::Picture& pic, double x, double y, double z, int* px, int* py) const {
    double c[4];
    for (int j = 0; j < 4; ++j) {
      c[j] = x * m_screen[0][j] + y * m_screen[1][j] + z * m_screen[2][j] + m_screen[3][j];
    }
    *px = static_cast<int>(c[0] / c[3] - (2048.0 - kWidth / 2.0));
    *py = static_cast<int>((c[1] / c[3] - (2048.0 - kHeight / 2.0)) * pic.height / kHeight);
  }

  static void ExpectRgb(const gs::Picture& pic, int x, int y, int r, int g, int b) {
    const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
    EXPECT_EQ(p[0], r) << "at " << x << "," << y;
    EXPECT_EQ(p[1], g) << "at " << x << "," << y;
    EXPECT_EQ(p[2], b) << "at " << x << "," << y;
  }

  gfxtest::Lists m_lists;
  M4 m_canon, m_screen;
  Light m_light;
};

TEST_F(MeshSceneTest, TexturedLitFoggedCubes) {
  ArenaBlock texBlock(SampleTex("TXT8")), palBlock(SampleTex("PLT8"));
  TextureImage* image = TextureImage::Create(texBlock.tex(), texBlock.size(), true, -1);
  TextureImage* palette = TextureImage::Create(palBlock.tex(), palBlock.size(), true, -1);
  Texture* texture = Texture::Create(image, palette);
  Material* material = Material::Create();
  material->SetTexture(texture);
  material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;

  tools::MeshModel model;
  model.fileName = "cube";
  model.format = 0x8;
  model.prim = md::kPrimTriangle;
  model.runs = tools::CubeTriangles();
  ArenaBlock cube(tools::WriteMeshImage(model));
  FogMesh* mesh = FogMesh::Create(cube.mesh(), cube.size(), material, 0x8);
  ASSERT_TRUE(mesh->IsDrawable());
  const FOGVALUE fog{0.0f, 255.0f, -3.0f, -12.0f, 200, 120, 60};
  SetFogValue(mesh, &fog);

  BeginFrame();
  M4 mv;
  ModelView(0.45, 0.6, -0.9, 0.1, -3.6, mv);
  DrawModel(mv, material, mesh);
  ModelView(0.3, -0.4, 1.0, 0.0, -7.0, mv);
  DrawModel(mv, material, mesh);
  ModelView(0.2, 0.9, 0.3, 2.2, -16.0, mv);
  DrawModel(mv, material, mesh);
  const gs::Picture pic = EndFrame();

  // Behind the far distance the fog value clamps at 0, so the GS gives
  // (0 x C + 255 x FOGCOL) >> 8 whatever the texel: 199, 119, 59.
  int x = 0, y = 0;
  Project(pic, 0.3, 2.2, -16.0, &x, &y);
  ExpectRgb(pic, x, y, 199, 119, 59);
  // Nothing drawn in the top-left corner: the clear colour.
  ExpectRgb(pic, 2, 2, 20, 30, 50);
  // The near cube is textured and lit, not fogged out.
  Project(pic, -0.9, 0.1, -3.6, &x, &y);
  const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
  EXPECT_FALSE(p[0] == 199 && p[1] == 119 && p[2] == 59);
  EXPECT_FALSE(p[0] == 20 && p[1] == 30 && p[2] == 50);
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/fogcubes.png"));

  FogMesh::Destroy(mesh);
  Material::Destroy(material);
  Texture::Destroy(texture);
  TextureImage::Destroy(palette);
  TextureImage::Destroy(image);
}

TEST_F(MeshSceneTest, MultiTexturedLakeBedPiece) {
  ArenaBlock texBlock(SampleTex("TXT4")), palBlock(SampleTex("PLT4"));
  ArenaBlock scrollBlock(SampleTex("TXSCROLL")), scrollPal(SampleTex("PLT8"));
  TextureImage* image = TextureImage::Create(texBlock.tex(), texBlock.size(), true, -1);
  TextureImage* palette = TextureImage::Create(palBlock.tex(), palBlock.size(), true, -1);
  TextureImage* scroll = TextureImage::Create(scrollBlock.tex(), scrollBlock.size(), true, -1);
  TextureImage* scrollPalette = TextureImage::Create(scrollPal.tex(), scrollPal.size(), true, -1);
  Texture* texture = Texture::Create(image, palette);
  Material* material = Material::Create();
  material->SetTexture(texture);
  material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  material->m_color = COLOR(128, 128, 128, 72);

  tools::MeshModel model;
  model.fileName = "lakebed";
  model.format = 0x80000E;
  model.runs = tools::GridStrips(16, 64.0f);
  ArenaBlock bed(tools::WriteMeshImage(model));
  LakeBottomFogMesh* mesh = LakeBottomFogMesh::Create(bed.mesh(), bed.size(), material, 0x80000E);
  ASSERT_TRUE(mesh->IsDrawable());
  ASSERT_NE(mesh->m_pMultiTex, nullptr);
  // The shared scrolling image of the union chunk is not loaded here: put
  // the sample one into its slot.
  mesh->m_pMultiTex->SetTextureImage(mesh->m_TexNum, scroll);
  mesh->m_pMultiTex->SetPaletteImage(mesh->m_TexNum, scrollPalette);
  const FOGVALUE fog{0.0f, 255.0f, -12.0f, -60.0f, 20, 30, 50};
  SetFogValue(mesh, &fog);
  LakeBottomFogMesh::ScrollOfsetAdd(24.0f, 40.0f);

  BeginFrame();
  M4 mv;
  ModelView(0.0, 0.3, 0.0, -2.5, -34.0, mv);
  DrawModel(mv, material, mesh);
  const gs::Picture pic = EndFrame();

  // Above the horizon: the clear colour; far away on the bed the fog has
  // reached its colour, which is the clear colour too: (255 x 20) >> 8 = 19.
  ExpectRgb(pic, 320, 4, 20, 30, 50);
  const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(pic.height - 4) * pic.width + 320) * 4];
  EXPECT_GT(p[0] + p[1] + p[2], 3 * 40) << "the near bed is lit by its textures";
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/lakebed.png"));

  FogMesh::Destroy(mesh);
  EXPECT_EQ(material->GetTexture(), texture);
  Material::Destroy(material);
  Texture::Destroy(texture);
  for (TextureImage* i : {scrollPalette, scroll, palette, image}) TextureImage::Destroy(i);
}

}  // namespace
