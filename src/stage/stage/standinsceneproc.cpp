#include "stage/stage/standinsceneproc.h"

#include "platform/fatal.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/loaddispproc.h"
#include "stage/union/process/secretcommandproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system/chunk.h"
#include "system/conid.h"
#include "system/controllerinterface.h"
#include "system/stagemanager.h"
#include "system/sysfile.h"
#include "system/unionresource.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"
#include "system_davi/rankingcalculation.h"
#include "system_davi/systemwork.h"

namespace {

int s_nPictures = StandInSceneProc::kDefaultPictures;
bool s_bPersonPlays = false;

const char* const kRootNames[EXITAPP_STAGE] = {
    "DebugSelectProc",  "GameMenuProc",        "TournamentProc", "HomeProc",    "TnmIntroProc",
    "WaterTankProc",    "CharactorSelectProc", "LogoProc",       "TitleProc",   "OpeningDemoProc",
    "MovieProc",        "UnionChunkLoadProc",  "TnmRankProc",    "ItemGetProc", "BagPtGetProc",
    "SaveAquariumProc", "ComingSoonProc",
};

StandInSceneProc::ExerciseHook s_hooks[EXITAPP_STAGE] = {};

// The shared chunk files in block order (block number = kind), each with
// its label list: "UC000".."UC100", "US000".."US007", "UL000".."UL007".
struct SharedFile {
  const char* name;
  char prefix[3];
  int count;
};
constexpr SharedFile kSharedFiles[UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND] = {
    {"UNICOMMON.CHK", "UC", 101},
    {"UNISIGN.CHK", "US", 8},
    {"UNILANG.CHK", "UL", 8},
};
constexpr int kMaxSharedLabels = 101;

// The label lists, built once; static storage, since the table keeps the
// names' addresses for the whole run.
const CHUNKLABEL* SharedLabels(int kind) {
  static char names[UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND][kMaxSharedLabels][6];
  static CHUNKLABEL labels[UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND][kMaxSharedLabels];
  static bool built = false;
  if (!built) {
    for (int k = 0; k < UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND; ++k) {
      for (int i = 0; i < kSharedFiles[k].count; ++i) {
        char* n = names[k][i];
        n[0] = kSharedFiles[k].prefix[0];
        n[1] = kSharedFiles[k].prefix[1];
        n[2] = static_cast<char>('0' + i / 100);
        n[3] = static_cast<char>('0' + i / 10 % 10);
        n[4] = static_cast<char>('0' + i % 10);
        n[5] = '\0';
        labels[k][i] = CHUNKLABEL{n, CT_TEX};
      }
    }
    built = true;
  }
  return labels[kind];
}

}  // namespace

StandInSceneProc::StandInSceneProc(const char* name, STAGE_NO stageNo)
    : m_nStageNo(stageNo), m_nRole(RoleOf(stageNo)) {
  SetProcessName(name);
}

StandInSceneProc::~StandInSceneProc() {
  // The children first, while this is still a stand-in scene: a 2D screen
  // gives back its hold on the scene as it ends, and a run stopped in the
  // middle of a stage ends them here rather than through their own walk.
  while (Process* child = GetChild()) delete child;
  if (m_lpUnionFile != nullptr) SysFile::Close(m_lpUnionFile);
}

StandInSceneProc::ROLE StandInSceneProc::RoleOf(STAGE_NO stageNo) {
  switch (stageNo) {
    case UNIONCHUNKLOAD_STAGE:
      return ROLE_UNIONLOAD;
    case OPENINGDEMO_STAGE:
    case WATERTANK_STAGE:
      return ROLE_LOADDISP;
    case HOME_STAGE:
      return ROLE_HOME;
    // Their stage imposes the next stage (Leave, or the destructor).
    case LOGO_STAGE:
    case TNMINTRO_STAGE:
    case ITEMGET_STAGE:
    case BAGPTGET_STAGE:
    case COMINGSOON_STAGE:
      return ROLE_LEAVE;
    default:
      return ROLE_PICK;
  }
}

bool StandInSceneProc::MakesLoadingScreen(STAGE_NO stageNo) {
  return stageNo == CHARACTORSELECT_STAGE || stageNo == GAMEMENU_STAGE || stageNo == HOME_STAGE ||
         stageNo == TOURNAMENT_STAGE || stageNo == TNMRANK_STAGE;
}

