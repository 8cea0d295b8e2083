/*
 * Keeps a tree of 2D sprites ordered by priority and turns each one into a small GS packet that
 * the main display list calls. EntryAllOnCamera walks the tree and puts enabled frames on the
 * cameras that accept them; FillDisplayList later rebuilds a frame's packet if needed and appends
 * the call. A rebuild goes through the scratch pad: DoUpdateDL opens the packet, adds two or four
 * vertices, closes it and copies it to the current page of the frame's own buffer. In the tree
 * only the first child holds the parent pointer, and every linking method has to keep that true.
 */
#include "surfaceframe.h"

#include <cmath>
#include <utility>

#include "camera.h"
#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "graphsetting.h"
#include "mathlib.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"
#include "surface.h"
#include "texture.h"
#include "textureimage.h"

namespace reg = platform::gs::reg;
namespace gs = platform::gs;

// Set by Reserve and null again after Release or after Destroy of the root itself.
SurfaceFrame* SurfaceFrame::s_lpRootSurfaceFrame = nullptr;

// ---- construction ----

SurfaceFrame::SurfaceFrame(Camera* lpCamera, PRIORITY priority, unsigned int nDLSize)
    : Frame(lpCamera),
      m_center(0.0f, 0.0f),
      u0(0.0f),
      v0(0.0f),
      u1(0.0f),
      v1(0.0f),
      m_priority(priority),
      m_lpParent(nullptr),
      m_lpChild(nullptr),
      m_lpPrevSibling(nullptr),
      m_lpNextSibling(nullptr),
      m_lpSurface(nullptr),
      m_nStatus(0),
      m_nAlphaMode(ALPHA_MUL),
      m_color(128, 128, 128, 128),
      m_nLOD_K(0),
      m_bEnableUpdateDL(1),
      m_bUpdateDLRequest(0),
      m_lpDLBuffer(nullptr),
      m_bDLBuffer(0) {
  // Unit scale draws one texel per unit of the 640 x 448 layout. A size of 0 leaves the frame
  // without pages, and FillDisplayList then draws nothing.
  s.x = 1.0f;
  s.y = 1.0f;
  if (nDLSize != 0) CreateDLBuffer(nDLSize);
}

// The surface is not given back here; its reference count stays as it is.
SurfaceFrame::~SurfaceFrame() {
  // A list already sent may still call the pages.
  while (gs::SyncPath(0, 0) != 0) {
  }
  DestroyDLBuffer();
}

SurfaceFrame* SurfaceFrame::Alloc(Camera* lpCamera, PRIORITY priority) {
  return new SurfaceFrame(lpCamera, priority, kDLSize);
}

void SurfaceFrame::Attach(SurfaceFrame* lpFrame, SurfaceFrame* lpParent, PRIPOS priPos) {
  if (lpParent == nullptr) lpParent = s_lpRootSurfaceFrame;
  // Without a root (outside a stage) the frame stays on its own: it is
  // never entered on a camera, and Destroy still releases it.
  if (lpParent != nullptr && lpFrame != nullptr) lpParent->SetPriorityChild(lpFrame, priPos);
}

SurfaceFrame* SurfaceFrame::Create(Camera* lpCamera, SurfaceFrame* lpParent, PRIORITY priority,
                                   PRIPOS priPos) {
  SurfaceFrame* frame = Alloc(lpCamera, priority);
  Attach(frame, lpParent, priPos);
  return frame;
}

bool SurfaceFrame::Destroy(SurfaceFrame* lpFrame) {
  if (lpFrame == nullptr) return false;
  // Unlinking first clears the sibling pointers, so the sibling loop in Free sees only this frame
  // and its descendants. All of those are deleted, and pointers to them become invalid.
  lpFrame->Dangle();
  if (lpFrame == s_lpRootSurfaceFrame) s_lpRootSurfaceFrame = nullptr;
  Free(lpFrame);
  return true;
}

void SurfaceFrame::Free(SurfaceFrame* lpFrame) {
  // Siblings in a loop, children by recursion: a long row of siblings costs
  // no stack.
  while (lpFrame != nullptr) {
    // Read before the delete, since the link lives in the frame being freed.
    SurfaceFrame* next = lpFrame->m_lpNextSibling;
    if (lpFrame->m_lpChild != nullptr) Free(lpFrame->m_lpChild);
    lpFrame->m_lpChild = nullptr;
    delete lpFrame;
    lpFrame = next;
  }
}

