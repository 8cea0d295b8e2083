/*
 * Runs the tackle box as three states stepped by OnIdle: a press takes CLOSED to LOADING, both
 * chunks read take it to OPEN, and Close returns it to CLOSED. Open makes the cameras and the lure
 * and rod previews at once, but the sprites wait for BuildMenu, as they are cut from the chunks.
 * While open, Run feeds the pad to m_Menu, then FollowChoice and ShowRows bring previews and rows
 * in line with it. The choice reaches GameWork only through Close(true), and the root is held from
 * Open until Close has finished.
 */
#include "stage/home/tackleboxproc.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/supportsfbuilderex.h"
#include "stage/union/classes/textmsfbuilder.h"
#include "stage/union/human/process/rodreelcreatorproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/calc.h"
#include "system/controllerinterface.h"
#include "system/meshframe.h"
#include "system/multisurfaceframe.h"
#include "system/surfaceframe.h"
#include "system/viewport.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace {

// The order matters: BuildMenu passes 0 for the texture and 1 for the palette to
// SpriteSource::FromChunk.
const CHUNKLABEL kBoxAlphabetLabels[2] = {{"ABCTEX", CT_TEX}, {"ABCPAL", CT_TEX}};
// The in-game 2D chunk's backing plate: its POS-TXC table, texture,
// palette and TXC table, in the order the sprite source takes them below.
const CHUNKLABEL kBoxPlateLabels[4] = {{"UNIGJ032", CT_BIN}, {"UNIGJ058", CT_BIN}, {"UNIGJ059", CT_BIN},
                                       {"UNIGJ060", CT_BIN}};
// Indices into kBoxPlateLabels; reordering the labels means changing these with them.
constexpr int kPlatePos = 0, kPlateTex = 1, kPlatePal = 2, kPlateTxc = 3;
// The plate's sprite (TXC 0, 196 x 78) stretched behind the four rows.
constexpr float kPlateScaleX = 1.75f, kPlateScaleY = 2.5f;

// Only sets the load up. OnIdle drives it through LoadChunkData, and Close destroys the object
// returned here.
ChunkLoad* StartBoxLoad(const char* file, int n, const CHUNKLABEL* labels) {
  auto* load = new ChunkLoad();
  load->SetChunkLoadInfo(file, n, labels);
  return load;
}

}  // namespace

TackleBoxProc* TackleBoxProc::Create(StandInSceneProc* pRoot) {
  auto* p = new TackleBoxProc(pRoot);
  p->Process::Create(pRoot, PRI_NORMAL, PP_TAIL);
  return p;
}

TackleBoxProc::TackleBoxProc(StandInSceneProc* pRoot) : m_pRoot(pRoot) { SetProcessName("TackleBoxProc"); }

// A box still open when its process is deleted is torn down here without taking the choice, which
// also gives back the hold on the root.
TackleBoxProc::~TackleBoxProc() { Close(false); }

// m_nHold is a count that other processes under the root add to as well, so m_bHolding limits this
// one's share to a single hold, and repeated calls with the same value change nothing.
void TackleBoxProc::Hold(bool bHold) {
  if (bHold == m_bHolding || m_pRoot == nullptr) return;
  m_bHolding = bHold;
  m_pRoot->m_nHold += bHold ? 1 : -1;
}

bool TackleBoxProc::OnIdle() {
  switch (m_nStep) {
    case CLOSED: {
      // The box can't be opened while the root still has its loading display.
      if (m_pRoot != nullptr && m_pRoot->m_lpLoadDispProc != nullptr) break;
      const ControllerEx* pad = GetController(CONID_PLAYER1);
      if (pad != nullptr && (pad->m_nTriggerButton & kOpenButton) != 0) Open();
      break;
    }
    case LOADING: {
      // Both loads are called into locals before the test: joined directly with &&, the plate's
      // load would not be called until the alphabet's had finished.
      const bool alphabet = m_pAlphabet->LoadChunkData();
      const bool plate = m_pPanel->LoadChunkData();
      if (alphabet && plate) {
        BuildMenu();
        m_nStep = OPEN;
      }
      break;
    }
    case OPEN:
      Run();
      break;
  }
  return true;
}

