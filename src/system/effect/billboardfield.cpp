/*
 * Turns a pool of quad slots into a page of GS triangle strips. The setters only change a slot
 * and, where its shape is concerned, mark its local grid stale. Update then rebuilds the stale
 * grids, turns every enabled quad by one shared camera matrix, adds the slot's position and writes
 * the strips to the mesh's write page. Nothing set on a slot shows until the next Update.
 */
#include "system/effect/billboardfield.h"

#include <cmath>
#include <cstring>

#include "platform/gs/vuprograms/meshdata.h"
#include "system/camera.h"
#include "system/dynamicmeshframe.h"
#include "system/material.h"
#include "system/mesh.h"

namespace md = platform::gs::meshdata;

namespace {

// Writes one quadword and moves the caller's pointer past it, so successive calls lay the packet
// out in order.
void Qw(unsigned int*& p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
  p += 4;
}

// The floats are copied as raw bits, since the page is an array of integers.
void QwF(unsigned int*& p, float a, float b, float c, float d) {
  const float f[4] = {a, b, c, d};
  std::memcpy(p, f, 16);
  p += 4;
}

}  // namespace

// Counts words, four to a quadword. A 1 x 1 quad needs 48 words of vertices and 16 for its tags,
// unpack and MSCNT; the formula gives 108 for one such slot, which also leaves room for the
// closing RET.
unsigned int BillBoardField::Capacity(unsigned int n, unsigned short divX, unsigned short divY) {
  // The field's formula, plus each strip's MSCNT quadword.
  return n * (24u * divX * (divY + 1u) + 12u * divX + 4u) + 40u + 4u * n * divX;
}

BillBoardField* BillBoardField::Create(unsigned int n, Camera* cam, Material* mat, MeshFrame* parent,
                                       unsigned short divX, unsigned short divY, bool clip) {
  // At divY 41 a strip has 84 vertices and an image of 253 quadwords; 42 would make 259, more than
  // the 8-bit count of an UNPACK can hold.
  if (n == 0 || divX == 0 || divY == 0 || divY > kMaxDivY) return nullptr;
  return new BillBoardField(n, cam, mat, parent, divX, divY, clip);
}

BillBoardField::BillBoardField(unsigned int n, Camera* cam, Material* mat, MeshFrame* parent,
                               unsigned short divX, unsigned short divY, bool clip)
    : m_nNumObject(n), m_pCamera(cam), m_nDivNumX(divX), m_nDivNumY(divY), m_bEnableClip(clip ? 1 : 0) {
  m_nCapacity = Capacity(n, divX, divY);
  m_pDMF = DynamicMeshFrame::Create(cam, m_nCapacity, clip ? 14u : 6u, mat, parent, MeshFrame::PRI_NORMAL,
                                    MeshFrame::PP_TAIL);
  if (m_pDMF != nullptr) m_pDMF->m_bWorldCull = 0;
  const unsigned int grid = (divX + 1u) * (divY + 1u);
  m_pOt = new OBJECT_t[n];
  // One block holds the local grids of all slots, and each slot points at its own slice. It is raw
  // storage, so it must go back through the matching operator delete[].
  m_pVertexPos = static_cast<float (*)[4]>(HeapObject::operator new[](sizeof(float[4]) * grid * n));
  // Room for a single grid: Update reuses it for each quad in turn.
  m_pFv = static_cast<float (*)[4]>(HeapObject::operator new[](sizeof(float[4]) * grid));
  for (unsigned int i = 0; i < n; ++i) m_pOt[i].m_pVertexPos = m_pVertexPos + i * grid;
}

BillBoardField::~BillBoardField() {
  if (m_RootFlag == 1) return;
  HeapObject::operator delete[](m_pFv);
  // The slots point into this block without owning their slices, so it is released once, here.
  HeapObject::operator delete[](m_pVertexPos);
  delete[] m_pOt;
  if (m_pDMF != nullptr) MeshFrame::Destroy(m_pDMF);
}

void BillBoardField::Enable(bool bEnable) {
  if (m_pDMF != nullptr) m_pDMF->Enable(bEnable);
}

