// The lake shore's scenery made from an arbitrary chunk file: the input is
// the chunk ("LKSCENE.CHK" and its broken variants seed it), linked by the
// scenery's label list as the scene loader links it; the scenery is built,
// its fields updated and the tree walked and drawn for one camera. A table
// whose counts, offsets, labels, formats or values lie, or a cut mesh or
// texture block, must be refused with a reason, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/chunkinmemory.h"
#include "stage/union/classes/lakescenery.h"
#include "system/camera.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/viewport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lists the texture, mesh and frame objects build their packets on.
  static DisplayList dl;
  static ScratchPad spr;
  static bool once = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    lpDL = &dl;
    SetSPR(&spr);
    return true;
  }();
  (void)once;
  if (size > (1u << 20)) return 0;
  dl.Open();
  // The chunk lives in the engine arena, 16-byte aligned, as a loaded one.
  auto* raw = static_cast<uint8_t*>(HeapObject::operator new[](size + 32));
  auto* image = reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(raw) + 15) & ~std::uintptr_t{15});
  if (size > 0) std::memcpy(image, data, size);

  GSHeap::Init(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
  Texture::Init();
  MultiTexture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  Mesh::Init();
  Camera::Init();
  MeshFrame::Reserve(4096);

  auto* load = new tools::ChunkLoadInMemory(image, static_cast<uint32_t>(size), lakescenery::kLabels,
                                            lakescenery::kNumLabels);
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* cam =
      Camera::CreateHandle(POINT3D(512, 30, 512, 1), POINT3D(100, 20, 60, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  char why[160] = "";
  LakeScenery* s = LakeScenery::Create(load, cam, nullptr, why, sizeof why);
  if (s == nullptr && why[0] == '\0') std::abort();  // a refusal always says why
  if (s != nullptr) {
    s->Update();
    MeshFrame::CameraArray cams;
    cams.push_back(cam);
    cam->Update();
    MeshFrame::EntryAllOnCamera(&cams);
    for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
      MeshFrame* f = cam->m_mfVector[k];
      f->m_lpViewingCamera = cam;
      f->FillDisplayList();
    }
    LakeScenery::Destroy(s);
  }
  // The same table built as fogged copies in multi-mesh frames, as the
  // opening demo builds its shore.
  why[0] = '\0';
  LakeScenery* copies = LakeScenery::CreateCopies(load, cam, why, sizeof why);
  if (copies == nullptr && why[0] == '\0') std::abort();
  if (copies != nullptr) LakeScenery::Destroy(copies);

  ChunkLoad::Destroy(load);
  MeshFrame::Release();
  ViewPort::Destroy(view);
  Camera::Exit();
  Mesh::Exit();
  TextureImage::ReleaseTMem();
  GSHeap::Clear();
  HeapObject::operator delete[](raw);
  Heap::Clear();
  return 0;
}