void TackleBoxProc::Open() {
  Hold(true);
  GameWork* gw = GameWork::Instance();
  // A copy, so the menu and the previews start from the tackle in hand and the game state stays
  // untouched until the choice is taken.
  const NowTackle now = *gw->GetNowTackle(PLAYER_1);
  m_Menu = TackleBoxMenu(gw->m_tackleboxCache, now);
  m_nIdle = 0;
  m_pAlphabet = StartBoxLoad("ALPHABET.CHK", 2, kBoxAlphabetLabels);
  m_pPanel = StartBoxLoad("UNIGAMEJ.CHK", 4, kBoxPlateLabels);

  m_pViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_pClipRegion = ClipRegion::Create(-1.0f);
  m_pCam = Camera::CreateHandle(POINT3D(0, 0, 1), POINT3D(0, 0, 0), POINT3D(0, 1, 0), m_pViewPort, m_pClipRegion);

  // The preview: the lure centred before a camera that looks at it from
  // the front and above, in the left half of the screen.
  m_pPreviewPort = ViewPort::Create(150, 170, 0, 0, 639, 447);
  m_pPreviewCam = CameraEx::CreateHandle(POINT3D(0, 18, -30), POINT3D(0, 0, 0), POINT3D(0, 1, 0), m_pPreviewPort, nullptr);
  m_pPreviewCam->m_light.m_ambColor = COLOR(70, 70, 70, 0);
  m_pPreviewCam->m_light.m_diffuse[0].m_color = COLOR(200, 200, 190, 0);
  m_pPreviewCam->m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 1.5f, -1.0f);
  m_pLure = LureOperatorProc::CreateLureOperatorProc(this, nullptr, m_pPreviewCam, nullptr);
  if (m_pLure != nullptr) {
    m_pLure->SetLureSelectSetting();
    // m_nShownLure and m_nShownRig name the pair last requested from the operator; m_bLureShown
    // turns true only once FollowChoice finds the operator idle and enables the lure.
    m_nShownLure = now.m_nLure;
    m_nShownRig = now.m_nRig;
    m_bLureShown = false;
    m_pLure->SetLure(m_nShownLure, m_nShownRig);
  }

  // The rod and reel below it, lying across.
  m_pRodPort = ViewPort::Create(150, 340, 0, 0, 639, 447);
  m_pRodCam = Camera::CreateHandle(POINT3D(0, 8, -30), POINT3D(0, 0, 0), POINT3D(0, 1, 0), m_pRodPort, nullptr);
  m_pRodCam->m_light.m_ambColor = COLOR(70, 70, 70, 0);
  m_pRodCam->m_light.m_diffuse[0].m_color = COLOR(200, 200, 190, 0);
  m_pRodCam->m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 1.5f, -1.0f);
  m_pRodReel = RodReelCreatorProc::Create(this, now.m_nRod, now.m_nReel, m_pRodCam, nullptr);
  if (m_pRodReel != nullptr) {
    m_pRodReel->m_InitPos = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
    // 1.5707963 is half of pi, a quarter turn about z.
    m_pRodReel->m_InitRot = FANGLE(0.0f, 0.0f, 1.5707963f);
  }
  m_nStep = LOADING;
}

