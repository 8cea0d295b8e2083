/*
 * Turns a table of slots, each holding one primitive such as a box, circle or fan, into a
 * display-list page for the GS. The setters write only to the table; the page follows when
 * FillDisplayList rebuilds it, either on each call or once on request, and otherwise the last page
 * is called again. A rebuild takes the slots in index order, stages their packets in the
 * scratchpad and copies them to the page in runs. SlotQwords predicts the size of each slot's
 * packets, so it must change together with the drawing methods.
 */
#include "primsurfaceframe.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "graphsetting.h"
#include "mathlib.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"

namespace reg = platform::gs::reg;
namespace gs = platform::gs;

namespace {

constexpr float kTurn = 6.2831855f;
// RGBAQ then XYZ2, two registers a vertex.
constexpr uint64_t kPrimVertexRegs = 0x51;
// Quadwords the scratchpad run may hold: one page less the closing tag.
constexpr uint32_t kStagingQwords = ScratchPad::kPageBytes / 16 - 1;
// The closing of a page (empty EOP tag and RET) and the cost of one more
// flush (empty tag, a new DMA tag and DIRECT) kept free behind every slot.
constexpr uint32_t kPageReserveQwords = 5;

// A slot's share is 288 words, or 72 quadwords, and the last 40 words are for the page's own
// packets. The share is pooled, not a limit: a circle of 65 segments takes 3 + 69 = 72 quadwords,
// and a larger one uses room that smaller slots leave. The count is checked before it is
// multiplied.
unsigned int PrimPageWords(unsigned int n) {
  if (n > PrimSurfaceFrame::kMaxObject) {
    platform::Fatal("primitive frame of %u slots: at most %u", n, PrimSurfaceFrame::kMaxObject);
  }
  return 288 * n + 40;
}

// A float converted to int by truncation, clamped to int's range (0 for NaN).
int64_t Trunc(float f) {
  // Only NaN differs from itself. The range tests come before the cast because converting an
  // out-of-range float to an integer is undefined; 2147483648 is used as the bound because
  // INT32_MAX has no exact float.
  if (!(f == f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int64_t>(f);
}

// A 12.4 coordinate clamped to the 16 bits of its register field.
uint32_t Coord16(int64_t v) {
  return static_cast<uint32_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// A colour channel from a float, truncated and kept within a byte.
uint64_t FloatChannel(float f) {
  const int64_t v = Trunc(f);
  return static_cast<uint64_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

PrimSurfaceFrame* PrimSurfaceFrame::Create(unsigned int nObjectNum, Camera* lpCamera,
                                           SurfaceFrame* lpParentSurfaceFrame, PRIORITY priority,
                                           PRIPOS priPos) {
  auto* frame = new PrimSurfaceFrame(nObjectNum, lpCamera, priority);
  Attach(frame, lpParentSurfaceFrame, priPos);
  return frame;
}

PrimSurfaceFrame::PrimSurfaceFrame(unsigned int nObjectNum, Camera* lpCamera, PRIORITY priority)
    : SurfaceFrame(lpCamera, priority, 0),
      m_nNumObject(nObjectNum),
      m_lpOT(nullptr),
      m_nScreenWidth(systemMetrics.m_nMetrics[SystemMetrics::kWidth]),
      m_nScreenHeight(systemMetrics.m_nMetrics[SystemMetrics::kHeight]),
      m_fWidthRate(1.0f),
      m_fHeightRate(1.0f) {
  // The page size is worked out first, so the slot limit is checked before the table is allocated.
  CreateDLBuffer(PrimPageWords(nObjectNum));
  m_lpOT = new OBJECTTABLE[nObjectNum];
}

PrimSurfaceFrame::~PrimSurfaceFrame() {
  // The display list calls the page by reference, so teardown waits here until SyncPath reports
  // zero, when no transfer can still be reading it.
  while (gs::SyncPath(0, 0) != 0) {
  }
  delete[] m_lpOT;
  m_lpOT = nullptr;
}

// The range check behind the slot setters: with 4 slots, 0 to 3 give a slot, while −1 and 4 give
// null and make the setter return 0 without writing.
PrimSurfaceFrame::OBJECTTABLE* PrimSurfaceFrame::GetOT(int nID) {
  if (nID < 0 || static_cast<unsigned int>(nID) >= m_nNumObject) return nullptr;
  return &m_lpOT[nID];
}

// ---- setters ----

namespace {

// Moves the larger coordinate out by one, because the GS leaves out the right and bottom edges of
// a filled shape. 10 and 20 become 10 and 21, which covers pixels 10 to 20; equal values still
// give one pixel.
void Widen(int& a, int& b) {
  if (a > b) {
    ++a;
  } else {
    ++b;
  }
}

// Values are narrowed, not clamped: a colour of 256 is stored as 0 and −1 as 255. The coordinates
// stay in 640 × 448 layout units; scaling waits until the page is built.
void SetXyrgba(PrimSurfaceFrame::VERTEXELEMENT& e, int x, int y, int r, int g, int b, int a) {
  e.xyrgba.x = static_cast<int16_t>(x);
  e.xyrgba.y = static_cast<int16_t>(y);
  e.xyrgba.r = static_cast<uint8_t>(r);
  e.xyrgba.g = static_cast<uint8_t>(g);
  e.xyrgba.b = static_cast<uint8_t>(b);
  e.xyrgba.nAlpha = static_cast<uint8_t>(a);
}

}  // namespace

// Neither enables the slot nor sets its depth. Only the first element gets a colour, which is the
// one that drawing uses for the whole box.
int PrimSurfaceFrame::DrawFillBox(int nID, int x0, int y0, int x1, int y1, int r, int g, int b,
                                  int nAlpha) {
  OBJECTTABLE* ot = GetOT(nID);
  if (ot == nullptr) return 0;
  Widen(x0, x1);
  Widen(y0, y1);
  ot->m_nType = PT_FILLBOX;
  SetXyrgba(ot->m_VtxElm[0], x0, y0, r, g, b, nAlpha);
  ot->m_VtxElm[1].xyrgba.x = static_cast<int16_t>(x1);
  ot->m_VtxElm[1].xyrgba.y = static_cast<int16_t>(y1);
  return 1;
}

int PrimSurfaceFrame::DrawBox(int nID, int x0, int y0, int x1, int y1, int r, int g, int b,
                              int nAlpha) {
  if (DrawFillBox(nID, x0, y0, x1, y1, r, g, b, nAlpha) == 0) return 0;
  // Indexing without a check is fine here, since DrawFillBox has just accepted nID. Only the kind
  // differs from the filled box.
  m_lpOT[nID].m_nType = PT_BOX;
  return 1;
}

int PrimSurfaceFrame::DrawFillTransformBox(int nID, int x0, int y0, int r0, int g0, int b0,
                                           int nAlpha0, int x1, int y1, int r1, int g1, int b1,
                                           int nAlpha1, int x2, int y2, int r2, int g2, int b2,
                                           int nAlpha2, int x3, int y3, int r3, int g3, int b3,
                                           int nAlpha3) {
  OBJECTTABLE* ot = GetOT(nID);
  if (ot == nullptr) return 0;
  // The corners run top left, top right, bottom left, bottom right, and each of the four edges is
  // widened by itself. Corners (0, 0), (9, 0), (0, 9), (9, 9) become (0, 0), (10, 0), (0, 10),
  // (10, 10).
  Widen(x0, x1);
  Widen(y0, y2);
  Widen(x2, x3);
  Widen(y1, y3);
  ot->m_nType = PT_FILLTRANSFORMBOX;
  SetXyrgba(ot->m_VtxElm[0], x0, y0, r0, g0, b0, nAlpha0);
  SetXyrgba(ot->m_VtxElm[1], x1, y1, r1, g1, b1, nAlpha1);
  SetXyrgba(ot->m_VtxElm[2], x2, y2, r2, g2, b2, nAlpha2);
  SetXyrgba(ot->m_VtxElm[3], x3, y3, r3, g3, b3, nAlpha3);
  return 1;
}

// The slot's kind decides which elements take an alpha, so the shape has to be set first; setting
// a shape again replaces these alphas. A kind with no case here changes nothing but still returns
// 1, as 0 means only a bad index.
int PrimSurfaceFrame::SetAlpha(int nID, int nAlpha0, int nAlpha1, int nAlpha2, int nAlpha3) {
  OBJECTTABLE* ot = GetOT(nID);
  if (ot == nullptr) return 0;
  auto set = [ot](int e, int a) { ot->m_VtxElm[e].xyrgba.nAlpha = static_cast<uint8_t>(a); };
  switch (ot->m_nType) {
    // These kinds are drawn in one colour, so the other three arguments are ignored.
    case PT_POINT:
    case PT_BOX:
    case PT_FILLBOX:
    case PT_CIRCLE:
    case PT_FILLCIRCLE:
      set(0, nAlpha0);
      break;
    case PT_LINE:
      set(0, nAlpha0);
      set(1, nAlpha1);
      break;
    case PT_TRIANGLE:
    case PT_FILLTRIANGLE:
      set(0, nAlpha0);
      set(1, nAlpha1);
      set(2, nAlpha2);
      break;
    case PT_TRANSFORMBOX:
    case PT_FILLTRANSFORMBOX:
      set(0, nAlpha0);
      set(1, nAlpha1);
      set(2, nAlpha2);
      set(3, nAlpha3);
      break;
    // Element 1 of a fan holds its radii and segment count, so the second alpha, that of the end
    // colour, goes to element 2.
    case PT_FILLFAN:
    case PT_FILLFAN2:
      set(0, nAlpha0);
      set(2, nAlpha1);
      break;
    default:
      break;
  }
  return 1;
}

// One depth serves all vertices of the slot.
int PrimSurfaceFrame::SetZ(int nID, unsigned int z) {
  OBJECTTABLE* ot = GetOT(nID);
  if (ot == nullptr) return 0;
  ot->m_nZBuffer = z;
  return 1;
}

int PrimSurfaceFrame::Enable(int nID, bool bEnable) {
  OBJECTTABLE* ot = GetOT(nID);
  if (ot == nullptr) return 0;
  ot->m_bEnable = bEnable ? 1 : 0;
  return 1;
}

// ---- drawing ----

void PrimSurfaceFrame::FillDisplayList() {
  // Continuous rebuilding leaves a pending request set, so one more rebuild follows after it is
  // switched off.
  if (m_bEnableUpdateDL != 0) {
    FlipDLPage();
    DoUpdateDL();
  } else if (m_bUpdateDLRequest != 0) {
    m_bUpdateDLRequest = 0;
    // The flip comes before the rebuild, so that new packets go to the other page and not over the
    // one last handed to the display list.
    FlipDLPage();
    DoUpdateDL();
  }
  if (m_lpDLBuffer != nullptr) GetDL()->AppendCall(GetDLBuffer());
  Frame::FillDisplayList();
}

// The size in quadwords of all that DoUpdateDL writes for one slot: 3 for the depth state (a tag
// and two registers) and the body of its kind. A packed vertex takes 2 quadwords and each tag 1,
// so the line's two packets make (1 + 4) + (1 + 2) = 8.
uint32_t PrimSurfaceFrame::SlotQwords(const OBJECTTABLE& ot) {
  const uint32_t n = ot.m_VtxElm[1].circle.nDivNum;
  uint32_t body = 0;
  switch (ot.m_nType) {
    case PT_POINT: body = 3; break;
    case PT_LINE: body = 8; break;
    case PT_TRIANGLE: body = 9; break;
    case PT_FILLTRIANGLE: body = 7; break;
    case PT_BOX: body = 11; break;
    case PT_FILLBOX: body = 5; break;
    case PT_TRANSFORMBOX: body = 11; break;
    case PT_FILLTRANSFORMBOX: body = 9; break;
    // Register-list kinds spend 3 quadwords on tags and PRIM, then 1 a vertex. A circle of 32
    // segments has 33 vertices, so its body is 36.
    case PT_CIRCLE: body = n + 4; break;
    case PT_FILLCIRCLE: body = n + 5; break;
    case PT_FILLFAN: body = n + 5; break;
    case PT_FILLFAN2: body = 2 * n + 5; break;
    // A kind without a body still counts the 3 quadwords of depth state that are written for it.
    default: break;
  }
  // The step of a circle or fan divides by the segment count: with none
  // there is nothing to draw.
  if (ot.m_nType >= PT_CIRCLE && ot.m_nType <= PT_FILLFAN2 && n == 0) return 0;
  return 3 + body;
}

// Maps an angle in radians to one of 1024 table steps: a quarter turn gives 256, minus half a turn
// gives 512. The mask wraps further turns in either direction.
uint32_t PrimSurfaceFrame::AngleIndex(float angle) {
  if (angle < 0.0f) angle += kTurn;
  const float index = (angle * 1024.0f) / kTurn;
  // Turns NaN, infinity and huge values into index 0 before the cast, which is undefined for
  // values that an int64_t cannot hold.
  if (!(std::fabs(index) < 9.0e15f)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(index)) & 1023;
}

// The fraction is dropped toward zero, so the frame moves its primitives by whole layout units.
int PrimSurfaceFrame::TransX() const { return static_cast<int>(Trunc(t.x)); }
int PrimSurfaceFrame::TransY() const { return static_cast<int>(Trunc(t.y)); }

// Scales a layout x to the screen's width, centres the screen on 2048 and converts to sixteenths
// of a pixel. On a 640 screen x = 0 gives (2048 − 320) × 16 = 27648, and x = 320 gives 32768. The
// sum is taken in 64 bits, so a large offset cannot overflow before the clamp.
uint32_t PrimSurfaceFrame::IntX(int x) const {
  const int64_t w = m_nScreenWidth;
  return Coord16((2048 - w / 2 + ((int64_t{x} + TransX()) * w) / 640) * 16);
}

// As IntX, with the layout's height of 448: on a 448-line screen y = 0 gives (2048 − 224) × 16 =
// 29184.
uint32_t PrimSurfaceFrame::IntY(int y) const {
  const int64_t h = m_nScreenHeight;
  return Coord16((2048 - h / 2 + ((int64_t{y} + TransY()) * h) / 448) * 16);
}

// Takes screen pixels, already scaled by the caller, and keeps sixteenths that IntX would lose. On
// a 640 screen 10.5 gives 168 + 27648 = 27816.
uint32_t PrimSurfaceFrame::FloatX(float fx) const {
  return Coord16(Trunc(16.0f * fx) + (2048 - int64_t{m_nScreenWidth} / 2) * 16);
}

uint32_t PrimSurfaceFrame::FloatY(float fy) const {
  return Coord16(Trunc(16.0f * fy) + (2048 - int64_t{m_nScreenHeight} / 2) * 16);
}

// 128 counts as full alpha, so two values of 64 multiply to 32.
uint64_t PrimSurfaceFrame::VertexAlpha(int nAlpha) const {
  return Channel(nAlpha * m_color.a / 128);
}

uint64_t PrimSurfaceFrame::PrimValue(const OBJECTTABLE& ot, uint64_t prim) const {
  // Adding works as setting the bit because every primitive value passed in has 0x80 clear.
  return (ot.m_nStatus & kStatusAntialias) != 0 ? prim + 0x80 : prim;
}

// The primitive value travels in the tag itself. Two registers are declared, so each vertex must
// be exactly the two quadwords of AddPacked, colour before position, because writing the position
// is what submits the vertex.
void PrimSurfaceFrame::OpenPacked(DLPtr& p, const OBJECTTABLE& ot, uint64_t prim) {
  p.OpenGifTag(2, reg::kPacked, 1, PrimValue(ot, prim), kPrimVertexRegs);
}

void PrimSurfaceFrame::AddPacked(DLPtr& p, const VERTEXELEMENT_XYRGBA& colour, int x, int y,
                                 uint32_t z) {
  // Packed form gives each field its own 32 bits, and the frame's alpha is multiplied in here. A
  // caller must not do so beforehand.
  p.AddQword(uint64_t{colour.r} | (uint64_t{colour.g} << 32),
             uint64_t{colour.b} | (VertexAlpha(colour.nAlpha) << 32));
  p.AddQword(uint64_t{IntX(x)} | (uint64_t{IntY(y)} << 32), z);
}

// Here the vertex tag carries no primitive value, so PRIM is written first through a packet of its
// own. This form costs two quadwords more at the start but halves the size of each vertex, which
// pays for shapes with many vertices.
void PrimSurfaceFrame::OpenReglist(DLPtr& p, const OBJECTTABLE& ot, uint64_t prim) {
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(gs::PRIM, PrimValue(ot, prim));
  p.CloseGifTag(false);
  p.OpenGifTag(2, reg::kReglist, 0, 0, kPrimVertexRegs);
}

// Two 64-bit values make one quadword a vertex. Alpha is written as given, so the caller has
// already applied the frame's alpha.
void PrimSurfaceFrame::AddRaw(DLPtr& p, uint64_t r, uint64_t g, uint64_t b, uint64_t a, uint32_t x,
                              uint32_t y, uint32_t z) {
  p.Add64(reg::Rgbaq(r, g, b, a, 0));
  p.Add64(reg::Xyz(x, y, z));
}

void PrimSurfaceFrame::OnDrawPoint(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& v0 = ot.m_VtxElm[0].xyrgba;
  OpenPacked(p, ot, 0x140);
  AddPacked(p, v0, v0.x, v0.y, ot.m_nZBuffer);
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawLine(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& v0 = ot.m_VtxElm[0].xyrgba;
  const VERTEXELEMENT_XYRGBA& v1 = ot.m_VtxElm[1].xyrgba;
  OpenPacked(p, ot, 0x149);
  AddPacked(p, v0, v0.x, v0.y, ot.m_nZBuffer);
  AddPacked(p, v1, v1.x, v1.y, ot.m_nZBuffer);
  p.CloseGifTag(false);
  // A line leaves out its last pixel: a point draws it.
  OpenPacked(p, ot, 0x148);
  AddPacked(p, v1, v1.x, v1.y, ot.m_nZBuffer);
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawTriangle(OBJECTTABLE& ot, DLPtr& p) {
  OpenPacked(p, ot, 0x14A);
  // The first corner is repeated to close the outline.
  for (int e : {0, 1, 2, 0}) {
    const VERTEXELEMENT_XYRGBA& v = ot.m_VtxElm[e].xyrgba;
    AddPacked(p, v, v.x, v.y, ot.m_nZBuffer);
  }
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawFillTriangle(OBJECTTABLE& ot, DLPtr& p) {
  OpenPacked(p, ot, 0x14B);
  for (int e : {0, 1, 2}) {
    const VERTEXELEMENT_XYRGBA& v = ot.m_VtxElm[e].xyrgba;
    AddPacked(p, v, v.x, v.y, ot.m_nZBuffer);
  }
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawBox(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& c = ot.m_VtxElm[0].xyrgba;
  const int x0 = c.x, y0 = c.y, x1 = ot.m_VtxElm[1].xyrgba.x, y1 = ot.m_VtxElm[1].xyrgba.y;
  OpenPacked(p, ot, 0x142);
  // Five vertices, the last one back on the first corner, all in the first element's colour.
  AddPacked(p, c, x0, y0, ot.m_nZBuffer);
  AddPacked(p, c, x1, y0, ot.m_nZBuffer);
  AddPacked(p, c, x1, y1, ot.m_nZBuffer);
  AddPacked(p, c, x0, y1, ot.m_nZBuffer);
  AddPacked(p, c, x0, y0, ot.m_nZBuffer);
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawFillBox(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& c = ot.m_VtxElm[0].xyrgba;
  OpenPacked(p, ot, 0x146);
  AddPacked(p, c, c.x, c.y, ot.m_nZBuffer);
  AddPacked(p, c, ot.m_VtxElm[1].xyrgba.x, ot.m_VtxElm[1].xyrgba.y, ot.m_nZBuffer);
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawTransformBox(OBJECTTABLE& ot, DLPtr& p) {
  OpenPacked(p, ot, 0x14A);
  // Corners are stored row by row, so 3 comes before 2 here to walk round the edge instead of
  // crossing the box.
  for (int e : {0, 1, 3, 2, 0}) {
    const VERTEXELEMENT_XYRGBA& v = ot.m_VtxElm[e].xyrgba;
    AddPacked(p, v, v.x, v.y, ot.m_nZBuffer);
  }
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawFillTransformBox(OBJECTTABLE& ot, DLPtr& p) {
  OpenPacked(p, ot, 0x14C);
  // Stored order suits a strip: triangles 0, 1, 2 and 1, 2, 3 cover the box.
  for (int e : {0, 1, 2, 3}) {
    const VERTEXELEMENT_XYRGBA& v = ot.m_VtxElm[e].xyrgba;
    AddPacked(p, v, v.x, v.y, ot.m_nZBuffer);
  }
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawCircle(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& c = ot.m_VtxElm[0].xyrgba;
  const VERTEXELEMENT_CIRCLE& k = ot.m_VtxElm[1].circle;
  const uint32_t n = k.nDivNum;
  // SlotQwords gives 0 for a shape without segments and DoUpdateDL skips it, so n is not zero
  // here. With n = 4 vertices 1 and 2 use table steps 256 and 512, and vertex 4 uses step 0 again.
  const float d = kTurn / static_cast<float>(n);
  const float cx = m_fWidthRate * static_cast<float>(c.x + TransX());
  const float cy = m_fHeightRate * static_cast<float>(c.y + TransY());
  const uint64_t a = VertexAlpha(c.nAlpha);
  OpenReglist(p, ot, 0x142);
  for (uint32_t i = 0; i <= n; ++i) {
    // The last vertex closes the rim on the first, whatever the rounding
    // of n x d.
    const uint32_t index = i == n ? 0 : AngleIndex(static_cast<float>(i) * d);
    const float fx = static_cast<float>(k.nXRadius) * LutCos(index) + cx;
    const float fy = static_cast<float>(k.nYRadius) * LutSin(index) + cy;
    AddRaw(p, c.r, c.g, c.b, a, FloatX(fx), FloatY(fy), ot.m_nZBuffer);
  }
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::OnDrawFillCircle(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& c = ot.m_VtxElm[0].xyrgba;
  const VERTEXELEMENT_CIRCLE& k = ot.m_VtxElm[1].circle;
  const uint32_t n = k.nDivNum;
  const float d = kTurn / static_cast<float>(n);
  const float cx = m_fWidthRate * static_cast<float>(c.x + TransX());
  const float cy = m_fHeightRate * static_cast<float>(c.y + TransY());
  const uint64_t a = VertexAlpha(c.nAlpha);
  OpenReglist(p, ot, 0x14D);
  // The centre comes first, as the vertex all triangles of the fan share. With the n + 1 rim
  // vertices that makes n + 2, the count SlotQwords relies on.
  AddRaw(p, c.r, c.g, c.b, a, FloatX(cx), FloatY(cy), ot.m_nZBuffer);
  for (uint32_t i = 0; i <= n; ++i) {
    const uint32_t index = i == n ? 0 : AngleIndex(static_cast<float>(i) * d);
    const float fx = static_cast<float>(k.nXRadius) * LutCos(index) + cx;
    const float fy = static_cast<float>(k.nYRadius) * LutSin(index) + cy;
    AddRaw(p, c.r, c.g, c.b, a, FloatX(fx), FloatY(fy), ot.m_nZBuffer);
  }
  p.CloseGifTag(false);
}

namespace {

// The colour running from a fan's start colour to its end colour in n
// steps, accumulated as floats.
struct FanColour {
  float r, g, b, a;
  float dr, dg, db, da;

  // Needs n above zero. From 0 to 128 in 4 steps a channel reads 0, 32, 64, 96, 128, so the end
  // colour falls on the last of n + 1 vertices.
  FanColour(const PrimSurfaceFrame::VERTEXELEMENT_XYRGBA& from,
            const PrimSurfaceFrame::VERTEXELEMENT_XYRGBA& to, uint32_t n, int frameAlpha) {
    const float fa = static_cast<float>(frameAlpha);
    const float steps = static_cast<float>(n);
    r = from.r;
    g = from.g;
    b = from.b;
    // The frame's alpha is already part of a and da, so the results go to AddRaw without
    // VertexAlpha.
    a = static_cast<float>(from.nAlpha) * fa / 128.0f;
    dr = (static_cast<float>(to.r) - r) / steps;
    dg = (static_cast<float>(to.g) - g) / steps;
    db = (static_cast<float>(to.b) - b) / steps;
    // The alphas are subtracted as ints, so a fade to a lower alpha gives a negative step and does
    // not wrap.
    da = (static_cast<float>(to.nAlpha - from.nAlpha) * fa / 128.0f) / steps;
  }
  void Step() {
    r += dr;
    g += dg;
    b += db;
    a += da;
  }
};

}  // namespace

// Element 0 gives the centre and start colour, 1 the radii and segment count, 2 the end colour, 3
// the two angles. The centre keeps the start colour while the rim runs from it to the end colour.
void PrimSurfaceFrame::OnDrawFillFan(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& c = ot.m_VtxElm[0].xyrgba;
  const VERTEXELEMENT_CIRCLE& k = ot.m_VtxElm[1].circle;
  const VERTEXELEMENT_ANGLE& ang = ot.m_VtxElm[3].angle;
  const uint32_t n = k.nDivNum;
  const float d = (ang.fAngle1 - ang.fAngle0) / static_cast<float>(n);
  const auto px = static_cast<float>(c.x + TransX());
  const auto py = static_cast<float>(c.y + TransY());
  OpenReglist(p, ot, 0x14D);
  AddRaw(p, c.r, c.g, c.b, VertexAlpha(c.nAlpha), FloatX(m_fWidthRate * px),
         FloatY(m_fHeightRate * py), ot.m_nZBuffer);
  FanColour colour(c, ot.m_VtxElm[2].xyrgba, n, m_color.a);
  float angle = ang.fAngle0;
  for (uint32_t i = 0; i <= n; ++i) {
    // The last vertex takes the end angle itself, so rounding in the running sum cannot leave a
    // gap between fans that meet there.
    const uint32_t index = AngleIndex(i == n ? ang.fAngle1 : angle);
    const float fx = m_fWidthRate * (px + static_cast<float>(k.nXRadius) * LutCos(index));
    const float fy = m_fHeightRate * (py + static_cast<float>(k.nYRadius) * LutSin(index));
    AddRaw(p, FloatChannel(colour.r), FloatChannel(colour.g), FloatChannel(colour.b),
           FloatChannel(colour.a), FloatX(fx), FloatY(fy), ot.m_nZBuffer);
    angle += d;
    colour.Step();
  }
  p.CloseGifTag(false);
}

// Draws a band between two ellipses as a strip. Element 2 is read as a second pair of radii in its
// x and y, besides giving the end colour.
void PrimSurfaceFrame::OnDrawFillFan2(OBJECTTABLE& ot, DLPtr& p) {
  const VERTEXELEMENT_XYRGBA& c = ot.m_VtxElm[0].xyrgba;
  const VERTEXELEMENT_CIRCLE& k = ot.m_VtxElm[1].circle;
  const VERTEXELEMENT_XYRGBA& outer = ot.m_VtxElm[2].xyrgba;
  const VERTEXELEMENT_ANGLE& ang = ot.m_VtxElm[3].angle;
  const uint32_t n = k.nDivNum;
  const float d = (ang.fAngle1 - ang.fAngle0) / static_cast<float>(n);
  const float cx = m_fWidthRate * static_cast<float>(c.x + TransX());
  const float cy = m_fHeightRate * static_cast<float>(c.y + TransY());
  const float r1x = static_cast<float>(k.nXRadius) * m_fWidthRate;
  const float r1y = static_cast<float>(k.nYRadius) * m_fHeightRate;
  const float r2x = static_cast<float>(outer.x) * m_fWidthRate;
  const float r2y = static_cast<float>(outer.y) * m_fHeightRate;
  OpenReglist(p, ot, 0x14C);
  FanColour colour(c, outer, n, m_color.a);
  float angle = ang.fAngle0;
  for (uint32_t i = 0; i <= n; ++i) {
    const uint32_t index = AngleIndex(i == n ? ang.fAngle1 : angle);
    const float cs = LutCos(index), sn = LutSin(index);
    const uint64_t r = FloatChannel(colour.r), g = FloatChannel(colour.g);
    const uint64_t b = FloatChannel(colour.b), a = FloatChannel(colour.a);
    // Both vertices of a step share one angle and colour, so the colour changes along the band and
    // not across it. Eight segments make 18 vertices, which is the 2n + 2 within SlotQwords' 2n +
    // 5.
    AddRaw(p, r, g, b, a, FloatX(cx + r1x * cs), FloatY(cy + r1y * sn), ot.m_nZBuffer);
    AddRaw(p, r, g, b, a, FloatX(cx + r2x * cs), FloatY(cy + r2y * sn), ot.m_nZBuffer);
    angle += d;
    colour.Step();
  }
  p.CloseGifTag(false);
}

void PrimSurfaceFrame::DoUpdateDL() {
  // The screen size is read again on each rebuild and must be set before any slot is drawn:
  // integer vertices use the size itself, curved shapes the rates taken from it.
  m_nScreenWidth = systemMetrics.m_nMetrics[SystemMetrics::kWidth];
  m_nScreenHeight = systemMetrics.m_nMetrics[SystemMetrics::kHeight];
  m_fWidthRate = static_cast<float>(m_nScreenWidth) / 640.0f;
  m_fHeightRate = static_cast<float>(m_nScreenHeight) / 448.0f;
  unsigned int* page = GetDLBuffer();
  if (page == nullptr) return;
  auto* at = reinterpret_cast<unsigned char*>(page);
  const uint32_t capacity = m_lpDLBuffer->GetPageBytes() / 16;
  uint32_t written = 0;  // quadwords on the page
  ScratchPad* spr = GetSPR();
  // Appends one staged run to the page. The scratchpad is first told where the run ends, and the
  // room left on the page is passed as the limit. A refused copy leaves written alone, so the next
  // run starts at the same place.
  auto copyOut = [&](DLPtr& p) {
    spr->SetCurrentPtr(p.Get());
    const uint32_t qwords = p.Size() / 16;
    if (spr->CopyTo(at + written * 16, (capacity - written) * 16)) written += qwords;
  };

  spr->Open();
  {
    // Blending and texture settings are the same for all slots, so they go out once, ahead of the
    // first.
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.OpenDirectGsPacket();
    p.AddAD(gs::ALPHA_1, 0x44);
    p.AddAD(gs::TEX1_1, 0);
    p.AddAD(gs::PABE, 0);
    p.CloseDirectGsPacket();
    copyOut(p);
  }

  // Rebuilt for each run, because a writer belongs to the scratchpad page that was open when it
  // was made.
  std::optional<DLPtr> staged;
  auto open = [&]() {
    spr->Open();
    staged.emplace(spr->GetCurrentPtr(), spr->GetPageBytes());
    staged->OpenDmaTag(reg::kCnt);
    staged->OpenDirect();
  };
  // The slots close their tags without ending the packet, so a last empty tag is added to end it.
  // Each run must pass through here before it is copied.
  auto close = [&]() {
    staged->OpenGifTag(1, reg::kPacked, 0, 0, 0);
    staged->CloseDirectGsPacket();
  };
  auto stagedQwords = [&]() { return staged->Size() / 16; };
  open();

  // The depth buffer's place and format come from the drawing environment; slots change only
  // whether it is written.
  const uint64_t zbuf = GraphSetting::GetDB()->draw0.zbuf1;
  for (unsigned int i = 0; i < m_nNumObject; ++i) {
    OBJECTTABLE& ot = m_lpOT[i];
    if (ot.m_bEnable == 0 || ot.m_nType == PT_NONE) continue;
    const uint32_t need = SlotQwords(ot);
    if (need == 0) continue;
    // A run that this slot would overfill is copied out first.
    if (stagedQwords() + need > kStagingQwords && stagedQwords() > 2) {
      // A run of 2 quadwords or fewer is not copied out for a large slot, as that would gain no
      // useful room.
      close();
      copyOut(*staged);
      open();
    }
    // Checked again after the flush, now against the page as well. A slot that fails is left out
    // whole, and the loop goes on because a smaller one may still fit. The message appears once
    // for the life of the frame, not on each rebuild.
    if (stagedQwords() + need > kStagingQwords ||
        written + stagedQwords() + need + kPageReserveQwords > capacity) {
      if (!m_bOverflowReported) {
        std::fprintf(stderr,
                     "primitive frame: slot %u (kind %u, %u quadwords) does not fit its page; "
                     "left out\n",
                     i, unsigned{ot.m_nType}, need);
        m_bOverflowReported = true;
      }
      continue;
    }
    DLPtr& p = *staged;
    const bool depth = (ot.m_nStatus & kStatusDepth) != 0;
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p.AddAD(gs::ZBUF_1, reg::Zbuf(gs::field::zbuf::ZBP.Get(zbuf), gs::field::zbuf::PSM.Get(zbuf),
                                  depth ? 0 : 1));
    // Without the depth flag every pixel passes and depth is not written; with it the pixel is
    // tested and its depth stored. Each slot sets both registers, so none inherits the state of
    // the one before.
    p.AddAD(gs::TEST_1, reg::Test(0, 0, 0, 0, 0, 0, 1, depth ? 2 : 1));
    p.CloseGifTag(false);
    switch (ot.m_nType) {
      case PT_POINT: OnDrawPoint(ot, p); break;
      case PT_LINE: OnDrawLine(ot, p); break;
      case PT_TRIANGLE: OnDrawTriangle(ot, p); break;
      case PT_FILLTRIANGLE: OnDrawFillTriangle(ot, p); break;
      case PT_BOX: OnDrawBox(ot, p); break;
      case PT_FILLBOX: OnDrawFillBox(ot, p); break;
      case PT_TRANSFORMBOX: OnDrawTransformBox(ot, p); break;
      case PT_FILLTRANSFORMBOX: OnDrawFillTransformBox(ot, p); break;
      case PT_CIRCLE: OnDrawCircle(ot, p); break;
      case PT_FILLCIRCLE: OnDrawFillCircle(ot, p); break;
      case PT_FILLFAN: OnDrawFillFan(ot, p); break;
      case PT_FILLFAN2: OnDrawFillFan2(ot, p); break;
      default: break;  // PT_LINESTRIP and unknown kinds: the depth state only
    }
    // A run that has grown long enough is sent on early and a fresh one opened, so one is always
    // open when the loop ends.
    if (stagedQwords() >= kFlushQwords) {
      close();
      copyOut(*staged);
      open();
    }
  }
  close();
  // The page is entered by a call from the main list, so it must end with a return tag. It follows
  // the closed packet in the last run and is written even when no slot was drawn.
  staged->OpenDmaTag(reg::kRet);
  copyOut(*staged);
}