bool SurfaceFrame::Reserve(int nNum) {
  (void)nNum;
  s_lpRootSurfaceFrame = Alloc(Camera::m_lpRootCamera, PRI_NORMAL);
  return true;
}

bool SurfaceFrame::Release() {
  delete s_lpRootSurfaceFrame;
  s_lpRootSurfaceFrame = nullptr;
  return true;
}

// ---- the tree ----

void SurfaceFrame::SetPriorityChild(SurfaceFrame* lpChild, PRIPOS priPos) {
  // Siblings run from high to low priority. Among equals PP_HEAD goes in front and other positions
  // go behind: a new 20 in the row 30, 20, 10 lands before the old 20 with PP_HEAD and before the
  // 10 otherwise. The child must not be linked elsewhere, because its old links are overwritten
  // without telling its neighbours; Dangle it first.
  if (lpChild == nullptr || lpChild == this) return;
  if (m_lpChild == nullptr) {
    m_lpChild = lpChild;
    lpChild->m_lpParent = this;
    lpChild->m_lpPrevSibling = nullptr;
    lpChild->m_lpNextSibling = nullptr;
    return;
  }
  const auto pri = static_cast<uint16_t>(lpChild->m_priority);
  SurfaceFrame* at = m_lpChild;
  SurfaceFrame* last = nullptr;
  while (at != nullptr) {
    const auto here = static_cast<uint16_t>(at->m_priority);
    const bool pass = priPos == PP_HEAD ? here > pri : here >= pri;
    if (!pass) break;
    last = at;
    at = at->m_lpNextSibling;
  }
  // Every sibling was passed, so last is set: the list had at least one child.
  if (at == nullptr) {
    last->m_lpNextSibling = lpChild;
    lpChild->m_lpPrevSibling = last;
    lpChild->m_lpNextSibling = nullptr;
    lpChild->m_lpParent = nullptr;
    return;
  }
  lpChild->m_lpPrevSibling = at->m_lpPrevSibling;
  lpChild->m_lpNextSibling = at;
  if (at->m_lpPrevSibling != nullptr) at->m_lpPrevSibling->m_lpNextSibling = lpChild;
  at->m_lpPrevSibling = lpChild;
  // A new first child takes over the parent pointer from the old one.
  if (at == m_lpChild) {
    lpChild->m_lpParent = this;
    at->m_lpParent = nullptr;
    m_lpChild = lpChild;
  } else {
    lpChild->m_lpParent = nullptr;
  }
}

// Appends whatever the priority is, so the row may no longer be sorted for a later
// SetPriorityChild, which stops at the first sibling it cannot pass.
void SurfaceFrame::SetLastChild(SurfaceFrame* lpChild) {
  if (lpChild == nullptr || lpChild == this) return;
  if (m_lpChild == nullptr) {
    SetChild(lpChild);
    return;
  }
  SurfaceFrame* last = m_lpChild;
  while (last->m_lpNextSibling != nullptr) last = last->m_lpNextSibling;
  last->SetSibling(lpChild);
}

// Puts the child in front of the row, also without looking at priorities.
void SurfaceFrame::SetChild(SurfaceFrame* lpChild) {
  if (lpChild == nullptr || lpChild == this) return;
  lpChild->m_lpPrevSibling = nullptr;
  lpChild->m_lpNextSibling = m_lpChild;
  if (m_lpChild != nullptr) {
    m_lpChild->m_lpPrevSibling = lpChild;
    m_lpChild->m_lpParent = nullptr;
  }
  lpChild->m_lpParent = this;
  m_lpChild = lpChild;
}

// Inserts directly behind this frame. The newcomer is never first in its row, so its parent
// pointer is null.
void SurfaceFrame::SetSibling(SurfaceFrame* lpSibling) {
  if (lpSibling == nullptr || lpSibling == this) return;
  lpSibling->m_lpParent = nullptr;
  lpSibling->m_lpPrevSibling = this;
  lpSibling->m_lpNextSibling = m_lpNextSibling;
  if (m_lpNextSibling != nullptr) m_lpNextSibling->m_lpPrevSibling = lpSibling;
  m_lpNextSibling = lpSibling;
}

