/*
 * Turns a table of scenery entries into drawable models and places them in the scene. Build checks
 * each entry and CreateModel makes its images, texture, material and mesh; one mesh frame per
 * placement then points at that shared mesh. The attribute word steers both the material state and
 * the mesh format. Models and frames stay in two member vectors until Crash releases them, and the
 * strip numbers taken by Enable and the setters index the frame vector, not the table.
 */
#include "groundbuilder.h"

#include <cstdio>

#include "fogmesh.h"
#include "material.h"
#include "mesh.h"
#include "meshframe.h"
#include "system_davi/lakebottomfogmesh.h"
#include "texture.h"
#include "textureimage.h"
#include "uprogrampacket.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

}  // namespace

// The order of the steps matters, because later tests look at the bits set so far. With no
// attributes the result is 2; with lighting alone it is 0.
unsigned int AnalyzeMeshFormat(int32_t attr, bool bCascade) {
  unsigned int f = (attr & GIA_MULTITEXTURE) != 0 ? 1u : 0u;
  if ((attr & GIA_LIGHTON) == 0) f |= 2;
  // A lit format gains only bit 8, an unlit one 0xE. The unlit case therefore carries bit 4 too,
  // which makes CreateModel set the material colour to 64.
  if ((attr & GIA_ENABLECLIP) != 0) f |= (attr & GIA_LIGHTON) != 0 ? 8u : 0xEu;
  // Vertex colour counts only without multitexture and clipping; lit and unlit both end up as 6.
  if ((attr & GIA_ENABLEVERTEXCOLOR) != 0 && (f & ~2u) == 0) f |= 6;
  if ((attr & GIA_ENABLEBACKCULL) != 0) {
    // On a nonzero format back culling also brings in bits 2 and 4: a lit clipped 8 becomes 0x1E,
    // the same as an unlit clipped 0xE.
    f = f != 0 ? f | 0x16 : 0x10;
  } else if ((attr & GIA_ENABLEFRONTCULL) != 0 && (f & ~6u) == 0) {
    // Reached only without back culling and for formats 0, 2 and 6; with multitexture or clipping
    // the front-cull request is dropped.
    f |= 0x20;
  }
  // Format 0x1E alone changes here, to 0x5E; for the others, disabled fog shows only in the mesh
  // class CreateModel picks.
  if ((attr & GIA_DISABLEFOG) != 0 && f == 0x1E) f |= 0x40;
  if ((attr & GIA_LAKEBOTTOM) != 0) f |= 0x800000;
  // Format 9 is multitextured, lit and clipped with no culling. The lake-bottom bit has to be set
  // before this test, since it also qualifies.
  if (bCascade && (attr & kAttr2TexCascade) != 0 && (f == 9 || (f & 0x800000) != 0)) f |= 0x1000000;
  return f;
}

void ApplyMaterialAttributes(Material* m, int32_t attr) {
  uint16_t st = m->m_nStatus;
  // Each bit handled here is written both ways, so an earlier setting cannot linger, while the
  // other status bits keep their value.
  auto set = [&st](uint16_t bit, bool on) { st = on ? (st | bit) : (st & ~bit); };
  set(Material::kStatusZTest, (attr & GIA_DISABLEZBUF) == 0);
  set(Material::kStatusSourceAlpha, (attr & GIA_ENABLETEXA) != 0);
  set(Material::kStatusAlphaTest, (attr & GIA_ENABLEBLACKCULL) != 0);
  set(Material::kStatusBilinear, (attr & GIA_DISABLEBILINEAR) == 0);
  set(Material::kStatusMipMap, (attr & GIA_DISABLEMIPMAP) == 0);
  m->m_nStatus = st;
  // If several depth-mode bits are set, keep wins over force and force over only.
  if ((attr & GIA_ZMODEKEEP) != 0) {
    m->m_nZMode = ZMODE_KEEP;
  } else if ((attr & GIA_ZMODEFORCE) != 0) {
    m->m_nZMode = ZMODE_FORCE;
  } else if ((attr & GIA_ZMODEONLY) != 0) {
    m->m_nZMode = ZMODE_ONLY;
  } else {
    m->m_nZMode = ZMODE_NORMAL;
  }
  m->m_bModifiedDL = 1;
}