// Called once per opening, after both chunks are in. Each sprite object is tested for null, so the
// menu still works with any of them absent.
void TackleBoxProc::BuildMenu() {
  m_pSprites = SupportSFBuilderEx::CreateSupportSFBuilderEx();
  if (m_pSprites != nullptr) {
    m_pPlate = m_pSprites->BuildSurfaceFrame(m_pCam, m_pPanel, kPlateTex, kPlatePal, kPlateTxc, kPlatePos, 0, 0, 0x34);
    if (m_pPlate != nullptr) {
      m_pPlate->t = POINT3D(kMenuX - 24.0f, kMenuY - 50.0f, 0.0f, 1.0f);
      m_pPlate->s = POINT3D(kPlateScaleX, kPlateScaleY, 1.0f, 1.0f);
      m_pPlate->Enable(true);
    }
  }
  const SpriteSource font = SpriteSource::FromChunk(m_pAlphabet, 0, 1);
  for (int i = 0; i < TackleBoxMenu::ROW_MAX; ++i) {
    const auto row = static_cast<TackleBoxMenu::ROW>(i);
    const float y = kMenuY + kRowStep * static_cast<float>(i);
    m_apLabel[i] = TextMSFBuilder::Create(TackleBoxMenu::RowLabel(row), m_pCam, font);
    // Built with eight spaces so that every value fits its sprites.
    m_apValue[i] = TextMSFBuilder::Create("        ", m_pCam, font);
    const POINT3D labelAt(kMenuX, y, 0), valueAt(kValueX, y, 0);
    // Added onto the plate: the glyph cells' black adds nothing.
    for (TextMSFBuilder* b : {m_apLabel[i], m_apValue[i]}) {
      if (b != nullptr) b->GetMSF()->SetAlphaModeAll(ALPHA_ADD);
    }
    if (m_apLabel[i] != nullptr) {
      m_apLabel[i]->SetPosition(&labelAt);
      m_apLabel[i]->EnableAll(true);
    }
    if (m_apValue[i] != nullptr) {
      m_apValue[i]->SetPosition(&valueAt);
      m_apValue[i]->EnableAll(true);
    }
  }
  // Fills in the values at once, so the rows aren't blank until the first Run on the next idle
  // call.
  ShowRows();
}

void TackleBoxProc::ShowRows() {
  for (int i = 0; i < TackleBoxMenu::ROW_MAX; ++i) {
    const auto row = static_cast<TackleBoxMenu::ROW>(i);
    // The cursor is shown by brightness alone: its row gets alpha 128, the others kDimAlpha.
    const unsigned char alpha = row == m_Menu.GetCursor() ? 128 : kDimAlpha;
    char text[TextMSFBuilder::kMaxChar + 1];
    m_Menu.RowText(row, text, sizeof text);
    if (m_apValue[i] != nullptr) {
      m_apValue[i]->SetString(text);
      m_apValue[i]->GetMSF()->SetAlphaAll(alpha);
    }
    if (m_apLabel[i] != nullptr) m_apLabel[i]->GetMSF()->SetAlphaAll(alpha);
  }
}

// Compares the menu's choice with what the previews were last asked for and requests only the
// differences. If the player steps through several lures while the operator is busy, the ones
// between are skipped and only the lure named when it is idle again is loaded.
void TackleBoxProc::FollowChoice() {
  const NowTackle& choice = m_Menu.GetChoice();
  if (m_pLure != nullptr) {
    const bool idle = m_pLure->m_SetLureState == LureOperatorProc::SET_LURE_IDLE;
    if (idle && !m_bLureShown) {
      m_pLure->EnableSelectLure(true);
      m_bLureShown = true;
    }
    // A request while the operator changes lures would be dropped: it is
    // made once the change is done.
    if (idle && (choice.m_nLure != m_nShownLure || choice.m_nRig != m_nShownRig)) {
      m_nShownLure = choice.m_nLure;
      m_nShownRig = choice.m_nRig;
      // An accepted request hides the lure as far as this process is concerned; a later call that
      // finds the operator idle enables it again.
      if (m_pLure->SetLure(m_nShownLure, m_nShownRig)) m_bLureShown = false;
    }
    MeshFrame* f = m_pLure->GetLureMeshFrame(true);
    if (f != nullptr) {
      // The lure turns a step on every call, and is centred again after the turn.
      f->r.y += kTurnStep;
      RoundAngleElement(&f->r.y);
      m_pLure->CalcSelectLureCentering();
    }
  }
  if (m_pRodReel != nullptr) {
    // Compared with the rod and reel last requested, so a change is asked for once and not on
    // every frame.
    if (choice.m_nRod != m_pRodReel->m_nChangeRod) m_pRodReel->ChangeRod(choice.m_nRod);
    if (choice.m_nReel != m_pRodReel->m_nChangeReel) m_pRodReel->ChangeReel(choice.m_nReel);
  }
}

