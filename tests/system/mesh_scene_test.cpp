// A test scene drawn the way the mesh frames draw: a camera stand-in puts
// its matrices in VU1 memory, the light block follows, then each model's
// matrix, material and mesh. The pictures go through the real front end,
// the mesh programs and the rasteriser, and are compared with golden PNGs
// (ENGINE_UPDATE_GOLDEN=1 rewrites them after a deliberate change); key
// pixels are checked against values worked out from the chip's formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dlptr.h"
#include "fogmesh.h"
#include "golden.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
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
#include "stage/union/classes/watermesh.h"
#include "system_davi/lakebottomfogmesh.h"
#include "uprogrampacket.h"

namespace {

namespace gs = platform::gs;
namespace reg = platform::gs::reg;
namespace md = platform::gs::meshdata;
using meshtest::ArenaBlock;


using SceneM4 = double[4][4];

void Identity(SceneM4 m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void Mul(const SceneM4 a, const SceneM4 b, SceneM4 r) {
  SceneM4 t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      t[i][j] = 0;
      for (int k = 0; k < 4; ++k) t[i][j] += a[i][k] * b[k][j];
    }
  std::memcpy(r, t, sizeof t);
}

// Model to view: rotate about X by ax, then about Y by ay, then translate.
void ModelView(double ax, double ay, double tx, double ty, double tz, SceneM4 out) {
  SceneM4 rx, ry;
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

std::vector<uint8_t> SceneSampleTex(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// A lit, depth-tested, bilinear material over a sample texture and its
// palette; everything is released with it.
struct SampleMaterial {
  SampleMaterial(const std::string& tex, const std::string& pal) : texBlock(SceneSampleTex(tex)), palBlock(SceneSampleTex(pal)) {
    image = TextureImage::Create(texBlock.tex(), texBlock.size(), true, -1);
    palette = TextureImage::Create(palBlock.tex(), palBlock.size(), true, -1);
    texture = Texture::Create(image, palette);
    material = Material::Create();
    material->SetTexture(texture);
    material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  }
  ~SampleMaterial() {
    Material::Destroy(material);
    Texture::Destroy(texture);
    TextureImage::Destroy(palette);
    TextureImage::Destroy(image);
  }
  SampleMaterial(const SampleMaterial&) = delete;
  SampleMaterial& operator=(const SampleMaterial&) = delete;

  ArenaBlock texBlock, palBlock;
  TextureImage* image;
  TextureImage* palette;
  Texture* texture;
  Material* material;
};

tools::MeshModel SceneModel(const char* name, uint32_t format, std::vector<std::vector<tools::MeshVertex>> runs,
                            uint32_t prim = md::kPrimTriStrip) {
  tools::MeshModel m;
  m.fileName = name;
  m.format = format;
  m.prim = prim;
  m.runs = std::move(runs);
  return m;
}

void PutMatrix(DLPtr& p, uint32_t addr, const SceneM4 m, int rows = 4) {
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
    ASSERT_TRUE(meshtest::StartScene640x448());

    // The camera: identity view at the origin looking down -z, a 640 x 448
    // projection, 24-bit depth.
    SceneM4 canon, view;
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
    // from below right (a light's direction points toward its source).
    m_light.m_ambColor = COLOR(48, 48, 56, 0);
    m_light.m_diffuse[0].m_color = COLOR(200, 190, 170, 0);
    m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 1.5f, 1.0f);
    m_light.m_diffuse[1].m_color = COLOR(30, 40, 90, 0);
    m_light.m_diffuse[1].m_lookAt = POINT3D(1.0f, -1.0f, -0.5f);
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
  void DrawModel(const SceneM4 mv, Material* material, Mesh* mesh) {
    ScratchPad* spr = GetSPR();
    spr->Open();
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0));
    PutMatrix(p, md::kModelView, mv);
    SceneM4 one;
    Identity(one);
    PutMatrix(p, md::kInverseScale, one, 3);
    p.CloseDmaTag();
    spr->SetCurrentPtr(p.Get());
    spr->CopyToDL(GetDL());
    material->FillDisplayList();
    mesh->FillDisplayList(GetSPR());
  }