// Takes the frame out of its row but leaves its children attached, so a whole subtree can be
// moved.
void SurfaceFrame::Dangle() {
  if (m_lpPrevSibling != nullptr) m_lpPrevSibling->m_lpNextSibling = m_lpNextSibling;
  if (m_lpNextSibling != nullptr) m_lpNextSibling->m_lpPrevSibling = m_lpPrevSibling;
  if (m_lpParent != nullptr) {
    // The first child: its parent and its parent link pass to the next one.
    m_lpParent->m_lpChild = m_lpNextSibling;
    if (m_lpNextSibling != nullptr) m_lpNextSibling->m_lpParent = m_lpParent;
  }
  m_lpParent = nullptr;
  m_lpPrevSibling = nullptr;
  m_lpNextSibling = nullptr;
}

// Walks back to the first sibling, the one that knows the parent; the cost grows with the position
// in the row. Null for the root and for an unlinked frame.
SurfaceFrame* SurfaceFrame::GetParent() const {
  const SurfaceFrame* first = this;
  while (first->m_lpPrevSibling != nullptr) first = first->m_lpPrevSibling;
  return first->m_lpParent;
}

// An equal priority returns false without moving the frame, even when priPos asks for the other
// end of its equals. An unlinked frame only stores the new value.
bool SurfaceFrame::ChangePriority(PRIORITY priority, PRIPOS priPos) {
  if (priority == m_priority) return false;
  m_priority = priority;
  SurfaceFrame* parent = GetParent();
  if (parent != nullptr) {
    Dangle();
    parent->SetPriorityChild(this, priPos);
  }
  return true;
}

bool SurfaceFrame::EntryAllOnCamera(orvane::array<Camera*, 256>* cameras) {
  if (cameras == nullptr || s_lpRootSurfaceFrame == nullptr ||
      s_lpRootSurfaceFrame->m_lpChild == nullptr) {
    return false;
  }
  // Starting at the first child keeps the root itself off every camera.
  s_lpRootSurfaceFrame->m_lpChild->DoEntryAllOnCamera(cameras);
  return true;
}

// A frame is entered before its children, and its whole subtree before its next sibling; this is
// the order in each camera's list.
void SurfaceFrame::DoEntryAllOnCamera(orvane::array<Camera*, 256>* cameras) {
  for (SurfaceFrame* f = this; f != nullptr; f = f->m_lpNextSibling) {
    if (f->IsEnabled()) {
      for (uint32_t i = 0; i < cameras->m_nNumElement && i < 256; ++i) {
        Camera* camera = (*cameras)[i];
        // A full list refuses the frame: it is left out for this picture.
        if (camera != nullptr && f->QueryCamera(camera)) camera->m_sfVector.push_back(f);
      }
    }
    // A disabled frame hides only itself.
    if (f->m_lpChild != nullptr) f->m_lpChild->DoEntryAllOnCamera(cameras);
  }
}

void SurfaceFrame::SetCamera(Camera* lpCamera) {
  Frame::SetCamera(lpCamera);
  if (m_lpChild != nullptr) m_lpChild->DoSetCamera(lpCamera);
}

void SurfaceFrame::DoSetCamera(Camera* lpCamera) {
  for (SurfaceFrame* f = this; f != nullptr; f = f->m_lpNextSibling) {
    // The qualified call changes this one frame. SurfaceFrame::SetCamera would walk the subtree as
    // well, and the next line would then walk it again.
    f->Frame::SetCamera(lpCamera);
    if (f->m_lpChild != nullptr) f->m_lpChild->DoSetCamera(lpCamera);
  }
}

// ---- surface and pages ----

Surface* SurfaceFrame::SetSurface(Surface* lpSurface) {
  // Neither this nor ResetSurface touches the reference count; the old surface is returned so that
  // the caller can give it back.
  Surface* old = m_lpSurface;
  m_lpSurface = lpSurface;
  return old;
}

Surface* SurfaceFrame::ResetSurface() {
  Surface* old = m_lpSurface;
  m_lpSurface = nullptr;
  return old;
}

Surface* SurfaceFrame::GetSurface() { return m_lpSurface; }

void SurfaceFrame::Update() {}