// One frame of the open menu. Without a pad the trigger is 0, which counts as no key. Any press
// resets m_nIdle; once it reaches GetPictures() and no person plays, the box closes by itself and
// the choice is dropped.
void TackleBoxProc::Run() {
  const ControllerEx* pad = GetController(CONID_PLAYER1);
  const uint32_t trigger = pad != nullptr ? pad->m_nTriggerButton : 0;
  const CtrlMenuKey key = TackleBoxMenuKeys(trigger);
  const TackleBoxMenu::RESULT result = m_Menu.Step(key);
  if (result != TackleBoxMenu::MENU_GOING) {
    Close(result == TackleBoxMenu::MENU_OK);
    // Close has already destroyed the previews and rows, so there is nothing left to update this
    // frame.
    return;
  }
  // Idle pictures count while the preview shows what the menu names, not
  // while a lure is still being read.
  m_nIdle = trigger != 0 || !m_bLureShown ? 0 : m_nIdle + 1;
  // A person is waited for as long as he needs.
  if (m_nIdle >= StandInSceneProc::GetPictures() && !StandInSceneProc::PersonPlays()) {
    Close(false);
    return;
  }
  FollowChoice();
  ShowRows();
}

// Ends an opening from any state, LOADING included, which is why the pointers are tested before
// use. When already closed it returns at once, so the destructor can follow a normal close without
// counting it twice.
void TackleBoxProc::Close(bool bTake) {
  if (m_nStep == CLOSED) return;
  if (bTake) {
    GameWork* gw = GameWork::Instance();
    NowTackle* now = gw->GetNowTackle(PLAYER_1);
    const NowTackle& choice = m_Menu.GetChoice();
    now->SetLureRig(choice.m_nLure, choice.m_nRig);
    now->SetRodReel(choice.m_nRod, choice.m_nReel);
    // The check runs after both setters and before the copy below, so the save receives the tackle
    // as checked.
    now->CheckNowTackle();
    // The tackle the next save writes, as the name entry hands its name to
    // the saved tables.
    gw->m_nowtackleSave = *now;
  }
  m_bTookChoice = bTake;
  // Counts every closing, whether or not the choice was taken; m_bTookChoice tells which it was
  // for the latest.
  ++m_nClosings;
  // The processes (lure operator, rod loader) before the cameras they draw
  // on, the sprites before the chunks they were cut from.
  while (Process* child = GetChild()) delete child;
  // Both processes were deleted by the loop above, so only the pointers are cleared.
  m_pLure = nullptr;
  m_pRodReel = nullptr;
  for (TextMSFBuilder*& b : m_apLabel) {
    TextMSFBuilder::Destroy(b);
    b = nullptr;
  }
  for (TextMSFBuilder*& b : m_apValue) {
    TextMSFBuilder::Destroy(b);
    b = nullptr;
  }
  // The plate was built by m_pSprites and is not destroyed separately; its pointer is just
  // cleared.
  if (m_pSprites != nullptr) SupportSFBuilderEx::Destroy(m_pSprites);
  m_pSprites = nullptr;
  m_pPlate = nullptr;
  for (ChunkLoad** l : {&m_pAlphabet, &m_pPanel}) {
    if (*l != nullptr) ChunkLoad::Destroy(*l);
    *l = nullptr;
  }
  // Cameras go before the viewports and the clip region they were created with.
  for (Camera* c : {m_pRodCam, static_cast<Camera*>(m_pPreviewCam), m_pCam}) {
    if (c != nullptr) Camera::Destroy(c);
  }
  m_pRodCam = nullptr;
  m_pPreviewCam = nullptr;
  m_pCam = nullptr;
  for (ViewPort** v : {&m_pRodPort, &m_pPreviewPort, &m_pViewPort}) {
    if (*v != nullptr) ViewPort::Destroy(*v);
    *v = nullptr;
  }
  if (m_pClipRegion != nullptr) ClipRegion::Destroy(m_pClipRegion);
  m_pClipRegion = nullptr;
  m_nStep = CLOSED;
  // Released last, so the root is held until everything has been torn down.
  Hold(false);
}