  // Joint matrices for the vertex-weight programs, as a mesh frame with a
  // motion sends them (to 809).
  void PutJoints(const std::vector<const double (*)[4]>& joints) {
    ScratchPad* spr = GetSPR();
    spr->Open();
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0));
    for (std::size_t j = 0; j < joints.size(); ++j) {
      PutMatrix(p, md::kJoints + 4 * static_cast<uint32_t>(j), joints[j]);
    }
    p.CloseDmaTag();
    spr->SetCurrentPtr(p.Get());
    spr->CopyToDL(GetDL());
  }

  // The pixels of a rectangle that still show the clear colour.
  static int Uncovered(const gs::Picture& pic, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
        n += (p[0] == 20 && p[1] == 30 && p[2] == 50) ? 1 : 0;
      }
    }
    return n;
  }

  // Runs the frame and returns the picture shown.
  gs::Picture EndFrame() {
    return meshtest::ShowScene(m_lists.dl());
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
  SceneM4 m_canon, m_screen;
  Light m_light;
};

TEST_F(MeshSceneTest, TexturedLitFoggedCubes) {
  ArenaBlock texBlock(SceneSampleTex("TXT8")), palBlock(SceneSampleTex("PLT8"));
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
  SceneM4 mv;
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
  ArenaBlock texBlock(SceneSampleTex("TXT4")), palBlock(SceneSampleTex("PLT4"));
  ArenaBlock scrollBlock(SceneSampleTex("TXSCROLL")), scrollPal(SceneSampleTex("PLT8"));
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
  SceneM4 mv;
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


// The programs of issue 19 in the mesh scene: the two alternative lightings
// (highlights 0x1000, 0x1002; rim light 0x4000, 0x4002, 0x4006) on a row
// of cubes lit by the scene's two lights.
TEST_F(MeshSceneTest, AlternativeLightingCubes) {
  SampleMaterial sample("TXT8", "PLT8");
  Material* material = sample.material;
  const uint32_t formats[] = {0x1000, 0x1002, 0x4000, 0x4002, 0x4006};
  std::vector<std::unique_ptr<ArenaBlock>> blocks;
  std::vector<Mesh*> meshes;
  for (uint32_t format : formats) {
    blocks.push_back(std::make_unique<ArenaBlock>(
        tools::WriteMeshImage(SceneModel("altcube", format, tools::CubeTriangles(), md::kPrimTriangle))));
    meshes.push_back(Mesh::Create(blocks.back()->mesh(), blocks.back()->size(), material, format));
    ASSERT_TRUE(meshes.back()->IsDrawable());
  }
  BeginFrame();
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    SceneM4 mv;
    ModelView(0.5, 0.7 + 0.2 * static_cast<double>(i), -3.2 + 1.6 * static_cast<double>(i), 0.0, -6.0, mv);
    DrawModel(mv, material, meshes[i]);
  }
  const gs::Picture pic = EndFrame();
  // The cubes are drawn: the centre of each is not the clear colour.
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    int x = 0, y = 0;
    Project(pic, -3.2 + 1.6 * static_cast<double>(i), 0.0, -6.0, &x, &y);
    EXPECT_LT(Uncovered(pic, x - 2, y - 2, x + 3, y + 3), 1) << std::hex << formats[i];
  }
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/altlight.png"));
  for (Mesh* m : meshes) Mesh::Destroy(m);
}

