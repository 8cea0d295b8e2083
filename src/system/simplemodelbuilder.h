#pragma once
// One textured mesh (optionally in a mesh frame under the root, world
// culling off) from a SimpleModelBuilderData: texture image and palette, a
// texture, a material (alpha from the opacity percentage, colour 128, depth
// test and bilinear filtering) and the mesh in the format given. With
// bAutoCrash the builder keeps what it made and releases it when destroyed.
//
// Data without a texture image or a mesh header makes nothing (null).
#include <cstdint>

#include "system/templatelib/vector.h"
#include "heap.h"

class Camera;
class Mesh;
class MeshFrame;
struct MESHHEADER;
struct TEXTUREIMAGEHEADER;

struct SimpleModelBuilderData {
  float fAlpha;
  TEXTUREIMAGEHEADER* lpTexTextureImaget;
  TEXTUREIMAGEHEADER* lpPalTextureImaget;  // may be null
  MESHHEADER* lpKey;
  uint32_t eMeshFormat;
};

class SimpleModelBuilder : public HeapObject {
 public:
  static SimpleModelBuilder* Create() { return new SimpleModelBuilder(); }
  static bool Destroy(SimpleModelBuilder* p) {
    delete p;
    return true;
  }
  SimpleModelBuilder() = default;
  SimpleModelBuilder(const SimpleModelBuilder&) = delete;
  SimpleModelBuilder& operator=(const SimpleModelBuilder&) = delete;
  // Crash of every kept frame, then CrashMesh of every kept mesh.
  virtual ~SimpleModelBuilder();

  // The camera is not used.
  Mesh* CreateMesh(const SimpleModelBuilderData* pAP, Camera* pCamera);
  Mesh* BuildMesh(const SimpleModelBuilderData* pAP, Camera* pCamera, bool bAutoCrash);
  MeshFrame* Build(const SimpleModelBuilderData* pAP, Camera* pCamera, bool bAutoCrash);
  // Releases the mesh's texture image, palette, texture, material and the
  // mesh itself.
  static void CrashMesh(Mesh* pMesh);
  // CrashMesh of the frame's mesh, then the frame.
  static void Crash(MeshFrame* pFrame);

 protected:
  orvane::vector<MeshFrame*> m_meshFrameVect;
  orvane::vector<Mesh*> m_meshVect;
};