void StandInSceneProc::SetExerciseHook(STAGE_NO stageNo, ExerciseHook hook) {
  if (stageNo < EXITAPP_STAGE) s_hooks[stageNo] = hook;
}

bool StandInSceneProc::OnCreate() {
  if (MakesLoadingScreen(m_nStageNo)) {
    m_lpLoadDispProc = LoadDispProc::CreateLoadDispProc(0, 0, 0, LoadDispProc::MONO_FADE, nullptr, nullptr);
  }
  if (m_nRole == ROLE_HOME) {
    m_lpSecretCommandProc = SecretCommandProc::CreateSecretCommandProc(
        this, CONID_PLAYER1, SecretCommandProc::s_anORVANECommandTable, 0);
    m_lpSecretCommandProc->m_bCheckEnable = 1;
  }
  if (m_nStageNo < EXITAPP_STAGE && s_hooks[m_nStageNo] != nullptr) {
    s_hooks[m_nStageNo](this);
  } else if (StandIn2DProc::PlateCaption(m_nStageNo) != nullptr) {
    // Nothing else of the scene shows: its name plate does, so that its
    // pictures say which scene runs.
    StandIn2DProc::Create(this, StandIn2DProc::NAME_PLATE);
  }
  return true;
}

bool StandInSceneProc::OnIdle() {
  // The picture in which the stage is left is still drawn; after that the
  // stage's frame loop ends and the process goes with the stage.
  if (m_bLeft) return true;
  if (m_nRole == ROLE_UNIONLOAD && !StepUnionLoad()) return true;
  // A scene's own loading screen goes first; the scene's pictures count
  // once it has ended.
  if (m_nRole != ROLE_LOADDISP && m_lpLoadDispProc != nullptr) {
    StepOwnLoadingScreen();
    return true;
  }
  if (m_nPictures < s_nPictures) {
    ++m_nPictures;
    if (m_nPictures < s_nPictures) return true;
  }
  // What holds the scene is done before the scene leaves.
  if (m_nHold > 0) return true;
  // A person leaves a menu when he chooses to.
  if (s_bPersonPlays && WaitsForGoOn(m_nStageNo)) {
    const ControllerEx* pad = GetController(CONID_PLAYER1);
    if (pad == nullptr || (pad->m_nTriggerButton & kGoOnButton) == 0) return true;
  }
  if (m_nStageNo == CHARACTORSELECT_STAGE) {
    // The new career, the name with it, goes to the card before the scene
    // ends; the card work runs in the frames between. The tour reaches the
    // game menu, which loads the career on the card, only after this scene:
    // a career already saved there is kept for it, not overwritten.
    if (m_saveRun.GetResult() == SaveRun::IDLE) m_saveRun.Start(kSaveSlot, true);
    if (m_saveRun.Step() == SaveRun::RUNNING) return true;
  }
  if (m_nRole == ROLE_LOADDISP && m_lpLoadDispProc != nullptr) {
    // The loading screen fades out over the scene, then is told to end.
    if (!m_bFading) {
      m_lpLoadDispProc->SetFadeOut();
      m_bFading = true;
      return true;
    }
    if (!m_lpLoadDispProc->IsFadeOutEnd()) return true;
    m_lpLoadDispProc->SetEndProc();
    m_lpLoadDispProc = nullptr;
  }
  LeaveScene();
  return true;
}

void StandInSceneProc::StepOwnLoadingScreen() {
  if (!m_bFading) {
    if (m_lpLoadDispProc->GetStep() == LoadDispProc::MAIN) ++m_nLoadingShown;
    if (m_nLoadingShown >= kLoadingPictures) {
      m_lpLoadDispProc->SetFadeOut();
      m_bFading = true;
    }
    return;
  }
  if (!m_lpLoadDispProc->IsFadeOutEnd()) return;
  m_lpLoadDispProc->SetEndProc();
  m_lpLoadDispProc = nullptr;
}

void StandInSceneProc::LeaveScene() {
  m_bLeft = true;
  if (m_nRole != ROLE_LEAVE) {
    const STAGE_NO next = Tour::PickNext(m_nStageNo);
    if (m_nStageNo == TITLE_STAGE && next == MOVIE_STAGE) {
      SystemWork::Instance()->SetMovieKind(SystemWork::MVK_DOLBY);
    } else if (m_nStageNo == TITLE_STAGE && next == COMINGSOON_STAGE) {
      GameWork::Instance()->SetEvent(EVENT_DEMOPLAY_WARNING);
    } else if (m_nStageNo == GAMEMENU_STAGE && next == ITEMGET_STAGE) {
      GameWork::Instance()->SetGameMode(VARIETY_MODE);
    } else if (m_nStageNo == HOME_STAGE && next != TNMINTRO_STAGE && next != TOURNAMENT_STAGE) {
      BookMonthWithoutEntry();
    }
    Stage::SetStageNo(next);
  }
  StageManager::Instance()->LeaveStage();
}