// A light-mapped floor (0x2000: base texture, then the light map's alpha
// scales it), a lit cube standing on it and the cube's flat shadow (0x200)
// along the scene's first light, and two skinned ribbons (0x800, 0x100800)
// bent by their second joint.
TEST_F(MeshSceneTest, LightMapFlatShadowAndWeights) {
  SampleMaterial sample("TXT8", "PLT8");
  // The light map: a 32 x 32 PSMCT32 image whose alpha is a bright spot
  // (up to 1.5) fading to a dark edge (0.25).
  tools::TexImage lm;
  lm.fileName = "lightmap";
  lm.psm = tools::kPsmCt32;
  tools::TexLevel level;
  level.width = 32;
  level.height = 32;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double d = std::hypot(x - 15.5, y - 15.5) / 22.0;
      const int a = static_cast<int>(192.0 - (192.0 - 32.0) * std::min(1.0, d));
      for (int v : {255, 255, 255, a}) level.pixels.push_back(static_cast<uint8_t>(v));
    }
  }
  lm.levels.push_back(level);
  ArenaBlock lmBlock(tools::WriteTexImage(lm));
  TextureImage* lightImage = TextureImage::Create(lmBlock.tex(), lmBlock.size(), true, -1);
  MultiTexture* multi = MultiTexture::Create(2);
  multi->SetTextureImage(0, sample.image);
  multi->SetPaletteImage(0, sample.palette);
  multi->SetTextureImage(1, lightImage);
  Material* floorMaterial = Material::Create();
  floorMaterial->SetTexture(multi);
  floorMaterial->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  Material* cubeMaterial = sample.material;
  IndirectMaterial* shadowMaterial = IndirectMaterial::Create();
  shadowMaterial->m_bEnableShadow = 1;
  shadowMaterial->m_nShadowMode = SHADOWMODE_FLAT;
  shadowMaterial->m_nStatus = Material::kStatusZTest;
  shadowMaterial->m_color = COLOR(0, 0, 20, 96);

  tools::MeshModel floor = SceneModel("floor", 0x2000, tools::GridStrips(8, 8.0f));
  for (auto& run : floor.runs) {
    for (tools::MeshVertex& v : run) {
      v.uv2[0] = v.uv[0];
      v.uv2[1] = v.uv[1];
      v.uv[0] *= 3.0f;
      v.uv[1] *= 3.0f;
    }
  }
  const tools::MeshModel cube = SceneModel("cube", 0x0, tools::CubeTriangles(), md::kPrimTriangle);
  tools::MeshModel shadow = cube;
  shadow.format = 0x200;
  shadow.textured = false;
  const tools::MeshModel ribbon = SceneModel("ribbon", 0x800, tools::SkinnedRibbon(12));
  tools::MeshModel ribbonN = ribbon;
  ribbonN.format = 0x100800;
  ArenaBlock floorBlock(tools::WriteMeshImage(floor)), cubeBlock(tools::WriteMeshImage(cube)),
      shadowBlock(tools::WriteMeshImage(shadow)), ribbonBlock(tools::WriteMeshImage(ribbon)),
      ribbonNBlock(tools::WriteMeshImage(ribbonN));
  Mesh* floorMesh = Mesh::Create(floorBlock.mesh(), floorBlock.size(), floorMaterial, 0x2000);
  Mesh* cubeMesh = Mesh::Create(cubeBlock.mesh(), cubeBlock.size(), cubeMaterial, 0x0);
  Mesh* shadowMesh = Mesh::Create(shadowBlock.mesh(), shadowBlock.size(), shadowMaterial, 0x200);
  Mesh* ribbonMesh = Mesh::Create(ribbonBlock.mesh(), ribbonBlock.size(), cubeMaterial, 0x800);
  Mesh* ribbonNMesh = Mesh::Create(ribbonNBlock.mesh(), ribbonNBlock.size(), cubeMaterial, 0x100800);
  for (Mesh* m : {floorMesh, cubeMesh, shadowMesh, ribbonMesh, ribbonNMesh}) ASSERT_TRUE(m->IsDrawable());

  BeginFrame();
  // The floor 1.5 below the camera's eye, seen from above at a slant; the
  // cube stands on it (its frame 0.5 up), the shadow frame is the floor's.
  SceneM4 floorMv, cubeMv, mv;
  ModelView(0.5, 0.3, 0.0, -1.5, -7.0, floorMv);
  DrawModel(floorMv, floorMaterial, floorMesh);
  SceneM4 up;
  Identity(up);
  up[3][1] = 0.5;
  up[3][0] = -0.8;
  Mul(up, floorMv, cubeMv);
  DrawModel(cubeMv, cubeMaterial, cubeMesh);
  DrawModel(floorMv, shadowMaterial, shadowMesh);
  // The ribbons: joint 0 still, joint 1 turned 50 degrees about z (about
  // the model origin, where the blend is half and half).
  SceneM4 still, bent;
  Identity(still);
  Identity(bent);
  bent[0][0] = std::cos(0.87);
  bent[0][1] = std::sin(0.87);
  bent[1][0] = -std::sin(0.87);
  bent[1][1] = std::cos(0.87);
  PutJoints({still, bent});
  ModelView(0.0, 0.4, -1.6, 1.1, -6.0, mv);
  DrawModel(mv, cubeMaterial, ribbonMesh);
  bent[0][1] = -bent[0][1];
  bent[1][0] = -bent[1][0];
  PutJoints({still, bent});
  ModelView(0.0, -0.4, 1.6, 1.1, -6.0, mv);
  DrawModel(mv, cubeMaterial, ribbonNMesh);
  const gs::Picture pic = EndFrame();

  EXPECT_LT(Uncovered(pic, 0, pic.height / 2, pic.width, pic.height), pic.width * pic.height / 2 / 4)
      << "the floor fills the lower part";
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/lightmap_shadow_weights.png"));

  for (Mesh* m : {floorMesh, cubeMesh, shadowMesh, ribbonMesh, ribbonNMesh}) Mesh::Destroy(m);
  Material::Destroy(floorMaterial);
  IndirectMaterial::Destroy(shadowMaterial);
  MultiTexture::Destroy(multi);
  TextureImage::Destroy(lightImage);
}