void SurfaceFrame::CreateDLBuffer(unsigned int nSize) {
  DestroyDLBuffer();
  m_lpDLBuffer = DLBuffer::Create(nSize, 2);
  m_bDLBuffer = 1;
}

void SurfaceFrame::DestroyDLBuffer() {
  // The flag marks a buffer made by CreateDLBuffer, and clearing it makes a second call harmless.
  if (m_bDLBuffer != 0) DLBuffer::Destroy(m_lpDLBuffer);
  m_lpDLBuffer = nullptr;
  m_bDLBuffer = 0;
}

void SurfaceFrame::FlipDLPage() {
  if (m_lpDLBuffer != nullptr) m_lpDLBuffer->NextPage();
}

unsigned int* SurfaceFrame::GetDLBuffer() const {
  return m_lpDLBuffer != nullptr ? m_lpDLBuffer->GetCurrentBuffer() : nullptr;
}

TextureImage* SurfaceFrame::GetSurfaceImage() const {
  if (m_lpSurface == nullptr || m_lpSurface->m_lpTexture == nullptr) return nullptr;
  return m_lpSurface->m_lpTexture->GetTexTextureImage(0);
}

// ---- drawing ----

void SurfaceFrame::FillDisplayList() {
  // Without a surface, or a texture image to size the sprite from, there is
  // nothing to draw.
  if (GetSurfaceImage() == nullptr || m_lpDLBuffer == nullptr) return;
  if ((m_nStatus & kNoTexture) == 0) m_lpSurface->m_lpTexture->FillDisplayList(nullptr);
  // With updates enabled the packet is rebuilt for every draw. Otherwise the current page is
  // called again until a request asks for one rebuild. Flipping comes first, so the new packet
  // does not overwrite the page that was called last.
  if (m_bEnableUpdateDL != 0) {
    FlipDLPage();
    DoUpdateDL();
  } else if (m_bUpdateDLRequest != 0) {
    m_bUpdateDLRequest = 0;
    FlipDLPage();
    DoUpdateDL();
  }
  GetDL()->AppendCall(GetDLBuffer());
  Frame::FillDisplayList();
}

bool SurfaceFrame::IsUnrotated(float theta) { return std::fabs(theta) < 0.0001f; }

// Turns radians into one of 1024 table steps, rounding toward zero: -1.0 becomes 5.28319 and gives
// 861. One added turn is enough, because the mask wraps what is still negative: -7.0 gives -116
// and then 908.
uint32_t SurfaceFrame::RotationIndex(float theta) {
  if (theta < 0.0f) theta += 6.28319f;
  const float index = 1024.0f * theta / 6.28319f;
  // Only the low ten bits count; an angle too large to convert (or NaN)
  // has no meaningful index and gives 0.
  if (!(std::fabs(index) < 9.0e15f)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(index)) & 0x3FF;
}

// Sixteenths of a texel, so 10.5 gives 168. The negated test also sends NaN to 0.
uint32_t SurfaceFrame::TexelCoord(float texels) {
  const float v = texels * 16.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 0xFFFF;
  return static_cast<uint32_t>(v);
}

uint32_t SurfaceFrame::ScreenCoord(float pixels) { return FixedCoord(pixels * 16.0f); }

uint32_t SurfaceFrame::FixedCoord(float v) {
  // Off-screen corners clamp to the coordinate range instead of wrapping.
  uint32_t c = 0;
  if (v >= 65535.0f) {
    c = 0xFFFF;
  } else if (v > 0.0f) {
    c = static_cast<uint32_t>(v);
  }
  // Moves the point back by half a pixel, 8 sixteenths: 2048 pixels arrive as 32768 and leave as
  // 32760.
  return (c - 8) & 0xFFFF;
}