// The fraction is cut off: 50 gives 64, 100 gives 128, 1 gives 1, and from about 199.2 upward the
// result is 255. The range tests come before the cast because converting an out-of-range float to
// uint8_t is undefined.
uint8_t AlphaFromPercent(float fPercent) {
  const float a = 128.0f * fPercent / 100.0f;
  if (!(a > 0.0f)) return 0;  // also NaN
  if (a >= 255.0f) return 255;
  return static_cast<uint8_t>(a);
}

// ---------------------------------------------------------------- GroundBuilder

GroundBuilder::~GroundBuilder() { Crash(); }

// Expects an entry that passed Build's checks and a default GroundModel: pointers not filled in
// here must already be null, as Crash tests them.
void GroundBuilder::CreateModel(const GroundInfo* lpGI, GroundModel* lpGM) {
  lpGM->m_lpIM = IndirectMaterial::Create();
  int32_t attr = lpGI->m_attr;
  const int n = lpGI->m_nNumTexture;
  if (n >= 2) attr |= GIA_MULTITEXTURE;  // on a copy: the caller's table stays
  const bool transTex = (attr & GIA_DISABLETRANSTEX) == 0;
  const bool transPal = (attr & GIA_DISABLETRANSPAL) == 0;
  const bool noPalette = (attr & GIA_NOPALETTE) != 0;
  for (int i = 0; i < n; ++i) {
    if (lpGI->m_lpTexData[i] != nullptr) {
      lpGM->m_lpTI[i] = TextureImage::Create(lpGI->m_lpTexData[i], transTex, -1);
    }
    if (!noPalette && lpGI->m_lpPalData[i] != nullptr) {
      lpGM->m_lpPI[i] = TextureImage::Create(lpGI->m_lpPalData[i], transPal, -1);
    }
  }
  if (n >= 2) {
    lpGM->m_lpMultiTex = MultiTexture::Create(static_cast<uint32_t>(n));
    // With this attribute the images are still created and owned by the model, but the slots are
    // left unassigned here.
    if ((attr & GIA_DONTSETMULTITEXTURE) == 0) {
      for (int i = 0; i < n; ++i) {
        lpGM->m_lpMultiTex->SetTextureImage(static_cast<uint32_t>(i), lpGM->m_lpTI[i]);
        if (lpGM->m_lpPI[i] != nullptr) {
          lpGM->m_lpMultiTex->SetPaletteImage(static_cast<uint32_t>(i), lpGM->m_lpPI[i]);
        }
      }
    }
    lpGM->m_lpIM->SetTexture(lpGM->m_lpMultiTex);
  } else {
    lpGM->m_lpTex = Texture::Create(lpGM->m_lpTI[0], noPalette ? nullptr : lpGM->m_lpPI[0]);
    lpGM->m_lpIM->SetTexture(lpGM->m_lpTex);
  }
  lpGM->m_lpIM->m_color.a = AlphaFromPercent(lpGI->m_fAlpha);
  ApplyMaterialAttributes(lpGM->m_lpIM, attr);
  lpGM->m_bFogged = (attr & GIA_DISABLEFOG) == 0 ? 1 : 0;
  // Computed from the adjusted copy, so two textures plus lighting give format 1 even when the
  // table omits the multitexture bit.
  const unsigned int f = AnalyzeMeshFormat(attr);
  if ((f & 4) != 0) {
    lpGM->m_lpIM->m_color.r = 64;
    lpGM->m_lpIM->m_color.g = 64;
    lpGM->m_lpIM->m_color.b = 64;
  }
  if (UProgramPacket::PacketFromMeshFormat(f) == nullptr) ++m_nNoProgram;
  // A lake-bottom entry with fog disabled gets a plain Mesh, though its format still carries
  // 0x800000.
  if (lpGM->m_bFogged != 0 && (f & 0x800000) != 0) {
    lpGM->m_lpMesh = LakeBottomFogMesh::Create(lpGI->m_lpMesh, lpGM->m_lpIM, f);
  } else if (lpGM->m_bFogged != 0) {
    lpGM->m_lpMesh = FogMesh::Create(lpGI->m_lpMesh, lpGM->m_lpIM, f);
  } else {
    lpGM->m_lpMesh = Mesh::Create(lpGI->m_lpMesh, lpGM->m_lpIM, f);
  }
}

