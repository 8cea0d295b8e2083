#include "stage/union/classes/numeralsurfaceframe.h"

#include <cmath>
#include <cstdint>

namespace {

// Writes glyphs into a row of ten codes, never more than nine, so the end
// code always fits behind them; glyphs past the ninth are dropped.
class RowWriter {
 public:
  explicit RowWriter(int* row) : m_row(row) {}
  void Put(int code) {
    if (m_count < NumeralSurfaceFrame::kMaxGlyphs) m_row[m_count++] = code;
  }
  void End() { m_row[m_count] = NumeralSurfaceFrame::kEndCode; }
  bool Full() const { return m_count >= NumeralSurfaceFrame::kMaxGlyphs; }

 private:
  int* m_row;
  int m_count = 0;
};

// Zeros for a repeat count that may be negative or huge.
void PutZeros(RowWriter& w, int64_t n) {
  for (int64_t i = 0; i < n && !w.Full(); ++i) w.Put(0);
}

}  // namespace

NumeralSurfaceFrame* NumeralSurfaceFrame::Create(Camera* pCamera, Surface* pSurface,
                                                 unsigned int nStatus, ALPHA nAlphaMode,
                                                 FontDT* pFontDT, bool bKeepMemoryFontDT,
                                                 SurfaceFrame* pParentSurfaceFrame,
                                                 PRIORITY nPriority, PRIPOS nPriPos) {
  auto* frame = new NumeralSurfaceFrame(pCamera, pSurface, nStatus, nAlphaMode, pFontDT,
                                        bKeepMemoryFontDT, nPriority);
  Attach(frame, pParentSurfaceFrame, nPriPos);
  return frame;
}

bool NumeralSurfaceFrame::Destroy(NumeralSurfaceFrame* pFrame) {
  return MultiSurfaceFrame::Destroy(pFrame);
}

NumeralSurfaceFrame::NumeralSurfaceFrame(Camera* pCamera, Surface* pSurface, unsigned int nStatus,
                                         ALPHA nAlphaMode, FontDT* pFontDT,
                                         bool bKeepMemoryFontDT, PRIORITY nPriority)
    : MultiSurfaceFrame(kNumObject, pCamera, nPriority),
      m_anNumeralArray{},
      m_bFontParameterUpdate(1),
      m_pFontDT(nullptr),
      m_bKeepMemoryFontDT(0),
      m_nNumber(0),
      m_nPointFlg(SJP_OFF),
      m_nPointPos(0),
      m_nLR(SJLR_RIGHT) {
  if (bKeepMemoryFontDT && pFontDT != nullptr) {
    m_pFontDT = new FontDT(*pFontDT);
    m_bKeepMemoryFontDT = 1;
  } else {
    m_pFontDT = pFontDT;
  }
  CreateNumeralObject(pSurface, nStatus, nAlphaMode);
  for (int& code : m_anNumeralArray) code = kEndCode;
}

NumeralSurfaceFrame::~NumeralSurfaceFrame() {
  // Freed here rather than only in Destroy, so a numeral destroyed with its
  // parent's subtree gives its font back too.
  if (m_bKeepMemoryFontDT != 0) delete m_pFontDT;
  m_pFontDT = nullptr;
}

void NumeralSurfaceFrame::CreateNumeralObject(Surface* pSurface, unsigned int nStatus,
                                              ALPHA nAlphaMode) {
  SetSurface(pSurface);
  CreateObjectAll();
  SetStatusAll(nStatus);
  SetAlphaModeAll(nAlphaMode);
}

int NumeralSurfaceFrame::ChangeNum(int nNumber, SJPOIINT_KIND nPointFlg, int nPointPos,
                                   SJLR_KIND nLR) {
  m_nNumber = nNumber;
  if (nPointFlg != SJP_MAX) m_nPointFlg = nPointFlg;
  if (nPointPos != -1) m_nPointPos = nPointPos;
  if (nLR != SJLR_MAX) m_nLR = nLR;
  m_bFontParameterUpdate = 1;
  return 1;
}

int NumeralSurfaceFrame::ChangeNum(float fNumber, int nPointPos, SJLR_KIND nLR) {
  float fTimes = 10.0f;
  // Past 10^38 the factor is infinite; stop there instead of looping on.
  for (int i = 0; i < nPointPos && !std::isinf(fTimes); ++i) fTimes *= 10.0f;
  const float scaled = (fNumber * fTimes + 0.5f) / 10.0f;
  // Clamped before the conversion: NaN and values outside int give the
  // nearest int (0 for NaN).
  int n = 0;
  if (scaled >= 2147483648.0f) {
    n = INT32_MAX;
  } else if (scaled <= -2147483648.0f) {
    n = INT32_MIN;
  } else if (scaled == scaled) {
    n = static_cast<int>(scaled);
  }
  return ChangeNum(n, SJP_COMMA1, nPointPos, nLR);
}

int NumeralSurfaceFrame::SetNumeralPosition(float x, float y, float z) {
  t = POINT3D(x, y, z, 1.0f);
  return 1;
}

int NumeralSurfaceFrame::SetNumeralPosition(POINT3D& pos) {
  t.x = pos.x;
  t.y = pos.y;
  t.z = pos.z;
  t.w = pos.w;
  return 1;
}

int NumeralSurfaceFrame::SetNumeralEnable(bool bEnable) {
  Frame::Enable(bEnable);
  return 1;
}