uint32_t SurfaceFrame::DepthValue(float z) {
  if (!(z > 0.0f)) return 0;
  // The float constant rounds to 2^32, so every value that reaches the cast fits in 32 bits.
  if (z >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(z);
}

SurfaceFrame::TexelRect SurfaceFrame::MakeTexelRect(float fu0, float fv0, float fu1, float fv1,
                                                    uint32_t status, const TextureImage* image) {
  auto zero = [](float f) { return std::fabs(f) < 0.0001f; };
  // Four zeros stand for the whole image. The coordinates name the first and last texel, hence the
  // - 1: a 64 x 32 image gives u1 63 and w 64, and u1 ends as 63 * 16 + 16 = 1024.
  if (zero(fu0) && zero(fv0) && zero(fu1) && zero(fv1) && image != nullptr) {
    const GSMIPINFO& level = image->GetGSHeapInfo().m_gsMipInfo[0];
    fu0 = 0.0f;
    fv0 = 0.0f;
    fu1 = static_cast<float>(level.m_nWidth) - 1.0f;
    fv1 = static_cast<float>(level.m_nHeight) - 1.0f;
  }
  TexelRect r;
  r.w = 1.0f + std::fabs(fu1 - fu0);
  r.h = 1.0f + std::fabs(fv1 - fv0);
  r.u0 = TexelCoord(fu0);
  r.v0 = TexelCoord(fv0);
  r.u1 = TexelCoord(fu1);
  r.v1 = TexelCoord(fv1);
  if ((status & kMirrorU) != 0) std::swap(r.u0, r.u1);
  if ((status & kMirrorV) != 0) {
    std::swap(r.v0, r.v1);
    // Mirrored rows are moved by half a texel; the guard keeps the unsigned value from wrapping
    // below 0.
    if (r.v0 >= 8) r.v0 -= 8;
    if (r.v1 >= 8) r.v1 -= 8;
  }
  // The far edge of the last texel: + 16 on the larger coordinate.
  if (r.u0 >= r.u1) {
    r.u0 += 16;
  } else {
    r.u1 += 16;
  }
  if (r.v0 >= r.v1) {
    r.v0 += 16;
  } else {
    r.v1 += 16;
  }
  return r;
}

// Keeps the depth buffer's address and format from the draw environment and sets only the write
// mask: without kDepthTest the sprite leaves the depth buffer unchanged.
uint64_t SurfaceFrame::ZbufValue(uint32_t status) {
  const uint64_t zbuf = GraphSetting::GetDB()->draw0.zbuf1;
  return reg::Zbuf(gs::field::zbuf::ZBP.Get(zbuf), gs::field::zbuf::PSM.Get(zbuf),
                   (status & kDepthTest) != 0 ? 0 : 1);
}

uint64_t SurfaceFrame::TestValue(uint32_t status) {
  uint64_t test = (status & kDepthTest) != 0 ? 0x5000E : 0x3000E;
  if ((status & kAlphaTest) != 0) test |= 1;
  return test;
}

// The GS blends as (A - B) * C + D, with D always the destination here. ALPHA_MUL mixes source and
// destination, ALPHA_ADD adds the source and ALPHA_SUB subtracts it. C is the fixed value unless a
// flag picks an alpha, and kDestAlpha wins over kSourceAlpha. A fix of 128 counts as 1.0.
uint64_t SurfaceFrame::AlphaValue(ALPHA mode, uint32_t status, uint32_t fix) {
  uint64_t a = 0, b = 1;
  if (mode == ALPHA_ADD) {
    b = 2;
  } else if (mode == ALPHA_SUB) {
    a = 2;
    b = 0;
  }
  uint64_t c = 2;
  if ((status & kDestAlpha) != 0) {
    c = 1;
  } else if ((status & kSourceAlpha) != 0) {
    c = 0;
  }
  return reg::Alpha(a, b, c, 1, fix);
}

void SurfaceFrame::AddSpriteVertices(DLPtr& p, const SpritePlacement& at, const TexelRect& rect,
                                     uint64_t rgbaq, uint32_t depth, bool strip) {
  const int width = systemMetrics.m_nMetrics[SystemMetrics::kWidth];
  const int height = systemMetrics.m_nMetrics[SystemMetrics::kHeight];
  const float xScale = static_cast<float>(width) / 640.0f;
  const float yScale = static_cast<float>(height) / 448.0f;
  // The picture is centred on 2048 in GS coordinates, so at width 640 x 0 becomes 1728.
  const auto xBase = static_cast<float>(2048 - width / 2);
  const auto yBase = static_cast<float>(2048 - height / 2);
  float c = 1.0f, s = 0.0f;
  if (strip) {
    const uint32_t index = RotationIndex(at.theta);
    c = LutCos(index);
    s = LutSin(index);
  }
  // Corners are measured from the sprite's centre point, so scaling and rotation leave that point
  // at (tx, ty).
  const float left = -at.cx, right = rect.w - at.cx;
  const float top = -at.cy, bottom = rect.h - at.cy;
  // Each vertex is three 64-bit values, matching the register count of 3 in the tag that
  // BeginSpritePacket opens; the two have to change together.
  auto vertex = [&](float ox, float oy, uint32_t u, uint32_t v) {
    const float x = xBase + xScale * (at.tx + at.sx * ox * c - at.sy * oy * s);
    const float y = yBase + yScale * (at.ty + at.sx * ox * s + at.sy * oy * c);
    p.Add64(rgbaq);
    p.Add64(reg::Uv(u, v));
    p.Add64(reg::Xyz(ScreenCoord(x), ScreenCoord(y), depth));
  };
  if (!strip) {
    vertex(left, top, rect.u0, rect.v0);
    vertex(right, bottom, rect.u1, rect.v1);
    return;
  }
  // Top pair, then bottom pair: the strip's two triangles share the diagonal from top right to
  // bottom left.
  vertex(left, top, rect.u0, rect.v0);
  vertex(right, top, rect.u1, rect.v0);
  vertex(left, bottom, rect.u0, rect.v1);
  vertex(right, bottom, rect.u1, rect.v1);
}

void SurfaceFrame::BeginSpritePacket(DLPtr& p, TextureImage* image, uint64_t prim) {
  const uint32_t mipLevel = (m_nStatus & kMipmap) != 0 ? image->GetMaxMipLevel() : 0;
  if ((m_nStatus & kMipmap) != 0 && m_lpSurface->m_lpTexture->m_bMultiTexture == 0) {
    // The mip data is written where the packet would start, so this has to happen before the
    // direct packet is opened.
    p.Set(image->FillMipTbpDL(p.Get(), 0));
  }
  p.OpenDirectGsPacket();
  if ((m_nStatus & kNoState) == 0) {
    p.AddAD(gs::ZBUF_1, ZbufValue(m_nStatus));
    p.AddAD(gs::TEST_1, TestValue(m_nStatus));
    p.AddAD(gs::ALPHA_1, AlphaValue(m_nAlphaMode, m_nStatus, m_color.a));
    // The level count sits at bit 2 and m_nLOD_K at bit 32, which is why both are widened before
    // the shift. Three levels without kBilinear give 0xCD in the low word.
    p.AddAD(gs::TEX1_1, ((m_nStatus & kBilinear) != 0 ? 0x161u : 0xC1u) |
                            (uint64_t{mipLevel} << 2) | (uint64_t{m_nLOD_K} << 32));
    p.AddAD(gs::CLAMP_1, 0);
    p.AddAD(gs::PABE, 0);
    p.AddAD(gs::COLCLAMP, 1);
  }
  p.AddAD(gs::PRIM, prim);
  p.CloseGifTag(false);
  // Left open for the vertices; EndSpritePacket closes it.
  p.OpenGifTag(3, reg::kReglist, 0, 0, kVertexRegs);
}

void SurfaceFrame::EndSpritePacket(DLPtr& p) {
  p.CloseDirectGsPacket();
  // The page is entered by a call from the main list, and this tag leads back there.
  p.OpenDmaTag(reg::kRet);
  ScratchPad* spr = GetSPR();
  spr->SetCurrentPtr(p.Get());
  spr->CopyTo(GetDLBuffer(), m_lpDLBuffer->GetWordSize() * 4);
}

void SurfaceFrame::DoUpdateDL() {
  TextureImage* image = GetSurfaceImage();
  if (image == nullptr || GetDLBuffer() == nullptr) return;
  const TexelRect rect = MakeTexelRect(u0, v0, u1, v1, m_nStatus, image);
  // This one flag picks both the primitive and the vertex count, two for a sprite and four for a
  // strip, so the two cannot disagree.
  const bool strip = !IsUnrotated(r.z);
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  BeginSpritePacket(p, image, strip ? kPrimStrip : kPrimSprite);
  const uint64_t rgbaq = reg::Rgbaq(m_color.r, m_color.g, m_color.b, m_color.a, 0);
  const SpritePlacement at{t.x, t.y, s.x, s.y, m_center.x, m_center.y, r.z};
  AddSpriteVertices(p, at, rect, rgbaq, DepthValue(t.z), strip);
  EndSpritePacket(p);
}
