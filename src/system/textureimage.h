#pragma once
// Texture images: one picture (a texture or a colour palette) in video
// memory, with the prebuilt DMA packets that upload it, one per
// texture-cache page. Images built over the same "PS2TEX" header are shared
// with a reference count, found through 256 buckets keyed by the header's
// address.
//
// A cached image (bTMem) lives in the shared texture cache and is uploaded
// whenever its page holds another image; a resident image has a block of
// its own and is uploaded once.
#include <cstddef>
#include <cstdint>

#include "heap.h"

class DLBuffer;
class GSHeap;

// One level's tag in a "PS2TEX" image, followed by its level data: a VIF
// quadword (NOP, NOP, NOP, DIRECT), a GIF IMAGE tag and the pixels.
struct ImageTag {
  uint16_t m_nWidth;
  uint16_t m_nHeight;
  uint8_t m_psm;
  uint8_t m_tw;
  uint8_t m_th;
  uint8_t m_bPsm32Mode : 1;
  uint8_t reserve : 7;
  uint32_t m_nTotalSize;
  uint16_t m_nQwordTransSize;
  uint16_t pad0;
};
static_assert(sizeof(ImageTag) == 16);
static_assert(offsetof(ImageTag, m_psm) == 4);
static_assert(offsetof(ImageTag, m_nTotalSize) == 8);
static_assert(offsetof(ImageTag, m_nQwordTransSize) == 12);

// The "PS2TEX" header, used in place (16-byte aligned) from a loaded block.
struct TEXTUREIMAGEHEADER {
  char m_sz8Cc[8];
  uint16_t m_nVersion;
  uint8_t m_byFileTagSize;
  uint8_t m_byImageTagSize;
  uint32_t m_nID;
  uint8_t m_nMaxMipLevel : 4;
  uint8_t m_bPalette : 1;
  uint8_t pad0 : 3;
  uint8_t reserve0[3];
  int32_t m_nRefCount;
  uint8_t reserve1[8];
  char m_szFileName[80];
};
static_assert(sizeof(TEXTUREIMAGEHEADER) == 112);
static_assert(offsetof(TEXTUREIMAGEHEADER, m_nVersion) == 8);
static_assert(offsetof(TEXTUREIMAGEHEADER, m_byFileTagSize) == 10);
static_assert(offsetof(TEXTUREIMAGEHEADER, m_nID) == 12);
static_assert(offsetof(TEXTUREIMAGEHEADER, reserve0) == 17);
static_assert(offsetof(TEXTUREIMAGEHEADER, m_nRefCount) == 20);
static_assert(offsetof(TEXTUREIMAGEHEADER, m_szFileName) == 32);

struct GSMIPINFO {
  uint16_t m_nWidth = 0;
  uint16_t m_nHeight = 0;
  uint8_t m_psm = 0;
  uint8_t m_tw = 0;
  uint8_t m_th = 0;
  uint8_t m_bPsm32Mode = 0;
  uint32_t m_nTotalSize = 0;
  uint16_t m_nQwordTransSize = 0;
  uint32_t m_nGSSize = 0;
  uint32_t m_nOffsetAddress = 0;
  uint16_t m_nGSWidth = 0;
  uint16_t m_nGSHeight = 0;
};

struct GSHEAPINFO {
  static constexpr int kMaxLevels = 7;
  uint32_t m_nGSTotalSize = 0;
  GSMIPINFO m_gsMipInfo[kMaxLevels];
};

class TextureImage;

// What a header check found. Anything but kOk means the image is not built.
enum class TexCheck : uint8_t {
  kOk,
  kShortBlock,      // the block is smaller than the header
  kBadTagSizes,     // header or image tag size not the format's 112 and 16
  kTooManyLevels,   // highest mip level above 6 (the geometry table has 7)
  kTagPastBlock,    // a level's tag lies outside the block
  kUnknownPsm,      // a pixel storage mode the chip does not know
  kBadPsm32Mode,    // the 32-bit upload mode on a mode other than PSMT8/PSMT4
  kBadDimensions,   // a level of width or height 0 or above 1024
  kBadLevelSize,    // a level's sizes disagree with its dimensions or each other
  kLevelPastBlock,  // a level's data runs past the end of the block
  kBadLevelData,    // the level data's DIRECT or GIF IMAGE tag disagrees with its size
  kTooLarge,        // more video memory than the chip has
};
const char* TexCheckName(TexCheck check);

// A node of a sharing bucket.
class TextureImageList : public HeapObject {
 public:
  TextureImageList() : m_lpNext(this), m_lpPrev(this), m_lpTextureImage(nullptr) {}
  virtual ~TextureImageList() = default;
  TextureImageList(const TextureImageList&) = delete;
  TextureImageList& operator=(const TextureImageList&) = delete;