int BillBoardField::CreateObject() {
  // Every slot below m_nTaken is in use (a slot is never given back), so
  // the search for the first free one starts there: filling a field one
  // slot at a time no longer reads every slot taken before.
  for (unsigned int i = m_nTaken; i < m_nNumObject; ++i) {
    OBJECT_t& o = m_pOt[i];
    if (o.m_bUse != 0) continue;
    m_nTaken = i + 1;
    o.m_bUse = 1;
    o.m_bEnable = 1;
    o.m_bUpdateVertexPos = 1;
    o.m_pos = POINT3D(0, 0, 0, 1);
    o.m_size = POINT2D(1, 1);
    // 128 is the neutral level: Update multiplies the slot's colour by the material's and divides
    // by 128, so the material's colour comes through unchanged.
    o.m_r = o.m_g = o.m_b = o.m_nAlpha = 128;
    o.m_fRotZ = 0.0f;
    // All four at zero make Update map the whole texture onto the quad.
    o.m_u0 = o.m_v0 = o.m_u1 = o.m_v1 = 0.0f;
    o.m_s0 = o.m_t0 = o.m_s1 = o.m_t1 = 0.0f;
    o.m_nStatus = 0;
    return static_cast<int>(i);
  }
  return -1;
}

void BillBoardField::CreateObjectAll() {
  // When some slots are already taken, the surplus calls return -1 and change nothing.
  for (unsigned int i = 0; i < m_nNumObject; ++i) CreateObject();
}

BillBoardField::OBJECT_t* BillBoardField::GetOt(int i) {
  // The sign is tested before the cast, which would turn a negative index into a huge one. A slot
  // not yet taken is also answered with null, and the per-slot methods rely on that for their
  // false results.
  if (i < 0 || static_cast<unsigned int>(i) >= m_nNumObject) return nullptr;
  return m_pOt[i].m_bUse != 0 ? &m_pOt[i] : nullptr;
}

bool BillBoardField::SetAlpha(int i, unsigned char a) {
  OBJECT_t* o = GetOt(i);
  if (o == nullptr) return false;
  o->m_nAlpha = a;
  return true;
}

bool BillBoardField::SetColor(int i, unsigned char r, unsigned char g, unsigned char b) {
  OBJECT_t* o = GetOt(i);
  if (o == nullptr) return false;
  o->m_r = r;
  o->m_g = g;
  o->m_b = b;
  return true;
}

bool BillBoardField::Enable(int i, bool bEnable) {
  OBJECT_t* o = GetOt(i);
  if (o == nullptr) return false;
  o->m_bEnable = bEnable ? 1 : 0;
  return true;
}

bool BillBoardField::SetPosition(int i, POINT3D* p) {
  OBJECT_t* o = GetOt(i);
  if (o == nullptr || p == nullptr) return false;
  o->m_pos = *p;
  o->m_bUpdateVertexPos = 1;
  return true;
}

bool BillBoardField::SetSize(int i, POINT2D* size) {
  OBJECT_t* o = GetOt(i);
  if (o == nullptr || size == nullptr) return false;
  o->m_size = *size;
  // Puts the pivot back in the middle, so an off-centre m_center has to be set after the size,
  // followed by UpdateVertexPos.
  o->m_center = POINT2D(size->x * 0.5f, size->y * 0.5f);
  o->m_bUpdateVertexPos = 1;
  return true;
}

// Needed after writing m_size, m_center or m_fRotZ directly through GetOt; otherwise Update goes
// on using the old grid.
bool BillBoardField::UpdateVertexPos(int i) {
  OBJECT_t* o = GetOt(i);
  if (o == nullptr) return false;
  o->m_bUpdateVertexPos = 1;
  return true;
}

// A missing slot reads as size 0, which a real slot may have too; IsExist tells them apart.
POINT2D BillBoardField::GetSize(int i) {
  OBJECT_t* o = GetOt(i);
  return o != nullptr ? o->m_size : POINT2D(0, 0);
}

POINT3D BillBoardField::GetPosition(int i) {
  OBJECT_t* o = GetOt(i);
  return o != nullptr ? o->m_pos : POINT3D(0, 0, 0);
}

