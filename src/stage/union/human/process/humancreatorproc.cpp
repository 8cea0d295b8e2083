#include "stage/union/human/process/humancreatorproc.h"

#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/meshframe.h"

HumanCreatorProc* HumanCreatorProc::CreateHumanCreatorProc(Process* pParent, const Setting& setting) {
  HumanChunkLoader::Create();
  HumanCreatorProc* p = new HumanCreatorProc(setting);
  p->Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

void HumanCreatorProc::LoadMotion(unsigned char bits) { HumanChunkLoader::s_ucSubMotionFlg |= bits; }

HumanCreatorProc::HumanCreatorProc(const Setting& setting) : m_setting(setting) {
  SetProcessName("HumanCreatorProc");
  const unsigned int kind = setting.wKind < kHumanModels ? setting.wKind : 0;
  const bool woman = kind >= 4;
  m_aRows[m_nRows++] = HumanProc::ChooseHumanChunkKind(kind);
  m_aRows[m_nRows++] = woman ? 7 : 6;
  m_aRows[m_nRows++] = woman ? 13 : 12;
  if (HumanChunkLoader::s_ucSubMotionFlg & kSelectMotion) m_aRows[m_nRows++] = woman ? 9 : 8;
  if (HumanChunkLoader::s_ucSubMotionFlg & kRankMotion) m_aRows[m_nRows++] = woman ? 11 : 10;
  if (setting.bShadow) m_aRows[m_nRows++] = woman ? 68 : 67;
  if (setting.bRod) {
    m_aRows[m_nRows++] = RodReelProc::kModelRow;
    m_aRows[m_nRows++] = RodReelProc::kMotionRow;
  }
}

int HumanCreatorProc::GetRows(int* out) const {
  for (int i = 0; i < m_nRows; ++i) out[i] = m_aRows[i];
  return m_nRows;
}

bool HumanCreatorProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool HumanCreatorProc::Entry() {
  if (m_bEnd) return true;
  HumanChunkLoader* loader = GetHumanChunkLoader();
  if (loader == nullptr) return false;
  if (m_nNext < m_nRows) {
    const int row = m_aRows[m_nNext];
    if (!m_bRequested) {
      loader->LoadChunkData(row);
      m_bRequested = true;
    }
    if (loader->CheckLoadChunkData(row)) {
      ++m_nNext;
      m_bRequested = false;
    }
    return true;
  }
  Process* parent = GetParent();
  m_pHuman = HumanProc::Create(parent, m_setting.wKind, m_setting.wParts, m_setting.pPlayerCamera,
                               m_setting.pHairCamera, m_setting.pEffectCamera, m_setting.pParentMeshFrame,
                               m_setting.bShadow);
  if (m_pHuman != nullptr) {
    m_pHuman->SetPos(m_setting.pos);
    if (m_setting.bCharaSelScale) m_pHuman->SetCharaSelScale();
    if (m_setting.bRod) {
      m_pRod = RodReelProc::CreateRodReelProc(parent, m_setting.pPlayerCamera,
                                              m_pHuman->GetHumanPartsMeshFrame(kRodHandPart), kRodHandJoint);
      m_pHuman->SetRod(m_pRod);
    }
    m_pHuman->Enable(true);
  }
  m_bEnd = true;
  return true;
}