  TextureImageList* m_lpNext;
  TextureImageList* m_lpPrev;
  TextureImage* m_lpTextureImage;
};

class TextureImage : public HeapObject {
 public:
  static constexpr int kNumBucket = 256;
  static constexpr uint16_t kMaxTMemPage = 4;
  static constexpr uint32_t kPalettePageWords = 0x800;
  static constexpr uint32_t kCacheContinued = 0xFFFFFFFFu;

  // Block size of a header whose block is not known: only the image's own
  // consistency is checked.
  static constexpr std::size_t kUnknownBlockSize = ~std::size_t{0};

  // Built from a header. With nNumDLBuffer 0 the image builds its own upload
  // packets (one per cache page); a subclass that uploads by itself passes
  // its page count and size and fills the buffer.
  TextureImage(TEXTUREIMAGEHEADER* lpTIH, bool bTMem, int nTexAddress, uint16_t nNumDLBuffer,
               uint32_t nDLSize);
  // A single-level image of a size, filled on the GS side (frame-buffer and
  // movie images); its DLBuffer has nNumDLBuffer pages of nDLSize words when
  // nNumDLBuffer is not 0, which the subclass fills.
  TextureImage(uint16_t nWidth, uint16_t nHeight, uint8_t nPsm, bool bTMem, int nTexAddress,
               uint16_t nNumDLBuffer, uint32_t nDLSize);
  virtual ~TextureImage();
  TextureImage(const TextureImage&) = delete;
  TextureImage& operator=(const TextureImage&) = delete;

  virtual TextureImage* GetTextureImage() { return this; }
  virtual TextureImage* GetFBTextureImage() { return nullptr; }
  virtual TextureImage* GetMovieTextureImage() { return nullptr; }
  virtual TextureImage* GetMultipleTextureImage() { return nullptr; }
  virtual TextureImage* GetDirectTextureImage() { return nullptr; }
  virtual TextureImage* GetBufferTextureImage() { return nullptr; }
  // Puts the upload into dl (or the current display list when dl is null)
  // when it is needed. Returns the new end of dl, dl unchanged when nothing
  // was written, null when the display list was used.
  virtual uint32_t* FillDisplayList(uint32_t* dl, uint16_t page);
  virtual bool IsEqual(TEXTUREIMAGEHEADER* header) const { return header == m_lpTIH; }

  // Static state of the sharing buckets and the texture cache.
  static void Init();
  // Carves the cache: numPage pages of pageSize words for textures and
  // numPage pages of 0x800 words for palettes (1 to 4 pages).
  static void ReserveTMem(uint16_t numPage, uint32_t pageSize);
  static void ReleaseTMem();
  static void InvalidateTMem();

  // Checks a "PS2TEX" image of blockSize bytes (kUnknownBlockSize: the
  // image's own consistency only). Reads nothing outside the block.
  static TexCheck CheckHeader(const TEXTUREIMAGEHEADER* header,
                              std::size_t blockSize = kUnknownBlockSize);
  // Bytes the image occupies from its header to the end of its last level
  // (0 when the check fails).
  static std::size_t ImageBytes(const TEXTUREIMAGEHEADER* header,
                                std::size_t blockSize = kUnknownBlockSize);

  // The image shared for header, or a new one. Null (with a message naming
  // the fault) for a header that fails CheckHeader. The form with the block
  // size also checks that every level lies inside the block.
  static TextureImage* Create(TEXTUREIMAGEHEADER* header, bool bTMem, int nTexAddress);
  static TextureImage* Create(TEXTUREIMAGEHEADER* header, std::size_t blockSize, bool bTMem,
                              int nTexAddress);
  static bool Destroy(TextureImage* image);
  static TextureImageList* Find(TEXTUREIMAGEHEADER* header);
  static int GetTILIndex(const TEXTUREIMAGEHEADER* header);
  static bool InsertList(TextureImage* image);

  static ImageTag* GetImageTag(TEXTUREIMAGEHEADER* header, int level);
  static int GetBitDepth(int psm);
  static uint16_t GetGSAlignedWidth(uint16_t width, uint16_t height, int psm, int level,
                                    uint16_t* alignedHeight);
  static uint32_t CalcGSSize(uint32_t width, uint32_t height, int psm, int level);
  static void SetGSHeapInfo(GSHEAPINFO* info, TEXTUREIMAGEHEADER* header, int maxMipLevel);
  // One level of a size; its GS size covers the page-rounded rectangle.
  static void SetGSHeapInfo(GSHEAPINFO* info, uint16_t width, uint16_t height, uint8_t psm);
  // The upload packet of an image at GS word address nTexAddress; returns
  // the end of what it wrote.
  static uint32_t* FillLoadImageDL(uint32_t* dl, uint32_t nTexAddress, const GSHEAPINFO* info,
                                   TEXTUREIMAGEHEADER* header);
  static void SetTMemCacheReservedID(uint16_t page, uint16_t numPage, uint32_t id);