void NumeralSurfaceFrame::FillDisplayList() {
  if (m_bFontParameterUpdate != 0) {
    UpdateFontArrayData();
    UpdateFontArrayLine();
    m_bFontParameterUpdate = 0;
  }
  SurfaceFrame::FillDisplayList();
}

void NumeralSurfaceFrame::UpdateFontArrayData() {
  for (int& code : m_anNumeralArray) code = kEndCode;
  AnalyzeNumericalValue(m_anNumeralArray, m_nNumber, m_nPointFlg, m_nPointPos);
}

void NumeralSurfaceFrame::UpdateFontArrayLine() { SetFontParameter(m_nLR, m_anNumeralArray); }

void NumeralSurfaceFrame::AnalyzeNumericalValue(int* pnArray, int nNumber,
                                                SJPOIINT_KIND nPointFlg, int nPointPos) {
  // The magnitude in 64 bits (|INT_MIN| does not fit an int), shown up to
  // seven digits.
  int64_t m = nNumber < 0 ? -static_cast<int64_t>(nNumber) : nNumber;
  if (m > kMaxMagnitude) m = kMaxMagnitude;
  int d[7];
  for (int i = 6; i >= 0; --i) {
    d[i] = static_cast<int>(m % 10);
    m /= 10;
  }
  const bool zero = nNumber == 0;
  // The first non-zero digit slot (7 when there is none).
  int first = 0;
  while (first < 7 && d[first] == 0) ++first;

  RowWriter w(pnArray);
  if (nNumber < 0) w.Put(kBar);
  const int64_t p = nPointPos;
  // The slot with exactly p slots after it: the point goes before it.
  const int64_t pointSlot = 7 - p;

  // The digits with a point, from the first non-zero digit or, when the
  // point comes first, from the point's slot (with an optional 0 before it).
  auto withPoint = [&](bool leadingZero) {
    int k = 0;
    while (k < 7 && k < pointSlot && d[k] == 0) ++k;
    // A row too long for its nine glyphs (a negative value with seven
    // digits after the point) drops the leading 0, never a digit.
    const int64_t glyphs = (nNumber < 0 ? 1 : 0) + 1 + (7 - k) + 1;
    if (leadingZero && k == pointSlot && glyphs <= kMaxGlyphs) w.Put(0);
    for (int j = k; j < 7; ++j) {
      if (j == pointSlot) w.Put(kPoint);
      w.Put(d[j]);
    }
  };

  switch (nPointFlg) {
    case SJP_COMMA1:
      if (zero) {
        w.Put(0);
        w.Put(kPoint);
        PutZeros(w, p < 7 ? p : 7);
      } else {
        withPoint(true);
      }
      break;
    case SJP_COMMA2:
      if (zero) {
        w.Put(kPoint);
        PutZeros(w, p);
      } else {
        withPoint(false);
      }
      break;
    case SJP_ZEROPADDING:
      if (zero) {
        PutZeros(w, p < 7 ? p : 7);
      } else {
        // Padding never pushes a significant digit off the row.
        const int64_t digits = 7 - first;
        const int64_t room = kMaxGlyphs - digits - (nNumber < 0 ? 1 : 0);
        PutZeros(w, p - digits < room ? p - digits : room);
        for (int j = first; j < 7; ++j) w.Put(d[j]);
      }
      break;
    case SJP_BAR:
      if (zero) {
        w.Put(kBar);
      } else if (nNumber > 0) {
        for (int i = 0; i < nNumber && i < 7; ++i) w.Put(kBar);
      }
      break;
    default:  // SJP_OFF and any unknown kind
      if (zero) {
        w.Put(0);
      } else {
        for (int j = first; j < 7; ++j) w.Put(d[j]);
      }
      break;
  }
  w.End();
}

void NumeralSurfaceFrame::SetFontParameter(SJLR_KIND nLR, int* pnArray) {
  for (int i = 0; i < kNumObject; ++i) MultiSurfaceFrame::Enable(i, false);
  if (m_pFontDT == nullptr) return;
  int count = 0;
  while (count < kNumObject && pnArray[count] != kEndCode) ++count;
  auto advance = [this](int code) {
    return code == kPoint ? m_pFontDT->m_fCommaWidth : m_pFontDT->m_fFontWidth;
  };
  float x = 0.0f;
  if (nLR == SJLR_LEFT) {
    for (int k = 0; k < count; ++k) {
      SetNumeralFont(k, pnArray[k], x);
      x += advance(pnArray[k]);
    }
  } else {
    for (int k = 0; k < count; ++k) {
      const int code = pnArray[count - 1 - k];
      x -= advance(code);
      SetNumeralFont(k, code, x);
    }
  }
}

void NumeralSurfaceFrame::SetNumeralFont(int nCnt, int nNumCode, float fLocalPosX) {
  // A code the font has no entry for shows nothing.
  if (m_pFontDT == nullptr || nNumCode < 0 || nNumCode >= kNumGlyphCode) return;
  MultiSurfaceFrame::Enable(nCnt, true);
  const POINT3D pos(fLocalPosX, 0.0f, 0.0f, 1.0f);
  SetPosition(nCnt, &pos);
  const NumeralUV& uv = m_pFontDT->m_UV[nNumCode];
  SetUV(nCnt, uv.m_u0, uv.m_v0, uv.m_u1 - 1.0f, uv.m_v1 - 1.0f);
}
