/*
 * Draws a fixed number of sprites from one frame with a single display list page. CreateObject
 * claims a slot and resets it, the setters change slots that are in use, and DoUpdateDL turns the
 * used and enabled ones into a chain, in slot order. The chain is staged in scratchpad and copied
 * out in pieces, because the page can be larger than the scratchpad's.
 */
#include "multisurfaceframe.h"

#include <optional>

#include "dlbuffer.h"
#include "dlptr.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"
#include "textureimage.h"

namespace reg = platform::gs::reg;
namespace gs = platform::gs;

namespace {

// Budgets 80 words, or 20 quadwords, per sprite and 40 words for the common state and the closing
// tag: 10 sprites take 840. It runs while the base is being initialized, so too large a count
// stops before the page or the table is allocated.
unsigned int PageWords(unsigned int n) {
  if (n > MultiSurfaceFrame::kMaxObject) {
    platform::Fatal("multi-sprite frame of %u sprites: at most %u", n,
                    MultiSurfaceFrame::kMaxObject);
  }
  return 80 * n + 40;
}

}  // namespace

MultiSurfaceFrame* MultiSurfaceFrame::Create(unsigned int nNumObject, Camera* lpCamera,
                                             SurfaceFrame* lpParent, PRIORITY priority,
                                             PRIPOS priPos) {
  auto* frame = new MultiSurfaceFrame(nNumObject, lpCamera, priority);
  Attach(frame, lpParent, priPos);
  return frame;
}

MultiSurfaceFrame::MultiSurfaceFrame(unsigned int nNumObject, Camera* lpCamera, PRIORITY priority)
    : SurfaceFrame(lpCamera, priority, PageWords(nNumObject)),
      m_nNumObject(nNumObject),
      m_lpObjectInfo(new OBJECTINFO[nNumObject]) {}

MultiSurfaceFrame::~MultiSurfaceFrame() {
  // The hardware may still be reading this frame's page, so drawing has to finish before the
  // destruction goes on.
  while (gs::SyncPath(0, 0) != 0) {
  }
  delete[] m_lpObjectInfo;
  m_lpObjectInfo = nullptr;
}

// Checks the range alone, unlike GetObjectInfo, which also refuses slots that are not in use.
MultiSurfaceFrame::OBJECTINFO* MultiSurfaceFrame::Slot(int i) {
  if (i < 0 || static_cast<unsigned int>(i) >= m_nNumObject) return nullptr;
  return &m_lpObjectInfo[i];
}

// Takes the lowest free slot, or returns -1 and changes nothing when none is left. The index also
// fixes the drawing order, since DoUpdateDL walks upwards.
int MultiSurfaceFrame::CreateObject() {
  for (unsigned int i = 0; i < m_nNumObject; ++i) {
    OBJECTINFO& o = m_lpObjectInfo[i];
    if (o.m_bUse != 0) continue;
    o.m_bUse = 1;
    o.m_bEnable = 1;
    o.m_pos = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
    o.m_scale = POINT2D(1.0f, 1.0f);
    o.m_center = POINT2D(0.0f, 0.0f);
    // 128 is the neutral value: DoUpdateDL divides the product of frame alpha and sprite alpha by
    // 128.
    o.m_r = o.m_g = o.m_b = 128;
    o.m_nAlpha = 128;
    o.m_fRotZ = 0.0f;
    o.m_u0 = o.m_v0 = o.m_u1 = o.m_v1 = 0.0f;
    o.m_nStatus = 0;
    o.m_nAlphaMode = ALPHA_MUL;
    return static_cast<int>(i);
  }
  return -1;
}

void MultiSurfaceFrame::CreateObjectAll() {
  // Slots already in use keep their settings; once the table is full the remaining calls do
  // nothing.
  for (unsigned int i = 0; i < m_nNumObject; ++i) CreateObject();
}

MultiSurfaceFrame::OBJECTINFO* MultiSurfaceFrame::GetObjectInfo(int i) {
  OBJECTINFO* o = Slot(i);
  return o != nullptr && o->m_bUse != 0 ? o : nullptr;
}

bool MultiSurfaceFrame::SetUV(int i, float u0, float v0, float u1, float v1) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_u0 = u0;
  o->m_v0 = v0;
  o->m_u1 = u1;
  o->m_v1 = v1;
  return true;
}

bool MultiSurfaceFrame::SetAlphaMode(int i, ALPHA mode) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_nAlphaMode = mode;
  return true;
}

bool MultiSurfaceFrame::SetStatus(int i, unsigned int status) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_nStatus = status;
  return true;
}

bool MultiSurfaceFrame::SetRotZ(int i, float rot) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_fRotZ = rot;
  return true;
}

bool MultiSurfaceFrame::SetAlpha(int i, unsigned char alpha) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_nAlpha = alpha;
  return true;
}

bool MultiSurfaceFrame::SetColor(int i, unsigned char r, unsigned char g, unsigned char b) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_r = r;
  o->m_g = g;
  o->m_b = b;
  return true;
}

bool MultiSurfaceFrame::SetCenter(int i, POINT2D* center) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr || center == nullptr) return false;
  o->m_center = *center;
  return true;
}

bool MultiSurfaceFrame::SetScale(int i, POINT2D* scale) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr || scale == nullptr) return false;
  o->m_scale = *scale;
  return true;
}

bool MultiSurfaceFrame::SetPosition(int i, const POINT3D* pos) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr || pos == nullptr) return false;
  o->m_pos = *pos;
  return true;
}

bool MultiSurfaceFrame::Enable(int i, bool enable) {
  OBJECTINFO* o = GetObjectInfo(i);
  if (o == nullptr) return false;
  o->m_bEnable = enable ? 1 : 0;
  return true;
}