// A ground running under the camera (0xE, clipped): the cut at the near
// plane leaves no hole; every pixel below the ground's far edge is covered.
TEST_F(MeshSceneTest, GroundUnderTheCameraHasNoHoles) {
  Material* material = Material::Create();
  material->m_nStatus = Material::kStatusZTest;
  tools::MeshModel ground = SceneModel("ground", 0xE, tools::GridStrips(24, 480.0f));
  ground.textured = false;
  ArenaBlock block(tools::WriteMeshImage(ground));
  FogMesh* mesh = FogMesh::Create(block.mesh(), block.size(), material, 0xE);
  ASSERT_TRUE(mesh->IsDrawable());
  const FOGVALUE fog{0.0f, 160.0f, -20.0f, -240.0f, 200, 120, 60};
  SetFogValue(mesh, &fog);

  BeginFrame();
  // The grid runs from 40 behind the camera to 440 in front, 2 below it,
  // turned a little about y.
  SceneM4 mv;
  ModelView(0.0, 0.15, 0.0, -2.0, -200.0, mv);
  DrawModel(mv, material, mesh);
  const gs::Picture pic = EndFrame();

  // The far edge at about 430 in front lies 2.6 lines below the middle:
  // everything from line 232 of 448 down is ground.
  const int top = 232 * pic.height / kHeight;
  EXPECT_EQ(Uncovered(pic, 0, top, pic.width, pic.height), 0);
  EXPECT_GT(Uncovered(pic, 0, 0, pic.width, 200 * pic.height / kHeight), 0) << "sky above";
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/groundclip.png"));
  FogMesh::Destroy(mesh);
  Material::Destroy(material);
}

// The picture's pixels in a square of `side` around (cx, cy), clamped to
// the picture.
gs::Picture Crop(const gs::Picture& pic, int cx, int cy, int side) {
  gs::Picture out;
  out.width = side;
  out.height = side;
  out.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int sx = std::min(std::max(cx - side / 2 + x, 0), pic.width - 1);
      const int sy = std::min(std::max(cy - side / 2 + y, 0), pic.height - 1);
      std::memcpy(&out.rgba[(static_cast<std::size_t>(y) * side + x) * 4],
                  &pic.rgba[(static_cast<std::size_t>(sy) * pic.width + sx) * 4], 4);
    }
  }
  return out;
}