void BillBoardField::EnableAll(bool bEnable) {
  for (unsigned int i = 0; i < m_nNumObject; ++i) {
    // Changes the flags of the slots in use, not the enable state of the mesh frame that draws
    // them.
    if (m_pOt[i].m_bUse != 0) Enable(static_cast<int>(i), bEnable);
  }
}

// Builds the rotation from the camera's viewing direction d: row 0 is horizontal, row 1 points up
// and row 2 points back towards the camera. For d = (0, 0, -1) the rows are (1, 0, 0), (0, 1, 0)
// and (0, 0, 1). The position is not part of it; Update adds that per quad.
void BillBoardField::CreateBillBoardMatrix(Matrix* m) const {
  m->InitMatrix();
  if (m_pCamera == nullptr) return;
  float d[3];
  if (m_pCamera->m_ct == Camera::CT_LOOKAT) {
    d[0] = m_pCamera->m_look.x - m_pCamera->t.x;
    d[1] = m_pCamera->m_look.y - m_pCamera->t.y;
    d[2] = m_pCamera->m_look.z - m_pCamera->t.z;
  } else {
    d[0] = std::sin(m_pCamera->r.y);
    d[1] = std::sin(m_pCamera->r.x);
    d[2] = std::cos(m_pCamera->r.y);
  }
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Written as a negation so that a NaN length is caught along with zero; the matrix then stays as
  // InitMatrix left it.
  if (!(len > 0.0f)) return;
  for (float& c : d) c /= len;
  const float h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  // Looking straight up or down leaves no horizontal part to divide by.
  if (std::fabs(h) < 0.0001f) return;
  const float rows[3][3] = {{-d[2] / h, 0.0f, d[0] / h},
                            {-d[0] * d[1] / h, h, -d[1] * d[2] / h},
                            {-d[0], -d[1], -d[2]}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m->m_element[i][j] = rows[i][j];
  }
}

// Lays the vertices out row by row from the top left, the order Update indexes with row * cols +
// col. The pivot m_center is the local origin and is measured from the lower left corner. With
// width 2, centre 1 and two columns, x runs -1, 0, 1. Rotation turns the grid about the pivot by
// minus m_fRotZ.
void BillBoardField::BuildLocalGrid(OBJECT_t* ot) const {
  const float w = ot->m_size.x, h = ot->m_size.y, cx = ot->m_center.x, cy = ot->m_center.y;
  const bool rotate = std::fabs(ot->m_fRotZ) >= 0.0001f;
  const float a = -ot->m_fRotZ;
  const float ca = rotate ? std::cos(a) : 1.0f, sa = rotate ? std::sin(a) : 0.0f;
  unsigned int k = 0;
  for (unsigned int r = 0; r <= m_nDivNumY; ++r) {
    for (unsigned int c = 0; c <= m_nDivNumX; ++c, ++k) {
      const float x = -cx + static_cast<float>(c) * w / m_nDivNumX;
      const float y = (h - cy) - static_cast<float>(r) * h / m_nDivNumY;
      ot->m_pVertexPos[k][0] = rotate ? x * ca - y * sa : x;
      ot->m_pVertexPos[k][1] = rotate ? x * sa + y * ca : y;
      ot->m_pVertexPos[k][2] = 0.0f;
      ot->m_pVertexPos[k][3] = 1.0f;
    }
  }
  ot->m_bUpdateVertexPos = 0;
}

