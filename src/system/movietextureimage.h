#pragma once
// A texture image that plays an intra-coded movie held in main memory on
// the image unit: each step decodes pictures into RGB32 macroblocks and
// refreshes the prebuilt upload fragment of every macroblock; drawing the
// image uploads them into video memory.
//
// Movie data: bytes 8-9 width, 10-11 height (multiples of 16, at most the
// size the image was made for), 12-15 the number of pictures, from byte 16
// the image unit's bitstream (see docs/fades.md). Data that does not fit
// is refused by SetMovie.
#include <cstdint>

#include "heap.h"
#include "textureimage.h"

class DLBuffer;

// The upload fragment of one macroblock: VIF DIRECT 65, a GIF IMAGE tag of
// 64 quadwords, and 16 x 16 RGB32 pixels.
struct MOVIEMB {
  uint32_t VifCode[4];
  uint64_t GifTag[2];
  uint8_t Rgb32[1024];
};
static_assert(sizeof(MOVIEMB) == 1056);

class MovieTextureImage : public TextureImage {
 public:
  enum STATUS : uint8_t { STOP = 0, PLAY = 1, PAUSE = 2 };
  static constexpr uint32_t kToIpuDlBytes = 32768;
  // Macroblocks one from-IPU transfer may take (its count is 16 bits).
  static constexpr int kMaxMBPerTransfer = 1023;

  static MovieTextureImage* Create(uint16_t nWidth, uint16_t nHeight, bool bTMem);
  static bool Destroy(TextureImage* image);
  // Waits for the image unit, resets it and clears its input (stage start).
  static void Init();
  // Advances every movie image of the buckets (once per frame).
  static void ExecMovie();

  MovieTextureImage(uint16_t nWidth, uint16_t nHeight, bool bTMem);
  ~MovieTextureImage() override;

  TextureImage* GetTextureImage() override { return nullptr; }
  TextureImage* GetMovieTextureImage() override { return this; }
  uint32_t* FillDisplayList(uint32_t* dl, uint16_t page) override;

  // Attaches movie data (in the engine arena). False, with no movie
  // attached, for data that is too short, outside the arena, of a size
  // that is not whole macroblocks or larger than the image, without
  // pictures, or whose feed would not fit its buffer.
  bool SetMovie(const void* lpBs, uint32_t nBsSize);
  void ResetMovie();
  void PlayMovie(bool bRepeat);
  void PauseMovie();
  void StopMovie();
  void UpdateMovie();
  // Pictures per movie step, 0 to 60 (0.5: one picture every second frame).
  void SetFrameRate(float fRate);

  STATUS GetStatus() const { return m_nMovieStatus; }
  uint32_t GetFrame() const { return m_nFrame; }
  uint32_t GetFrameNum() const { return m_nFrameNum; }
  int GetMBX() const { return m_nMBX; }
  int GetMBY() const { return m_nMBY; }
  int GetMaxMBX() const { return m_nMaxMBX; }
  int GetMaxMBY() const { return m_nMaxMBY; }
  const uint8_t* GetRgb32() const { return m_lpRgb32; }
  DLBuffer* GetMovieDLBuffer() const { return m_lpDLBuffer; }

 private:
  void DecodeMovieToMem();
  bool FillDisplayListToIPU();
  uint8_t GetDecFlags();

  TEXTUREIMAGEHEADER m_MovieTIH;
  const uint8_t* m_lpBs;
  uint32_t m_nBsSize;
  uint32_t m_nFrame;
  uint32_t m_nFrameNum;
  float m_fFrame;
  float m_fFrameRate;
  uint32_t* m_lpToIpuDl;
  STATUS m_nMovieStatus;
  uint16_t m_nMovieWidth;
  uint16_t m_nMovieHeight;
  int m_nMaxMBX;
  int m_nMaxMBY;
  int m_nMBX;
  int m_nMBY;
  uint8_t* m_lpRgb32;
  DLBuffer* m_lpDLBuffer;
  uint8_t m_bRepeat;
  // Bitstream bytes the feed covers. Nothing reads it yet; it stays so the
  // object keeps its size, and with it the heap's figures.
  [[maybe_unused]] uint32_t m_nFeedBytes;
};
