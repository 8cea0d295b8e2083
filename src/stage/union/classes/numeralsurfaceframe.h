#pragma once
// A signed number shown as a row of up to nine glyph sprites cut from one
// font texture (digits, a decimal point, a minus sign or a row of bars),
// with the row's end code after them. It is a multi-sprite frame of ten
// sprites, one per glyph position. The owner sets the number and its format
// at any time; the row is laid out again at the next draw.
#include <cstdint>

#include "system/heap.h"
#include "system/multisurfaceframe.h"

// How the number is written.
enum SJPOIINT_KIND : uint8_t {
  SJP_OFF = 0,          // plain digits
  SJP_COMMA1 = 1,       // a point p digits from the right, with a leading 0
  SJP_COMMA2 = 2,       // the same without the leading 0
  SJP_ZEROPADDING = 3,  // padded with zeros to p digits
  SJP_BAR = 4,          // a row of bars, one per unit up to 7
  SJP_MAX = 5,          // ChangeNum: keep the current kind
};

// Where the row sits against the frame's position.
enum SJLR_KIND : uint8_t {
  SJLR_RIGHT = 0,  // the row ends there
  SJLR_LEFT = 1,   // the row starts there
  SJLR_MAX = 2,    // ChangeNum: keep the current justification
};

class NumeralSurfaceFrame : public MultiSurfaceFrame {
 public:
  // A glyph's rectangle in the font texture; u1 and v1 are exclusive.
  struct NumeralUV {
    float m_u0;
    float m_v0;
    float m_u1;
    float m_v1;
  };
  // The font: the point's advance, every other glyph's advance, and the
  // rectangles of glyph codes 0 to 13.
  struct FontDT : public HeapObject {
    float m_fCommaWidth;
    float m_fFontWidth;
    NumeralUV m_UV[14];
  };

  static constexpr int kNumObject = 10;
  static constexpr int kNumGlyphCode = 14;
  static constexpr int kPoint = 10;
  static constexpr int kBar = 11;
  static constexpr int kEndCode = 14;
  // A row holds at most this many glyphs before its end code.
  static constexpr int kMaxGlyphs = kNumObject - 1;
  // The largest magnitude shown; larger ones show as this.
  static constexpr int kMaxMagnitude = 9999999;

  // pFontDT is copied when bKeepMemoryFontDT is set; otherwise the frame
  // keeps the caller's record, which must outlive it.
  static NumeralSurfaceFrame* Create(Camera* pCamera, Surface* pSurface, unsigned int nStatus,
                                     ALPHA nAlphaMode, FontDT* pFontDT, bool bKeepMemoryFontDT,
                                     SurfaceFrame* pParentSurfaceFrame, PRIORITY nPriority,
                                     PRIPOS nPriPos);
  static bool Destroy(NumeralSurfaceFrame* pFrame);

  NumeralSurfaceFrame(Camera* pCamera, Surface* pSurface, unsigned int nStatus, ALPHA nAlphaMode,
                      FontDT* pFontDT, bool bKeepMemoryFontDT, PRIORITY nPriority);
  // Frees the frame's own copy of the font.
  ~NumeralSurfaceFrame() override;
  // Lays the row out again when the number or its format changed, then
  // draws the ten sprites.
  void FillDisplayList() override;

  void CreateNumeralObject(Surface* pSurface, unsigned int nStatus, ALPHA nAlphaMode);

  // Sets the number; SJP_MAX, a position of -1 and SJLR_MAX keep the
  // current setting. Returns 1.
  int ChangeNum(int nNumber, SJPOIINT_KIND nPointFlg, int nPointPos, SJLR_KIND nLR);
  // A value with nPointPos digits after the point, rounded down after
  // adding half of the next digit: 1.26 with one digit shows 1.2.
  int ChangeNum(float fNumber, int nPointPos, SJLR_KIND nLR);
  int SetNumeralPosition(float x, float y, float z);
  int SetNumeralPosition(POINT3D& pos);
  int SetNumeralEnable(bool bEnable);

  void UpdateFontArrayData();
  void UpdateFontArrayLine();
  // Writes the glyph row of a number into pnArray (ten entries): at most
  // nine glyphs, then the end code.
  static void AnalyzeNumericalValue(int* pnArray, int nNumber, SJPOIINT_KIND nPointFlg,
                                    int nPointPos);
  void SetFontParameter(SJLR_KIND nLR, int* pnArray);
  void SetNumeralFont(int nCnt, int nNumCode, float fLocalPosX);

  int m_anNumeralArray[kNumObject];
  uint8_t m_bFontParameterUpdate;
  FontDT* m_pFontDT;
  uint8_t m_bKeepMemoryFontDT;
  int m_nNumber;
  SJPOIINT_KIND m_nPointFlg;
  int m_nPointPos;
  SJLR_KIND m_nLR;
};
