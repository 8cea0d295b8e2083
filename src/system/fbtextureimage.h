#pragma once
// A texture image that receives a camera's finished picture: after the
// camera has been drawn, the chip draws the buffer being drawn as a
// textured sprite into the image (drawing context 2, so the camera's own
// context 1 state is left alone), and materials then use it as an ordinary
// texture. It never needs an upload of its own.
#include <cstdint>

#include "heap.h"
#include "textureimage.h"

class Camera;
class FBTextureImage;

// A node of the list of frame-buffer images, in creation order.
class FBTIList : public HeapObject {
 public:
  FBTIList() : m_lpNext(this), m_lpPrev(this), m_lpFBTextureImage(nullptr) {}
  virtual ~FBTIList() = default;
  FBTIList(const FBTIList&) = delete;
  FBTIList& operator=(const FBTIList&) = delete;

  FBTIList* m_lpNext;
  FBTIList* m_lpPrev;
  FBTextureImage* m_lpFBTextureImage;
};

class FBTextureImage : public TextureImage {
 public:
  static FBTextureImage* Create(Camera* lpCamera, uint16_t nWidth, uint16_t nHeight, uint8_t nPsm,
                                bool bTMem, int nTexAddress);
  static bool Destroy(FBTextureImage* image);
  // Forgets the list (stage start; the images went with the heap).
  static void Init();
  // Captures the picture into every enabled image of lpCamera.
  static void StoreFB(Camera* lpCamera);

  FBTextureImage(Camera* lpCamera, uint16_t nWidth, uint16_t nHeight, uint8_t nPsm, bool bTMem,
                 int nTexAddress);
  ~FBTextureImage() override;

  TextureImage* GetTextureImage() override { return nullptr; }
  TextureImage* GetFBTextureImage() override { return this; }
  uint32_t* FillDisplayList(uint32_t* dl, uint16_t page) override;

  // Appends the capture to the current display list.
  void FillStoreFBDisplayList();

  // The source rectangle on the screen, inclusive; all 0: the whole screen.
  void SetRect(uint16_t u0, uint16_t v0, uint16_t u1, uint16_t v1) {
    m_u0 = u0;
    m_v0 = v0;
    m_u1 = u1;
    m_v1 = v1;
  }
  void SetEnable(bool bEnable) { m_bEnable = bEnable ? 1 : 0; }
  bool IsEnable() const { return m_bEnable != 0; }
  Camera* GetCamera() const { return m_lpCamera; }
  void SetCamera(Camera* lpCamera) { m_lpCamera = lpCamera; }

  static FBTIList* GetRoot() { return &m_rootFBTIList; }

 private:
  TEXTUREIMAGEHEADER m_FBTIH;
  Camera* m_lpCamera;
  uint16_t m_u0;
  uint16_t m_v0;
  uint16_t m_u1;
  uint16_t m_v1;
  uint8_t m_bEnable;

  static FBTIList m_rootFBTIList;
};
