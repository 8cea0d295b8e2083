#include "lib/lurepartscene.h"

#include <cmath>

#include "lib/commonchunk.h"
#include "lib/lurechunks.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel.h"
#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/cdvd.h"
#include "system/cdvdfile.h"
#include "system/displaylist.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/hostfile.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/process.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/unionresource.h"
#include "system/viewport.h"

extern DisplayList* lpDL;

namespace tools {

namespace {

int Silent(int) { return 0; }
int SilentPos(int, uint8_t) { return 0; }

}  // namespace

SharedArchive LureArchive(unsigned int model, unsigned int label, const Bytes& patch) {
  static std::shared_ptr<const Bytes> archives[lurechunk::kModelNum];
  if (model >= lurechunk::kModelNum) return {};
  if (archives[model] == nullptr) {
    archives[model] = std::make_shared<const Bytes>(
        WriteBinder({{"LURE.CHK", LureChunkFile(static_cast<int>(model))}}));
  }
  SharedArchive disc{archives[model], ~std::size_t{0}, {}};
  if (label < lurechunk::LureChunkLabelNum(model)) {
    disc.replaced = 0;
    disc.replacement = LureChunkFileWithBlock(static_cast<int>(model), static_cast<int>(label), patch);
  }
  return disc;
}

LureScene::LureScene(SharedArchive disc) {
  platform::Kernel::Reset();
  Cdvd::ResetCDVDSemaphore();
  platform::Disc::Instance().Reset();
  FileBinderManager::Instance()->Finalize();
  FileBinder::InitResource();
  CdvdFile::InitResource();
  HostFile::InitResource();
  platform::Disc::Instance().Insert(MakeSharedArchiveImage(std::move(disc)));
  Cdvd::Init();
  char message[256] = "";
  FileBinderManager::Instance()->Initialize(message, sizeof message);

  Heap::Clear();
  Motion::ClearFrameDataCache();
  m_dl = std::make_unique<DisplayList>();
  m_spr = std::make_unique<ScratchPad>();
  m_savedDL = lpDL;
  m_savedSPR = GetSPR();
  lpDL = m_dl.get();
  SetSPR(m_spr.get());
  m_dl->Open();
  platform::gs::TheGs().Reset();
  platform::gs::TheDma().Reset();
  GSHeap::Init(0x69000);
  Texture::Init();
  MultiTexture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  Mesh::Init();
  Camera::Init();
  m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_cam = Camera::CreateHandle(POINT3D(380, 190, 330), POINT3D(0, 100, 120), POINT3D(0, 1, 0), m_view, nullptr);
  MeshFrame::Reserve(4096);
  Process::Init();
}

LureScene::~LureScene() {
  Process::ShutDown();
  Process::Clear();
  MeshFrame::Release();
  ViewPort::Destroy(m_view);
  Camera::Exit();
  Mesh::Exit();
  TextureImage::ReleaseTMem();
  GSHeap::Clear();
  lpDL = m_savedDL;
  SetSPR(m_savedSPR);
  CdvdFile::CloseAll();
  FileBinderManager::Instance()->Finalize();
  platform::Disc::Instance().Reset();
  Motion::ClearFrameDataCache();
  Heap::Clear();
}

void PrepareLureArchives() {
  for (unsigned int model = 0; model < lurechunk::kModelNum; ++model) (void)LureArchive(model, 0, {});
}

LurePartScene::LurePartScene(unsigned int model, const Bytes& file, bool effectModels)
    : LurePartScene(model,
                    model < lurechunk::kModelNum
                        ? std::make_unique<LureScene>(SharedArchive{
                              std::make_shared<const Bytes>(WriteBinder({{"LURE.CHK", file}})), ~std::size_t{0}, {}})
                        : nullptr,
                    effectModels) {}

LurePartScene::LurePartScene(unsigned int model, SharedArchive disc, bool effectModels)
    : LurePartScene(model, model < lurechunk::kModelNum ? std::make_unique<LureScene>(std::move(disc)) : nullptr,
                    effectModels) {}

LurePartScene::LurePartScene(unsigned int model, std::unique_ptr<LureScene> scene, bool effectModels)
    : m_scene(std::move(scene)) {
  if (model >= lurechunk::kModelNum) return;
  if (effectModels) {
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
    m_common = LoadSharedCommonChunk(m_commonNames, m_commonLabels);
  }
  m_savedSdSet = LureOperatorProc::s_pfnSdSet;
  m_savedSdSetPos = LureOperatorProc::s_pfnSdSetPos;
  LureOperatorProc::s_pfnSdSet = Silent;
  LureOperatorProc::s_pfnSdSetPos = SilentPos;
  ChunkLoad2* load = ChunkLoad2::Create();
  load->SetChunkLoadInfo("LURE.CHK", static_cast<int>(lurechunk::LureChunkLabelNum(model)),
                         lurechunk::LureChunkLabelList(model));
  bool loaded = false;
  for (int i = 0; i < 100000 && !(loaded = load->LoadChunkData()); ++i) CdvdFile::Drive();
  if (!loaded) {
    ChunkLoad2::Destroy(load);
    return;
  }
  const auto kind = static_cast<LURE_KIND>(model < 19 ? model * 2 : 38 + (model - 19) % 5 * 2);
  const auto rig = static_cast<RIG_KIND>(model < 19 ? 0 : (model - 19) / 5);
  m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_camera = CameraEx::CreateHandle(POINT3D(0, 3, 25, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
  m_select = CameraEx::CreateHandle(POINT3D(0, 3, 25, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
  auto* lure = new LureOperatorProc();
  lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
  if (!lure->SetLureKind(kind, rig)) {
    delete lure;
    ChunkLoad2::Destroy(load);
    return;
  }
  lure->m_smpChunkLoad = load;
  lure->m_lpCameraEx = m_camera;
  lure->m_lpSelectLureCameraEx = m_select;
  lure->m_smpSelectLureMeshFrame = MeshFrame::Create(m_select, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  lure->m_smpLureAppendModelCreator = LureAppendModelCreator::Create(load, kind, rig);
  lure->m_smpSelectLureLine1 = Line::Create(m_select, 16, 0x1);
  lure->m_smpSelectLureLine2 = Line::Create(m_select, 16, 0x1);
  lure->m_smpSelectLureLine3 = Line::Create(m_select, 16, 0x1);
  lure->m_smpSelectLureLine4 = Line::Create(m_select, 16, 0x1);
  lure->m_bEnableSelectLureLine = 1;
  lure->SetLureEnableSoundEffect(true);
  for (unsigned int slot = 0; slot < LureOperatorProc::kEffectSlotNum; ++slot) {
    lure->SetLureEffectManagerProc(EffectManagerProc::CreateEffectManagerProc(
                                       nullptr, m_camera, EffectManagerProc::EF_RIPPLE_SMALL, 2, nullptr),
                                   slot);
  }
  lure->SetSoftLureAppendSetting();
  lure->SetHardLureAppendSetting();
  lure->m_nLureTransState = LureOperatorProc::LTRANS_NORMAL;
  lure->m_fWaterSurface_Y = 0.0f;
  lure->m_fNowLineLength = 30.0f;
  lure->m_RodEdgePos = POINT3D(0.0f, 8.0f, 30.0f, 1.0f);
  m_lure = lure;
}

LurePartScene::~LurePartScene() {
  // Models and motions are used in place from the loader's blocks: the
  // loader goes after everything that refers to them.
  ChunkLoad2* load = m_lure != nullptr ? m_lure->m_smpChunkLoad.release() : nullptr;
  delete m_lure;
  ChunkLoad2::Destroy(load);
  if (m_camera != nullptr) Camera::Destroy(m_camera);
  if (m_select != nullptr) Camera::Destroy(m_select);
  if (m_view != nullptr) ViewPort::Destroy(m_view);
  if (m_savedSdSet != nullptr) LureOperatorProc::s_pfnSdSet = m_savedSdSet;
  if (m_savedSdSetPos != nullptr) LureOperatorProc::s_pfnSdSetPos = m_savedSdSetPos;
  // The effects' models are read from the common blocks: they go with the
  // scene's processes before the blocks do.
  m_scene.reset();
  if (m_common) {
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
  }
}

void LurePartScene::Step(const POINT3D& move, unsigned int kind, bool rodAction) {
  if (m_lure == nullptr) return;
  LureOperatorProc& l = *m_lure;
  POINT3D& t = l.m_smpMeshFrame->t;
  t = POINT3D(t.x + move.x, t.y + move.y, t.z + move.z, 1.0f);
  l.m_LureMoveValue = move;
  l.m_fLureMoveValue = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
  l.m_bLureMoved = l.m_fLureMoveValue > 0.0f ? 1 : 0;
  l.m_bRodAction = rodAction ? 1 : 0;
  l.m_LureTargetPos = t;
  const auto k = static_cast<LureMotion::LURE_MOTION_KIND>(kind % LureMotion::LMK_NUM);
  l.m_smpLureMotion->ChangeMotion(k, false, false, 0.0f, false, false);
  l.ControlLureAppendMotion(static_cast<LURE_APPEND_MOTION_KIND>(k), 1.0f);
  if (k == LureMotion::LMK_ACTION) {
    if (m_fCtr == 0.0f) l.CalcMotionPassParmInit();
    l.CalcTransRotMotionPass(m_fCtr);
    m_fCtr += 1.0f;
  } else {
    m_fCtr = 0.0f;
  }
  l.SetLureHitObstacleSE();
  l.CheckLureOverWaterSurface();
  l.CalcHookPosition();
  l.CalcHookRotation();
  l.CalcDoubleSwisherPropellerRotation();
  l.SetLureEffect();
  l.SetLureSoundEffect();
  l.ControlLureSelect();
}

bool LurePartScene::Finite() const {
  if (m_lure == nullptr) return true;
  const LureOperatorProc& l = *m_lure;
  const MeshFrame* frames[] = {l.m_smpMeshFrame, l.m_asmpHookMeshFrame[0], l.m_asmpHookMeshFrame[1],
                               l.m_smpSplitRingMeshFrame, l.m_smpRigMeshFrame, l.m_asmpSelectLureHookMeshFrame[0],
                               l.m_asmpSelectLureHookMeshFrame[1], l.m_smpDoubleSwisherFrontPropellerMeshFrame};
  for (const MeshFrame* f : frames) {
    if (f != nullptr && !(std::isfinite(f->t.x) && std::isfinite(f->t.y) && std::isfinite(f->t.z))) return false;
  }
  return std::isfinite(l.m_SplitRingLineEyePos.x) && std::isfinite(l.m_SplitRingDirection.x);
}

}  // namespace tools