  // The MIPTBP1/MIPTBP2 packet (a DMA CNT piece) of the image's levels 1 to
  // 6 placed at cache page `page`; nothing when the image has no mip level.
  // Returns the new end of dl (dl when nothing was written).
  uint32_t* FillMipTbpDL(uint32_t* dl, uint16_t page);
  // MIPTBP1 (levels 1-3) and MIPTBP2 (levels 4-6) values at page.
  uint64_t GetMipTbp1(uint16_t page) const;
  uint64_t GetMipTbp2(uint16_t page) const;
  // GS word address of the image when it sits at cache page `page` (a
  // resident image ignores the page).
  uint32_t GetPageAddress(uint16_t page) const;

  void CreateDLBuffer(uint32_t words, uint16_t pages);
  void DestroyDLBuffer();
  void UpdateNumPage(bool bPalette);

  int GetRefCount() const { return m_nRefCount; }
  TEXTUREIMAGEHEADER* GetHeader() const { return m_lpTIH; }
  const GSHEAPINFO& GetGSHeapInfo() const { return m_gsHeapInfo; }
  uint32_t GetTexAddress() const { return m_nTexAddress; }
  uint32_t GetTexSize() const { return m_nTexSize; }
  uint16_t GetNumTexPage() const { return m_nNumTexPage; }
  bool IsTMem() const { return m_bTMem != 0; }
  bool IsFixTransEnd() const { return m_bFixTransEnd != 0; }
  uint32_t GetID() const { return m_nID; }
  uint32_t GetReservedGSSize() const { return m_nReservedGSSize; }
  bool IsPalette() const { return m_bPalette != 0; }
  uint8_t GetMaxMipLevel() const { return m_nMaxMipLevel; }
  DLBuffer* GetDLBuffer() const { return m_pDLBuffer; }
  // The id the cache tables record for this image.
  uint32_t GetCacheID() const;

  static uint16_t GetNumTMemPage() { return s_nNumTMemPage; }
  static uint32_t GetTMemPageSize() { return s_nwTMemPageSize; }
  static GSHeap* GetTMemGSHeap() { return s_lpTMemGSHeap; }
  static GSHeap* GetPalTMemGSHeap() { return s_lpPalTMemGSHeap; }
  static uint32_t GetTMemCacheReservedID(uint16_t page) {
    return page < kMaxTMemPage ? s_nTMemCacheReservedID[page] : 0;
  }
  static uint32_t GetPalTMemCacheReservedID(uint16_t page) {
    return page < kMaxTMemPage ? s_nPalTMemCacheReservedID[page] : 0;
  }

 protected:
  // Takes the image's place in video memory: the fixed address, the cache
  // area, or a block of its own (a cached image larger than the cache
  // becomes resident).
  void Place();

  int m_nRefCount = -1;
  TEXTUREIMAGEHEADER* m_lpTIH = nullptr;
  GSHeap* m_lpGSHeap = nullptr;
  GSHEAPINFO m_gsHeapInfo{};
  uint16_t m_nNumDLBuffer = 0;
  DLBuffer* m_pDLBuffer = nullptr;
  uint8_t m_byFileTagSize = 112;
  uint8_t m_byImageTagSize = 16;
  uint32_t m_nID = 0;
  uint8_t m_nMaxMipLevel = 0;
  uint8_t m_bPalette = 0;
  uint16_t m_nNumTexPage = 0;
  uint32_t m_nTexAddress = 0;
  uint32_t m_nTexSize = 0;
  uint32_t m_nReservedGSSize = 0;
  uint8_t m_bTMem = 0;
  uint8_t m_bFixTexAddress = 0;
  uint8_t m_bUpdateRequest = 1;
  uint8_t m_bFixTransEnd = 0;

  static TextureImageList s_rootTextureImageList[kNumBucket];
  static uint16_t s_nNumTMemPage;
  static uint32_t s_nwTMemPageSize;
  static GSHeap* s_lpTMemGSHeap;
  static GSHeap* s_lpPalTMemGSHeap;
  static uint32_t s_nTMemCacheReservedID[kMaxTMemPage];
  static uint32_t s_nPalTMemCacheReservedID[kMaxTMemPage];
};