// Appends to what earlier calls built, and returns true even if entries were refused; the refused
// count tells the caller.
bool GroundBuilder::Build(const GroundInfo* lpGI, int nNumGI, Camera* lpCamera1, Camera* lpCamera2) {
  for (int i = 0; i < nNumGI; ++i) {
    const GroundInfo& gi = lpGI[i];
    if (gi.m_nNumTexture < 0) continue;
    if (gi.m_nNumTexture == 0 || gi.m_nNumTexture > 4 || gi.m_nNumPos < 0 || gi.m_nNumPos > 2 ||
        gi.m_lpMesh == nullptr) {
      std::fprintf(stderr, "ground entry %d: %d textures, %d placements: refused\n", i,
                   gi.m_nNumTexture, gi.m_nNumPos);
      ++m_nRefused;
      continue;
    }
    GroundModel gm;
    CreateModel(&gi, &gm);
    // The vector's copy of the pointers is the one Crash releases. GroundModel has no destructor,
    // so gm going out of scope frees nothing.
    m_gmvect.push_back(gm);
    for (int j = 0; j < gi.m_nNumPos; ++j) {
      MeshFrame* f = MeshFrame::Create(lpCamera1, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
      // A missing frame takes no slot, so the strip numbers of later frames move down by one.
      if (f == nullptr) continue;
      if (lpCamera2 != nullptr) f->SetCamera(lpCamera2);
      f->t = POINT3D(gi.m_fPos[j][0], gi.m_fPos[j][1], gi.m_fPos[j][2]);
      f->s = POINT3D(gi.m_fScale[j][0], gi.m_fScale[j][1], gi.m_fScale[j][2]);
      f->r = FANGLE(gi.m_fRot[j][0] * kDegToRad, gi.m_fRot[j][1] * kDegToRad,
                    gi.m_fRot[j][2] * kDegToRad);
      f->m_lpMesh = gm.m_lpMesh;
      if ((gi.m_attr & GIA_DISABLEWORLDCULL) != 0) f->m_bWorldCull = 0;
      f->SetBoundingBox(nullptr);
      m_mfvect.push_back(f);
    }
  }
  return true;
}

// Empties the builder so that Build can be used again; the refused and no-program counts keep
// running. Called from the destructor, this version runs even if a derived class overrides it.
bool GroundBuilder::Crash() {
  if (m_gmvect.size() == 0 && m_mfvect.size() == 0) return true;
  for (unsigned int i = 0; i < m_gmvect.size(); ++i) {
    GroundModel& gm = m_gmvect[i];
    // The mesh first: a lake-bottom mesh hands its material back the
    // texture it replaced as it goes, so the material and that texture
    // must still be there.
    if (gm.m_lpMesh != nullptr) Mesh::Destroy(gm.m_lpMesh);
    for (int k = 0; k < 4; ++k) {
      if (gm.m_lpTI[k] != nullptr) TextureImage::Destroy(gm.m_lpTI[k]);
      if (gm.m_lpPI[k] != nullptr) TextureImage::Destroy(gm.m_lpPI[k]);
    }
    if (gm.m_lpTex != nullptr) Texture::Destroy(gm.m_lpTex);
    if (gm.m_lpMultiTex != nullptr) MultiTexture::Destroy(gm.m_lpMultiTex);
    if (gm.m_lpIM != nullptr) IndirectMaterial::Destroy(gm.m_lpIM);
    gm = GroundModel();
  }
  m_gmvect.clear();
  for (unsigned int i = 0; i < m_mfvect.size(); ++i) MeshFrame::Destroy(m_mfvect[i]);
  m_mfvect.clear();
  return true;
}

// Frames are numbered across the whole table in build order: entries with 2 and 1 placements give
// strips 0, 1 and 2. Skipped entries take no number.
bool GroundBuilder::Enable(unsigned int nStripNo, bool bEnable) {
  if (nStripNo >= m_mfvect.size()) return false;
  m_mfvect[nStripNo]->Enable(bEnable);
  return true;
}

bool GroundBuilder::SetPosition(unsigned int nStripNo, POINT3D* p) {
  if (nStripNo >= m_mfvect.size() || p == nullptr) return false;
  m_mfvect[nStripNo]->t = *p;
  return true;
}

bool GroundBuilder::SetRotation(unsigned int nStripNo, FANGLE* r) {
  if (nStripNo >= m_mfvect.size() || r == nullptr) return false;
  m_mfvect[nStripNo]->r = *r;
  return true;
}

bool GroundBuilder::SetScale(unsigned int nStripNo, POINT3D* s) {
  if (nStripNo >= m_mfvect.size() || s == nullptr) return false;
  m_mfvect[nStripNo]->s = *s;
  return true;
}