void BillBoardField::Update(bool /*bFlag*/) {
  if (m_pDMF == nullptr || m_pDMF->GetDynamicMesh() == nullptr) return;
  DynamicMesh* mesh = m_pDMF->GetDynamicMesh();
  const Material* mat = mesh->GetMaterial();
  const unsigned int mr = mat != nullptr ? mat->m_color.r : 128;
  const unsigned int mg = mat != nullptr ? mat->m_color.g : 128;
  const unsigned int mb = mat != nullptr ? mat->m_color.b : 128;
  Matrix bb;
  CreateBillBoardMatrix(&bb);
  unsigned int* const page = mesh->GetWritePage();
  unsigned int* p = page;
  const unsigned int cols = m_nDivNumX + 1u;
  const unsigned int count = 2u * (m_nDivNumY + 1u);
  // One GIF tag and three quadwords per vertex: a divY of 1 gives 4 vertices and 13 quadwords.
  const uint32_t image = 1 + count * 3;
  const uint32_t prim = md::kPrimTriStrip | md::kPrimIip | md::kPrimTme | md::kPrimAbe;
  for (unsigned int i = 0; i < m_nNumObject; ++i) {
    OBJECT_t& o = m_pOt[i];
    if (o.m_bUse == 0 || o.m_bEnable == 0) continue;
    if (o.m_bUpdateVertexPos != 0) BuildLocalGrid(&o);
    const unsigned int grid = cols * (m_nDivNumY + 1u);
    for (unsigned int k = 0; k < grid; ++k) {
      float v[4] = {o.m_pVertexPos[k][0], o.m_pVertexPos[k][1], 0.0f, 1.0f};
      bb.MulMatrixVect(v);
      m_pFv[k][0] = v[0] + o.m_pos.x;
      m_pFv[k][1] = v[1] + o.m_pos.y;
      m_pFv[k][2] = v[2] + o.m_pos.z;
      m_pFv[k][3] = 1.0f;
    }
    // Explicit texture coordinates count only when at least one of m_u0 to m_v1 is set; the values
    // then come from m_s0 to m_t1.
    const bool whole = std::fabs(o.m_u0) < 0.0001f && std::fabs(o.m_v0) < 0.0001f &&
                       std::fabs(o.m_u1) < 0.0001f && std::fabs(o.m_v1) < 0.0001f;
    float s0 = whole ? 0.0f : o.m_s0, t0 = whole ? 0.0f : o.m_t0;
    float s1 = whole ? 1.0f : o.m_s1, t1 = whole ? 1.0f : o.m_t1;
    // Status bit 0 mirrors the picture left to right, bit 1 top to bottom.
    if ((o.m_nStatus & 1) != 0) std::swap(s0, s1);
    if ((o.m_nStatus & 2) != 0) std::swap(t0, t1);
    const uint32_t r = o.m_r * mr / 128u, g = o.m_g * mg / 128u, b = o.m_b * mb / 128u;
    for (unsigned int c = 0; c < m_nDivNumX; ++c) {
      // Room for the strip and the closing RET.
      const auto used = static_cast<unsigned int>(p - page);
      // Stops before a strip that would not leave four words for the RET, so the page stays
      // properly terminated even when it is full.
      if (used + 16u + 12u * count + 4u > m_nCapacity) break;
      // The CNT tag's count covers what follows it: the unpack quadword, the image and the MSCNT
      // quadword, hence image + 2.
      Qw(p, 0x10000000u | (image + 2), 0, md::kVifNop, md::kVifNop);
      Qw(p, md::kVifStcycl44, md::kVifNop, md::kVifNop, md::BatchUnpack(image));
      const md::GifTag tag = md::MakeGifTag(count, true, prim, 3, md::kRegsTextured);
      Qw(p, static_cast<uint32_t>(tag.lo), static_cast<uint32_t>(tag.lo >> 32), static_cast<uint32_t>(tag.hi),
         static_cast<uint32_t>(tag.hi >> 32));
      for (unsigned int row = 0; row <= m_nDivNumY; ++row) {
        // Left then right on each row gives the zigzag a triangle strip needs.
        for (unsigned int side = 0; side < 2; ++side) {
          const unsigned int col = c + side;
          const float* fv = m_pFv[row * cols + col];
          QwF(p, s0 + static_cast<float>(col) * (s1 - s0) / m_nDivNumX,
              t0 + static_cast<float>(row) * (t1 - t0) / m_nDivNumY, 0.0f, 0.0f);
          Qw(p, r, g, b, o.m_nAlpha);
          QwF(p, fv[0], fv[1], fv[2], 1.0f);
        }
      }
      Qw(p, md::kVifNop, md::kVifNop, md::kVifNop, md::kVifMscnt);
    }
  }
  // Written even when no quad was drawn, so an empty field still leaves a valid page of 4 words.
  Qw(p, 0x60000000u, 0, 0, 0);  // RET
  m_nLastWords = static_cast<unsigned int>(p - page);
  // Comes last, because the page has to be complete before it stops being the write page.
  m_pDMF->Flip();
}