// Every micro program of the format table draws its model through the
// scene's camera and light, and the pixels around it are its own small
// golden (mesh/programs/<format>.png): a program that changes what it
// draws moves exactly its own picture. The model is a turned cube of the
// format's own layout (the writer's), over a textured material; the
// cascade formats get a cascade material whose three stages blend a second
// image, the shadow formats a shadow material, and the water formats a
// rippled water surface instead of the cube. Joint matrices are
// identities, so the weighted layouts stand as drawn.
TEST_F(MeshSceneTest, EveryProgramOfTheTableDrawsItsModel) {
  SampleMaterial sample("TXT8", "PLT8");
  ArenaBlock stageBlock(SceneSampleTex("TXCT32"));
  TextureImage* stageImage = TextureImage::Create(stageBlock.tex(), stageBlock.size(), true, -1);
  MaterialStage* stages[3];
  CascadeMaterial* cascade = CascadeMaterial::Create();
  cascade->SetTexture(sample.texture);
  cascade->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  for (uint32_t i = 0; i < 3; ++i) {
    stages[i] = MaterialStage::Create();
    MaterialStage::Command c;
    c.m_gsRegAddress = GSRA_TEX0_1;
    c.m_tcc = 1;
    c.m_lpTextureImage = stageImage;
    stages[i]->AppendCommand(c);
    c = MaterialStage::Command();
    c.m_gsRegAddress = GSRA_ALPHA_1;
    c.m_gsCommand = 0x44 | uint64_t{48} << 32;  // Cs and Cd by the fixed alpha 48
    stages[i]->AppendCommand(c);
    cascade->SetMaterialStage(i, stages[i]);
  }
  IndirectMaterial* volume = IndirectMaterial::Create();
  volume->m_bEnableShadow = 1;
  volume->m_nShadowMode = SHADOWMODE_VOLUME;
  volume->m_color = COLOR(224, 224, 224, 0x80);
  IndirectMaterial* flat = IndirectMaterial::Create();
  flat->m_bEnableShadow = 1;
  flat->m_nShadowMode = SHADOWMODE_FLAT;
  flat->m_nStatus = Material::kStatusZTest;
  flat->m_color = COLOR(0, 0, 20, 96);

  SceneM4 one;
  Identity(one);
  for (int i = 0; i < UProgramPacket::kNumPacket; ++i) {
    const uint32_t format = UProgramPacket::MeshFormatAt(i);
    char name[48];
    std::snprintf(name, sizeof name, "mesh/programs/0x%07X.png", format);
    SCOPED_TRACE(name);
    const bool water = format == 0x400000 || format == 0x80002 || format == 0x88000;
    const bool isCascade = (format & 0x78000) != 0 || format == 0x2020000;
    const bool isVolume = format == 0x80 || format == 0x100 || format == 0x400;
    Material* material = isCascade ? static_cast<Material*>(cascade)
                         : isVolume ? static_cast<Material*>(volume)
                         : format == 0x200 ? static_cast<Material*>(flat)
                                           : sample.material;
    std::unique_ptr<ArenaBlock> block;
    Mesh* mesh = nullptr;
    WaterMesh* surface = nullptr;
    if (water) {
      surface = WaterMesh::Create(material, nullptr, 8, 8, 0, 0.02f, format);
      ASSERT_NE(surface, nullptr);
      ASSERT_TRUE(surface->SetModelSize(2.0f, 2.0f));
      surface->SetPointWave(3, 4, 90);
      for (int f = 0; f < 6; ++f) surface->Update();
      mesh = surface;
    } else {
      tools::MeshModel model = SceneModel("cube", format, tools::CubeTriangles(), md::kPrimTriangle);
      model.textured = !isVolume && format != 0x200;
      block = std::make_unique<ArenaBlock>(tools::WriteMeshImage(model));
      mesh = Mesh::Create(block->mesh(), block->size(), material, format);
      ASSERT_NE(mesh, nullptr);
      ASSERT_TRUE(mesh->IsDrawable());
    }
    BeginFrame();
    PutJoints({one, one});
    SceneM4 mv;
    if (water) {
      ModelView(0.9, 0.3, -1.0, -0.4, -5.0, mv);  // the grid's corner is its origin
    } else {
      ModelView(0.45, 0.6, 0.0, 0.0, -6.0, mv);
    }
    DrawModel(mv, material, mesh);
    const gs::Picture pic = EndFrame();
    int x = 0, y = 0;
    Project(pic, 0.0, 0.0, -6.0, &x, &y);
    const gs::Picture crop = Crop(pic, x, y, 160);
    EXPECT_GT(160 * 160 - Uncovered(crop, 0, 0, 160, 160), 800) << "the program draws";
    EXPECT_TRUE(golden::MatchesPicture(crop, name));
    if (surface != nullptr) {
      WaterMesh::Destroy(surface);
    } else {
      Mesh::Destroy(mesh);
    }
  }
  IndirectMaterial::Destroy(flat);
  IndirectMaterial::Destroy(volume);
  CascadeMaterial::Destroy(cascade);
  for (MaterialStage* st : stages) MaterialStage::Destroy(st);
  TextureImage::Destroy(stageImage);
}

}  // namespace
