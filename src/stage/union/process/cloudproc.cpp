/*
 * Builds a row of cloud sheets and a still haze band from one chunk and runs them as a process.
 * OnCreate makes the objects and leaves them disabled, so nothing shows or moves until
 * Enable(true). From then on OnIdle calls Entry, which drifts the cloud frames along z and sets
 * each cloud's alpha from its position. The setters write into the same materials and frames, and
 * m_fClouAlpha carries the alpha from SetCloudColor to the next enabled Entry. Both builders can
 * stop early, so the setters and Enable test each pointer before use.
 */
#include "cloudproc.h"

#include <cmath>
#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "system/camera.h"

TextureImage* WeatherTextureImage(ChunkLoad* lpChunkLoad, uint32_t label, const char* what) {
  if (lpChunkLoad == nullptr) return nullptr;  // no chunk given: no models wanted
  TEXTUREIMAGEHEADER* header = lpChunkLoad->GetTextureImageHeader(label);
  TextureImage* image = nullptr;
  // A header that is absent and one that Create turns down both leave image null, so the two cases
  // share the message below and the caller has one result to test.
  if (header != nullptr) image = TextureImage::Create(header, lpChunkLoad->GetChunkDataSize(label), true, -1);
  if (image == nullptr) std::fprintf(stderr, "weather: %s (label %u) is missing or no image: left out\n", what, label);
  return image;
}

Mesh* WeatherMesh(ChunkLoad* lpChunkLoad, uint32_t label, Material* lpMaterial, unsigned int format,
                  const char* what) {
  if (lpChunkLoad == nullptr) return nullptr;  // no chunk given: no models wanted
  MESHHEADER* header = lpChunkLoad->GetMeshHeader(label);
  const std::size_t size = header != nullptr ? lpChunkLoad->GetChunkDataSize(label) : 0;
  // The null test has to come first, since CheckHeader reads the header; size is 0 only when there
  // is no header.
  if (header == nullptr || Mesh::CheckHeader(header, size) != MeshCheck::kOk) {
    std::fprintf(stderr, "weather: %s (label %u) is missing or no mesh: left out\n", what, label);
    return nullptr;
  }
  return Mesh::Create(header, size, lpMaterial, format);
}

namespace {

constexpr uint32_t kMoyaMesh = 0, kMoyaTex = 5, kMoyaPal = 6, kCloudTex = 10, kCloudPal = 11;
constexpr unsigned int kFormat = 14;

// The sky materials' state: blended by the source alpha, bilinear, no depth
// test, no mip levels; the depth buffer is kept.
Material* SkyMaterial(Texture* texture, COLOR color) {
  Material* m = Material::Create();
  m->SetTexture(texture);
  m->m_color = color;
  m->m_nZMode = ZMODE_KEEP;
  // The | and & work on int, so the result is cast back to the 16-bit field. Status bits not named
  // here keep the values Material::Create gave them.
  m->m_nStatus = static_cast<uint16_t>((m->m_nStatus | Material::kStatusSourceAlpha | Material::kStatusBilinear) &
                                       ~(Material::kStatusZTest | Material::kStatusMipMap));
  m->m_bModifiedDL = 1;
  return m;
}

}  // namespace

CloudProc::CloudProc(ChunkLoad* lpChunkLoad, Camera* lpCloudCamera, Camera* lpWaterCamera)
    : m_lpChunkLoad(lpChunkLoad), m_lpCloudCamera(lpCloudCamera), m_lpWaterCamera(lpWaterCamera) {
  SetProcessName("CloudProc");
}

// The resets follow the reverse of the members' declaration order. A new member needs its own
// place in this list.
CloudProc::~CloudProc() {
  // Frames before the meshes they draw, meshes before their materials.
  m_smpMoyaMeshFrame.reset();
  m_smpMoyaMesh.reset();
  m_smpMoyaMaterial.reset();
  m_smpMoyaTexture.reset();
  m_smpMoyaPalImage.reset();
  m_smpMoyaTexImage.reset();
  for (int i = kNumClouds - 1; i >= 0; --i) m_smpCloudMeshFrame[i].reset();
  for (int i = kNumClouds - 1; i >= 0; --i) m_smpCloudMesh[i].reset();
  for (int i = kNumClouds - 1; i >= 0; --i) m_smpCloudMaterial[i].reset();
  m_smpCloudTexture.reset();
  m_smpCloudPalImage.reset();
  m_smpCloudTexImage.reset();
}