void MultiSurfaceFrame::SetAlphaModeAll(ALPHA mode) {
  // Going through the single setter skips unused slots, as the other setters for the whole table
  // do.
  for (unsigned int i = 0; i < m_nNumObject; ++i) SetAlphaMode(static_cast<int>(i), mode);
}

void MultiSurfaceFrame::SetStatusAll(unsigned int status) {
  for (unsigned int i = 0; i < m_nNumObject; ++i) SetStatus(static_cast<int>(i), status);
}

void MultiSurfaceFrame::SetScaleAll(POINT2D* scale) {
  for (unsigned int i = 0; i < m_nNumObject; ++i) SetScale(static_cast<int>(i), scale);
}

void MultiSurfaceFrame::SetAlphaAll(unsigned char alpha) {
  for (unsigned int i = 0; i < m_nNumObject; ++i) SetAlpha(static_cast<int>(i), alpha);
}

void MultiSurfaceFrame::EnableAll(bool enable) {
  for (unsigned int i = 0; i < m_nNumObject; ++i) Enable(static_cast<int>(i), enable);
}

// This and GetPosition also answer for an unused slot, but values written there are lost when
// CreateObject claims it.
POINT2D* MultiSurfaceFrame::GetCenter(int i) {
  OBJECTINFO* o = Slot(i);
  return o != nullptr ? &o->m_center : nullptr;
}

POINT3D* MultiSurfaceFrame::GetPosition(int i) {
  OBJECTINFO* o = Slot(i);
  return o != nullptr ? &o->m_pos : nullptr;
}

void MultiSurfaceFrame::DoUpdateDL() {
  TextureImage* image = GetSurfaceImage();
  unsigned int* page = GetDLBuffer();
  if (image == nullptr || page == nullptr) return;
  // The page is one chain written in pieces: the common state, the sprites
  // in runs of about 448 quadwords, the closing RET.
  auto* at = reinterpret_cast<unsigned char*>(page);
  uint32_t room = m_lpDLBuffer->GetWordSize() * 4;
  ScratchPad* spr = GetSPR();
  // Position and room advance only after a successful copy, so a piece that does not fit is left
  // out and the next one is tried at the same place.
  auto copyOut = [&](DLPtr& p) {
    spr->SetCurrentPtr(p.Get());
    const uint32_t bytes = p.Size();
    if (spr->CopyTo(at, room)) {
      at += bytes;
      room -= bytes;
    }
  };

  spr->Open();
  {
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.OpenDirectGsPacket();
    // These settings are the same for all sprites, so they are written once, ahead of the first
    // one.
    p.AddAD(gs::CLAMP_1, 0);
    p.AddAD(gs::PABE, 0);
    p.AddAD(gs::COLCLAMP, 1);
    p.CloseDirectGsPacket();
    copyOut(p);
  }

  spr->Open();
  std::optional<DLPtr> staged;
  staged.emplace(spr->GetCurrentPtr(), spr->GetPageBytes());
  for (unsigned int i = 0; i < m_nNumObject; ++i) {
    const OBJECTINFO& o = m_lpObjectInfo[i];
    if (o.m_bUse == 0 || o.m_bEnable == 0) continue;
    DLPtr& p = *staged;
    const uint32_t status = o.m_nStatus & kSpriteStatusMask;
    // Frame and sprite alpha multiply: 64 and 64 give 32, while 128 on either side leaves the
    // other unchanged.
    const uint64_t alpha = Channel(m_color.a * o.m_nAlpha / 128);
    const TexelRect rect = MakeTexelRect(o.m_u0, o.m_v0, o.m_u1, o.m_v1, status, image);
    // A GS sprite primitive is always axis-aligned, so a rotated one has to be drawn as a triangle
    // strip.
    const bool strip = !IsUnrotated(o.m_fRotZ);
    p.OpenDmaTag(reg::kCnt);
    p.OpenDirect();
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p.AddAD(gs::ALPHA_1, AlphaValue(o.m_nAlphaMode, status, static_cast<uint32_t>(alpha)));
    p.AddAD(gs::TEX1_1, (status & kBilinear) != 0 ? 0x161 : 0xC1);
    p.AddAD(gs::ZBUF_1, ZbufValue(status));
    p.AddAD(gs::TEST_1, TestValue(status));
    p.AddAD(gs::PRIM, strip ? kPrimStrip : kPrimSprite);
    p.CloseGifTag(false);
    p.OpenGifTag(3, reg::kReglist, 0, 0, kVertexRegs);
    // The frame's translation moves sprites in x and y only. Depth comes from the sprite's own z,
    // and scale, center and rotation are the sprite's alone.
    const SpritePlacement place{t.x + o.m_pos.x, t.y + o.m_pos.y, o.m_scale.x, o.m_scale.y,
                                o.m_center.x, o.m_center.y, o.m_fRotZ};
    AddSpriteVertices(p, place, rect, reg::Rgbaq(o.m_r, o.m_g, o.m_b, alpha, 0),
                      DepthValue(o.m_pos.z), strip);
    p.CloseDirectGsPacket();
    // The size is tested after a sprite is closed, so a sprite is never split between two runs.
    // The scratchpad page therefore needs room for one more sprite beyond the threshold.
    if (p.Size() >= kFlushQwords * 16) {
      copyOut(p);
      spr->Open();
      staged.emplace(spr->GetCurrentPtr(), spr->GetPageBytes());
    }
  }
  // RET goes into whichever run is open, even an empty one, so a page without visible sprites
  // still hands control back to the chain that called it.
  staged->OpenDmaTag(reg::kRet);
  copyOut(*staged);
}
