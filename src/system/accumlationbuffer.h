#pragma once
// One screen-sized area of video memory reserved per stage for the stages
// that ask for it (full-screen filters would draw there).
#include <cstdint>

class GSHeap;

class AccumlationBuffer {
 public:
  static AccumlationBuffer* Instance();
  static void Init() {}
  static void Exit() {}

  virtual ~AccumlationBuffer();
  AccumlationBuffer(const AccumlationBuffer&) = delete;
  AccumlationBuffer& operator=(const AccumlationBuffer&) = delete;

  // Reserves nWidth x nHeight pixels of psm (a block reserved before is
  // released first).
  bool Reserve(unsigned short nWidth, unsigned short nHeight, unsigned char psm);
  bool Release();

  GSHeap* GetGSHeap() const { return m_lpGSHeap; }
  unsigned short GetWidth() const { return m_nWidth; }
  unsigned short GetHeight() const { return m_nHeight; }
  unsigned char GetPsm() const { return m_psm; }

 private:
  AccumlationBuffer() = default;

  GSHeap* m_lpGSHeap = nullptr;
  unsigned short m_nWidth = 0;
  unsigned short m_nHeight = 0;
  unsigned char m_psm = 0;
};
