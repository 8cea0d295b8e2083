#include "stage/openingdemo/process/openingdemoproc.h"

#include <cmath>
#include <cstdio>

#include "stage/stage/stage.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/humancreatorproc.h"
#include "stage/union/process/cloudproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/loaddispproc.h"
#include "stage/union/process/timemanagerproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/meshframe.h"
#include "system/stagemanager.h"
#include "system_davi/gamework.h"

namespace {

// 0: follow the stand-in scenes (see the header).
int s_nPicturesPerPath = 0;

// Until the first path places it: high over the boat, looking at it.
const POINT3D kFirstEye(512.0f, 120.0f, 900.0f, 1.0f);

}  // namespace

const POINT3D OpeningDemoProc::kBoatPos(512.0f, 0.0f, 700.0f, 1.0f);

void OpeningDemoProc::SetPicturesPerPath(int nPictures) { s_nPicturesPerPath = nPictures < 0 ? 0 : nPictures; }

int OpeningDemoProc::GetPicturesPerPath() {
  if (s_nPicturesPerPath > 0) return s_nPicturesPerPath;
  const int n = StandInSceneProc::GetPictures() / 5;
  return n < 1 ? 1 : n;
}

OpeningDemoProc::OpeningDemoProc() { SetProcessName("OpeningDemoProc"); }

OpeningDemoProc::~OpeningDemoProc() {
  // The pieces first (they draw on the world's cameras and read its lake),
  // then the world and the angler's loader.
  while (Process* child = GetChild()) delete child;
  m_world.Release();
  HumanChunkLoader::Destroy();
  // The demo's hour is its own: the next scene's day starts where the game
  // state's clock stood before the demo.
  GameWork::Instance()->m_gametime = m_KeptTime;
}

bool OpeningDemoProc::OnCreate() {
  SetOuting();
  m_world.MakeCameras(this, kFirstEye, kBoatPos);
  m_world.StartLoads();
  m_world.StartShoreLoad();
  return true;
}

void OpeningDemoProc::SetOuting() {
  LakeWorld::SetOuting(OPENINGDEMO_MODE);
  // The month and the weather are the game state's; the demo sets only the
  // hour, and its clock runs at the game clock's pace.
  m_KeptTime = GameWork::Instance()->m_gametime;
  TimeManagerProc::SetTime(static_cast<unsigned char>(kDawnHour), 0, 0);
}

bool OpeningDemoProc::OnIdle() {
  switch (m_nStep) {
    case STEP_LOAD:
      if (m_world.LoadsDone()) m_nStep = STEP_BUILD;
      break;
    case STEP_BUILD:
      if (Build()) {
        m_nStep = STEP_ANGLER;
      } else {
        EndLoading();
        LeaveScene();
      }
      break;
    case STEP_ANGLER:
      if (!m_world.IsWeatherShown()) {
        // The weather made its pieces in its first walk.
        m_world.ShowWeather();
        if (m_world.GetWeather()->m_lpCloudProc != nullptr) {
          m_world.GetWeather()->m_lpCloudProc->SetCloudHeight(kCloudHeight);
        }
      }
      // The creator publishes the angler only once his rod hangs on him.
      if (m_lpAnglerCreator->GetHumanProcPtr() != nullptr) {
        m_lpAngler = m_lpAnglerCreator->GetHumanProcPtr();
        if (MeshFrame* body = m_lpAngler->GetHumanMeshFrame()) {
          // He is made facing +z and turns with the boat.
          body->r.y = kBoatHeading * 3.14159265f / 180.0f;
          m_world.SortModel(body);
        }
        // The path's first picture is this one's walk.
        m_nStep = STEP_FADE;
        StartPath(0);
        Play();
      }
      break;
    case STEP_FADE:
      // The loading screen fades out over the first path, then is ended.
      if (m_lpLoadDispProc == nullptr) {
        m_nStep = STEP_PLAY;
      } else if (!m_bFading) {
        m_lpLoadDispProc->SetFadeOut();
        m_bFading = true;
      } else if (m_lpLoadDispProc->IsFadeOutEnd()) {
        EndLoading();
        m_nStep = STEP_PLAY;
      }
      Play();
      break;
    case STEP_PLAY:
      Play();
      break;
    case STEP_LEFT:
      break;
  }
  if (m_lpGameCamera != nullptr) {
    m_world.AimSky(m_world.GetOperator()->GetPosition(), m_world.GetOperator()->GetLookPos());
  }
  m_world.StepWater();
  return true;
}

bool OpeningDemoProc::Build() {
  if (!m_world.BuildLake("opening demo")) return false;
  m_world.BuildShore("opening demo");
  m_world.BuildWeather(this);

  m_lpAnglerCreator =
      HumanCreatorProc::Create(this, static_cast<unsigned int>(GameWork::Instance()->GetPlayerCharactor(PLAYER_1)),
                               3, m_world.GetMainCamera(), m_world.GetMainCamera(), m_world.GetMainCamera(), nullptr);
  if (m_lpAnglerCreator == nullptr) return false;
  m_lpAnglerCreator->m_InitPos = POINT3D(kBoatPos.x, kBoatPos.y + kDeckHeight, kBoatPos.z, 1.0f);
  m_lpAnglerCreator->m_bShadow = true;
  m_lpAnglerCreator->CreateRod(0, 0);
  // The depth sort of the scene's models; the angler joins it once he is
  // made.
  m_world.MakeDepthSort(this);

  m_lpGameCamera = GameCameraProc::CreateGameCamera(this, m_world.GetOperator());
  m_lpGameCamera->m_nMode = 0;
  m_lpGameCamera->m_pTopographiesUp = m_world.GetLake();
  m_lpGameCamera->m_pTopographiesDown = m_world.GetLake();
  m_lpGameCamera->SetBasePos(Vector(kBoatPos, 1.0f));
  m_lpGameCamera->m_fBaseRot_Y = kBoatHeading;
  // No logic until the angler is there: the first path starts whole with
  // the first picture that shows it.
  m_lpGameCamera->ChangeLogic(0, 0);
  return true;
}

void OpeningDemoProc::StartPath(int nPath) {
  m_nPath = nPath;
  m_nPathPictures = 0;
  m_lpGameCamera->SetPlayDemoCamera(static_cast<GameCameraProc::GM_DEMO_CAMERA>(nPath));
  m_lpGameCamera->ChangeLogic(6, 0);
}

void OpeningDemoProc::Play() {
  // The camera plays in this picture's walk, after this step: the count is
  // of pictures the path has been given.
  if (m_lpGameCamera->SecondPadSwitches()) return;
  if (m_nPathPictures > 0 && m_lpGameCamera->m_bDemoCameraEndFlag) m_bEnded[m_nPath] = true;
  if (m_bEnded[m_nPath] || m_nPathPictures >= GetPicturesPerPath()) {
    if (m_nPath + 1 >= kPaths) {
      LeaveScene();
      return;
    }
    StartPath(m_nPath + 1);
  }
  ++m_nPathPictures;
  m_nPlayed[m_nPath] = m_nPathPictures;
}

void OpeningDemoProc::EndLoading() {
  if (m_lpLoadDispProc == nullptr) return;
  m_lpLoadDispProc->SetEndProc();
  m_lpLoadDispProc = nullptr;
}

void OpeningDemoProc::LeaveScene() {
  m_nStep = STEP_LEFT;
  Stage::SetStageNo(Tour::PickNext(OPENINGDEMO_STAGE));
  StageManager::Instance()->LeaveStage();
}