CloudProc* CloudProc::CreateCloudProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpCloudCamera,
                                      Camera* lpWaterCamera) {
  CloudProc* p = new CloudProc(lpChunkLoad, lpCloudCamera, lpWaterCamera);
  p->Create(lpProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

bool CloudProc::OnCreate() {
  CreateCloud();
  CreateMoya();
  // Comes last because Enable reaches only frames that already exist, and the cloud frames are not
  // disabled while they are made.
  Enable(false);
  return true;
}

bool CloudProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void CloudProc::CreateCloud() {
  m_smpCloudTexImage = WeatherTextureImage(m_lpChunkLoad, kCloudTex, "the clouds' image");
  m_smpCloudPalImage = WeatherTextureImage(m_lpChunkLoad, kCloudPal, "the clouds' palette");
  if (m_smpCloudTexImage.get() == nullptr || m_smpCloudPalImage.get() == nullptr) return;
  m_smpCloudTexture = Texture::Create(m_smpCloudTexImage.get(), m_smpCloudPalImage.get());
  for (int i = 0; i < kNumClouds; ++i) {
    Material* material = SkyMaterial(m_smpCloudTexture.get(), COLOR(64, 64, 64, 128));
    // Stored before the mesh is tried, so a cloud that has a frame always has a material too;
    // Entry relies on that.
    m_smpCloudMaterial[i] = material;
    // Eight clouds use four mesh labels: i = 0 to 7 gives 1, 2, 3, 4, 1, 2, 3, 4. Each cloud still
    // gets its own mesh and material, so its alpha can differ from its twin's.
    Mesh* mesh = WeatherMesh(m_lpChunkLoad, static_cast<uint32_t>(i % 4 + 1), material, kFormat, "a cloud");
    if (mesh == nullptr) continue;
    m_smpCloudMesh[i] = mesh;
    MeshFrame* f = MeshFrame::Create(m_lpCloudCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    if (f == nullptr) continue;
    m_smpCloudMeshFrame[i] = f;
    f->m_lpMesh = mesh;
    f->m_bWorldCull = 0;
    // Cloud 0 starts at -7900, cloud 4 at 0 and cloud 7 at 5925. Eight gaps of 1975 make 15800,
    // the full track length, so the spacing stays even after a cloud jumps back.
    f->t = POINT3D(0.0f, 500.0f, -kTrackEnd + kSpacing * static_cast<float>(i), 1.0f);
    f->s = POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
    f->Update();
    if (m_lpWaterCamera != nullptr) f->SetCamera(m_lpWaterCamera);
  }
}

void CloudProc::CreateMoya() {
  m_smpMoyaTexImage = WeatherTextureImage(m_lpChunkLoad, kMoyaTex, "the haze's image");
  m_smpMoyaPalImage = WeatherTextureImage(m_lpChunkLoad, kMoyaPal, "the haze's palette");
  if (m_smpMoyaTexImage.get() == nullptr || m_smpMoyaPalImage.get() == nullptr) return;
  m_smpMoyaTexture = Texture::Create(m_smpMoyaTexImage.get(), m_smpMoyaPalImage.get());
  m_smpMoyaMaterial = SkyMaterial(m_smpMoyaTexture.get(), COLOR(255, 255, 255, 128));
  m_smpMoyaMesh = WeatherMesh(m_lpChunkLoad, kMoyaMesh, m_smpMoyaMaterial.get(), kFormat, "the haze");
  if (m_smpMoyaMesh.get() == nullptr) return;
  MeshFrame* f = MeshFrame::Create(m_lpCloudCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (f == nullptr) return;
  m_smpMoyaMeshFrame = f;
  f->m_lpMesh = m_smpMoyaMesh.get();
  f->m_bWorldCull = 0;
  f->t = POINT3D(0.0f, 1.5f, 0.0f, 1.0f);
  f->Update();
  f->Enable(false);
  if (m_lpWaterCamera != nullptr) f->SetCamera(m_lpWaterCamera);
}

void CloudProc::SetCloudColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int nNo) {
  if (nNo < -1 || nNo >= kNumClouds) return;
  for (int i = 0; i < kNumClouds; ++i) {
    Material* m = m_smpCloudMaterial[i].get();
    if (m == nullptr || (nNo != -1 && nNo != i)) continue;
    m->m_color.r = r;
    m->m_color.g = g;
    m->m_color.b = b;
    m->m_bModifiedDL = 1;
  }
  // The alpha is set for all clouds even when nNo picks one, and reaches the materials only in the
  // next enabled Entry.
  m_fClouAlpha = static_cast<float>(a);
}

void CloudProc::SetMoyaColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Material* m = m_smpMoyaMaterial.get();
  if (m == nullptr) return;
  m->m_color = COLOR(r, g, b, a);
  m->m_bModifiedDL = 1;
}

void CloudProc::SetCloudHeight(float fHeight) {
  for (auto& f : m_smpCloudMeshFrame) {
    if (f.get() != nullptr) f->t.y = fHeight;
  }
}

void CloudProc::Enable(bool enable) {
  // Entry tests this flag, so hidden clouds also stop drifting and go on from the same place when
  // shown again.
  m_bEnable = enable;
  if (m_smpMoyaMeshFrame.get() != nullptr) m_smpMoyaMeshFrame->Enable(enable);
  for (auto& f : m_smpCloudMeshFrame) {
    if (f.get() != nullptr) f->Enable(enable);
  }
}

bool CloudProc::Entry() {
  if (!m_bEnable) return true;
  for (int i = 0; i < kNumClouds; ++i) {
    MeshFrame* f = m_smpCloudMeshFrame[i].get();
    if (f == nullptr) continue;
    f->t.z += 1.0f;
    // Written as a negated "less than" so that a NaN position is also sent back to the start.
    if (!(f->t.z < kTrackEnd)) f->t.z = -kTrackEnd;
    Material* m = m_smpCloudMaterial[i].get();
    // With a full alpha of 128, z = 0 gives 128, z = 3950 or -3950 gives 64, and z = 5925 gives
    // 32.
    const float alpha = m_fClouAlpha * (1.0f - std::fabs(f->t.z) / kTrackEnd);
    // Clamped first because converting a float outside the range of uint8_t is undefined; a NaN
    // fails the first test and becomes 0.
    m->m_color.a = static_cast<uint8_t>(alpha > 0.0f ? (alpha < 255.0f ? alpha : 255.0f) : 0.0f);
    m->m_bModifiedDL = 1;
  }
  return true;
}