void StandInSceneProc::BookMonthWithoutEntry() {
  // The month's tournament is played by the computer anglers alone (it
  // draws the month's weather too); the player's entry shows nothing.
  RankingCalculation* rc = RankingCalculation::CreateRankingCalculation();
  rc->CalculateRankingThisMonth();
  rc->CalculateRankingPlayerNoEntry();
  RankingCalculation::Destroy(rc);
}

bool StandInSceneProc::StepUnionLoad() {
  UnionResource* res = UnionResource::Instance();
  // Once per run: the shared blocks outlive every stage, and a second load
  // (the debug select can start this stage again) would ask for a fourth
  // block past the table and the area.
  if (m_nUnionFile == 0 && !m_bUnionReading && res->GetNumResourceBlock() != 0) {
    m_nUnionFile = UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND;
  }
  if (m_nUnionFile >= UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND) return true;

  const SharedFile& f = kSharedFiles[m_nUnionFile];
  if (m_lpUnionFile == nullptr) {
    m_lpUnionFile = SysFile::Open(f.name);
    if (m_lpUnionFile == nullptr) platform::Fatal("shared chunk file %s: cannot open", f.name);
    m_bUnionReading = true;
  }
  if (m_lpUnionFile->IsError()) {
    platform::Fatal("shared chunk file %s: %s", f.name,
                    m_lpUnionFile->GetError() == CFE_NOT_FOUND ? "not found on the disc"
                                                               : "the read failed");
  }
  if (m_lpUnionBlock == nullptr) {
    if (!m_lpUnionFile->IsOpenEnd()) return false;
    m_lpUnionBlock = res->ReserveResource(static_cast<int>(m_lpUnionFile->GetFileSize()));
    if (m_lpUnionBlock == nullptr) {
      platform::Fatal("shared chunk file %s: no room in the shared resource area", f.name);
    }
    m_lpUnionFile->Read(m_lpUnionBlock);
    return false;
  }
  if (!m_lpUnionFile->IsReadEnd()) return false;
  SysFile::Close(m_lpUnionFile);
  m_lpUnionFile = nullptr;
  m_lpUnionBlock = nullptr;
  // A broken shared file stops the program naming it, as any other chunk
  // file that cannot be loaded does: the table would give every label null,
  // and each model of the file would then say on its own that it is left
  // out, never why.
  uint8_t* const block = res->GetResourceBlock(m_nUnionFile);
  const uint32_t bytes = res->GetResourceBlockSize(m_nUnionFile);
  const Chunk::WalkResult walk = Chunk::Walk(block, bytes, nullptr, nullptr);
  if (walk.error != CE_NONE) {
    char why[200];
    Chunk::DescribeError(walk, block, bytes, why, sizeof why);
    platform::Fatal("shared chunk file %s: %s%s", f.name,
                    walk.error == CE_BAD_TAG || walk.error == CE_SHORT ? "not a chunk file: " : "", why);
  }
  UnionChunkLoad::Instance()->SetChunkLoadInfo(
      static_cast<UnionChunkLoad::UNIONCHUNKKIND>(m_nUnionFile), f.count, SharedLabels(m_nUnionFile));
  ++m_nUnionFile;
  if (m_nUnionFile < UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND) return false;
  m_bUnionReading = false;
  return true;
}

const char* StandInSceneProc::RootNameOf(STAGE_NO stageNo) {
  return stageNo < EXITAPP_STAGE ? kRootNames[stageNo] : "StandInSceneProc";
}

void StandInSceneProc::SetPictures(int nPictures) { s_nPictures = nPictures < 1 ? 1 : nPictures; }

int StandInSceneProc::GetPictures() { return s_nPictures; }

void StandInSceneProc::SetPersonPlays(bool bPerson) { s_bPersonPlays = bPerson; }
bool StandInSceneProc::PersonPlays() { return s_bPersonPlays; }

bool StandInSceneProc::WaitsForGoOn(STAGE_NO stageNo) { return stageNo == GAMEMENU_STAGE || stageNo == HOME_STAGE; }
