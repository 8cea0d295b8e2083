#include "savedata.h"

#include <cstdio>
#include <cstring>

#include "systemwork.h"

const SaveData::IconFile SaveData::s_aIconFile[3] = {
    {"/BIKVDN-40917/icon_n.ico", "ICON_N.ICO"},
    {"/BIKVDN-40917/icon_c.ico", "ICON_C.ICO"},
    {"/BIKVDN-40917/icon_d.ico", "ICON_D.ICO"},
};

namespace {
constexpr int kOpenRead = 1;
constexpr int kOpenWrite = 2;
constexpr int kOpenCreateWrite = 0x202;
// A card that keeps answering "not carried out" is given up after this many
// queries instead of being asked forever.
constexpr std::int32_t kMaxNoExecRetries = 60;
}  // namespace

// GameOptionData --------------------------------------------------------------

void SaveData::GameOptionData::Init() {
  m_byBgmVolume = m_byAnnounceVolume = m_bySoundEffectVolume = 255;
  m_nUnitType = UNIT_METRIC;
  m_nTemparatureType = TEMPERATURE_CELSIUS;
  m_bAutoSave = 0;
  m_bVibration = 1;
  m_bStereo = 1;
  m_bEnding = 0;
}

bool SaveData::GameOptionData::CompressPackData(char** cursor, char* end) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  const std::uint8_t lang = static_cast<std::uint8_t>(SysLocale::Instance()->GetLanguageType() & 3u);
  const std::uint8_t bits = static_cast<std::uint8_t>(
      (lang << 6) | ((m_nUnitType & 1u) << 5) | ((m_nTemparatureType & 1u) << 4) | ((m_bAutoSave & 1u) << 3) |
      ((m_bVibration & 1u) << 2) | ((m_bStereo & 1u) << 1) | (m_bEnding & 1u));
  packdata::Put8(cursor, end, m_byBgmVolume);
  packdata::Put8(cursor, end, m_byAnnounceVolume);
  packdata::Put8(cursor, end, m_bySoundEffectVolume);
  return packdata::Put8(cursor, end, bits);
}

bool SaveData::GameOptionData::DecompressPackData(char** cursor, char* end) {
  std::uint8_t v[4];
  if (!packdata::GetBytes(cursor, end, v, 4, nullptr, "options")) return false;
  m_byBgmVolume = v[0];
  m_byAnnounceVolume = v[1];
  m_bySoundEffectVolume = v[2];
  m_nUnitType = static_cast<UNIT_TYPE>((v[3] >> 5) & 1u);
  m_nTemparatureType = static_cast<TEMPERATURE_TYPE>((v[3] >> 4) & 1u);
  m_bAutoSave = (v[3] >> 3) & 1u;
  m_bVibration = (v[3] >> 2) & 1u;
  m_bStereo = (v[3] >> 1) & 1u;
  m_bEnding = v[3] & 1u;
  return true;
}

void SaveData::GameSaveData::Init() {
  m_wCheckSum = 0;
  std::memset(m_abyDummyData, 0, sizeof m_abyDummyData);
}

// SaveData --------------------------------------------------------------------

SaveData* SaveData::Instance() {
  static SaveData s_instance;
  return &s_instance;
}

SaveData::SaveData() { PowerOn(); }

void SaveData::PowerOn() {
  std::memset(&m_gameSaveData, 0, sizeof m_gameSaveData);
  std::memset(&m_gameSaveDataTemp, 0, sizeof m_gameSaveDataTemp);
  m_nCreateNum = 0;
  m_mcTbl = {};
  m_pIcon = nullptr;
  m_nPendingResult = RESULT_FAILURE;
  ForgetLastOperation();
  Init();
}

void SaveData::ForgetLastOperation() {
  m_nRetry = 0;
  m_failure.clear();
  m_bReportFailure = true;
  m_report.clear();
  m_damage = SlotReport{};
  m_szKeptName[0] = '\0';
  m_nKeepTry = 0;
  m_bKeptAside = false;
}

void SaveData::Init() {
  m_pPathName[0] = '\0';
  m_ushIndex = 0;
  m_nStep = STEP_IDLE;
  m_nSubStep = 0;
  m_nResult = RESULT_NULL;
  m_pMC = nullptr;
  m_gameOptionData.Init();
  m_gameSaveData.Init();
}

void SaveData::SetPathName(const char* path) {
  std::memset(m_pPathName, 0, sizeof m_pPathName);
  if (path == nullptr) return;
  for (std::size_t i = 0; i + 1 < sizeof m_pPathName && path[i] != '\0'; ++i) m_pPathName[i] = path[i];
}

bool SaveData::Start(STEP step, std::uint16_t index) {
  if (m_nStep != STEP_IDLE || step == STEP_IDLE || step > STEP_ISEXIST) return false;
  m_ushIndex = index;
  m_nSubStep = 0;
  m_nResult = RESULT_NULL;
  ForgetLastOperation();
  m_nStep = step;
  return true;
}

void SaveData::Update() {
  bool going = false;
  if (m_nStep != STEP_IDLE && m_nSubStep >= kSubStepCloseOnFailure) {
    going = CloseAfterFailure();
  } else if (m_nStep != STEP_IDLE && m_nSubStep >= kSubStepKeepDamaged) {
    going = KeepDamaged();
  } else {
    switch (m_nStep) {
      case STEP_CREATE: going = CreateStep(); break;
      case STEP_LOAD: going = LoadStep(); break;
      case STEP_SAVE: going = SaveStep(); break;
      case STEP_ISEXIST: going = IsExistStep(); break;
      default: return;
    }
  }
  if (!going) {
    ReportEnd();
    m_nStep = STEP_IDLE;
    m_nSubStep = 0;
    m_nRetry = 0;
  }
}

void SaveData::ReportEnd() {
  // A missing card, or a load that finds no save, is an ordinary start; a
  // save or load that the card refused is not, and the player must hear of
  // it: the catch is not on the card.
  if (m_nResult == RESULT_SUCCESS) return;
  // A card taken out or no longer writable is said once, at the first
  // operation it stops; the run then goes on as with no card.
  if (m_pMC != nullptr && m_pMC->IsGone()) {
    const std::string gone = m_pMC->TakeGoneNotice();
    if (gone.empty()) return;
    m_report = gone + (m_nStep == STEP_LOAD ? "; the save was not loaded" : "; the save was not written") +
               ", and the run goes on with no card";
    std::fprintf(stderr, "save: error: %s\n", m_report.c_str());
    return;
  }
  if (m_nResult != RESULT_FAILURE || !m_bReportFailure) return;
  if (m_nStep != STEP_SAVE && m_nStep != STEP_CREATE && m_nStep != STEP_LOAD) return;
  m_report = std::string(m_nStep == STEP_LOAD ? "the load failed: " : "the save failed: ") + m_failure;
  std::fprintf(stderr, "save: error: %s\n", m_report.c_str());
}

std::string SaveData::DescribeSlot(const SlotReport& r) {
  char text[240];
  switch (r.m_nState) {
    case SLOT_OK:
      return "sound";
    case SLOT_TRUNCATED:
      std::snprintf(text, sizeof text, "cut short, %zu of %zu bytes", r.m_nSize, kSlotSize);
      return text;
    case SLOT_CHECKSUM:
      std::snprintf(text, sizeof text, "checksum mismatch, stored 0x%08X, computed 0x%08X", r.m_wStoredSum,
                    r.m_wComputedSum);
      return text;
    case SLOT_BAD_VALUE: {
      char field[200];
      r.m_error.Describe(field, sizeof field);
      std::snprintf(text, sizeof text, "checksum correct, but %s", field);
      return text;
    }
  }
  return "damaged";
}

bool SaveData::Fail(RESULT result, const char* why) {
  if (why != nullptr) {
    m_failure = (m_pMC != nullptr ? m_pMC->Where(m_pPathName) : std::string(m_pPathName)) + ": " + why;
  } else if (m_pMC != nullptr && !m_pMC->GetFailure().empty()) {
    m_failure = m_pMC->GetFailure();
  } else {
    m_failure = (m_pMC != nullptr ? m_pMC->Where(m_pPathName) : std::string(m_pPathName)) +
                ": the card did not carry out the command";
  }
  if (m_pMC != nullptr && m_pMC->IsOpen()) {
    m_nPendingResult = result;
    m_nSubStep = kSubStepCloseOnFailure;
    return true;
  }
  m_nResult = result;
  return false;
}

bool SaveData::CloseAfterFailure() {
  if (m_pMC->IsBusy()) return true;
  // Nothing written by the failed operation is kept.
  if (m_nSubStep == kSubStepCloseOnFailure && m_pMC->IsOpen() && m_pMC->Abandon()) {
    m_nSubStep = kSubStepCloseOnFailure + 1;
    return true;
  }
  m_nResult = m_nPendingResult;
  return false;
}

namespace {
// The outcome of an open that did not leave a file open.
SaveData::RESULT OpenFailure(const MemoryCard* mc) {
  return mc->GetError() == MemoryCard::ERROR_NOMEMORYCARD ? SaveData::RESULT_NOMEMORYCARD
                                                          : SaveData::RESULT_FAILURE;
}
}  // namespace

bool SaveData::ReadSlotSteps() {
  if (m_nSubStep == 1) {
    if (!m_pMC->IsOpen()) {
      // No save on the card is a new career for a load, not a failure to
      // report.
      if (m_nStep == STEP_LOAD && m_pMC->GetError() == MemoryCard::ERROR_NOOPEN) m_bReportFailure = false;
      return Fail(OpenFailure(m_pMC));
    }
    if (!m_pMC->Seek(static_cast<int>(SlotOffset()), 0)) return Fail(RESULT_FAILURE);
    m_nSubStep = 2;
    return true;
  }
  if (m_pMC->GetResult() != static_cast<int>(SlotOffset())) return Fail(RESULT_FAILURE);
  // Whatever an earlier read left here must not be checked again.
  std::memset(&m_gameSaveDataTemp, 0, sizeof m_gameSaveDataTemp);
  if (!m_pMC->Read(&m_gameSaveDataTemp, static_cast<int>(kSlotSize))) return Fail(RESULT_FAILURE);
  m_nSubStep = 3;
  return true;
}

bool SaveData::SaveStep() {
  if (m_pMC == nullptr) return Fail(RESULT_NOMEMORYCARD);
  if (m_pMC->IsBusy()) return true;
  switch (m_nSubStep) {
    case 0:
      // Read and write: the slot there is looked at before it is replaced.
      if (!m_pMC->Open(reinterpret_cast<const unsigned char*>(m_pPathName), kOpenRead | kOpenWrite)) {
        return Fail(RESULT_FAILURE, "the save file cannot be opened (a name too long, or the card busy)");
      }
      m_nSubStep = 1;
      return true;
    case 1:
    case 2:
      return ReadSlotSteps();
    case 3: {
      const int got = m_pMC->GetResult();
      if (got < 0) return Fail(RESULT_FAILURE);
      // Nothing at all where the first slot should be is an empty save
      // file: damaged as well. A later slot past the end is simply new.
      if (got > 0 || m_ushIndex == 0) {
        // A slot that is there but would not load is a damaged save: it is
        // never overwritten in place, but kept aside and the file made anew.
        static GameSaveTables s_tables;
        GameOptionData options;
        if (InspectSlot(reinterpret_cast<const unsigned char*>(&m_gameSaveDataTemp), static_cast<std::size_t>(got),
                        &s_tables, &options, &m_damage) != SLOT_OK) {
          if (!m_pMC->Abandon()) return Fail(RESULT_FAILURE);
          m_nSubStep = 5;
          return true;
        }
      }
      if (!m_pMC->Seek(static_cast<int>(SlotOffset()), 0)) return Fail(RESULT_FAILURE);
      m_nSubStep = 6;
      return true;
    }
    case 5:
      m_nSubStep = kSubStepKeepDamaged;
      return true;
    case 6:
      if (m_pMC->GetResult() != static_cast<int>(SlotOffset())) return Fail(RESULT_FAILURE);
      // A slot that would not load is never written: the old one stays.
      if (!CompressPackData()) return Fail(RESULT_FAILURE, "the game state would not load back, so it is not written");
      CreateCheckSum();
      if (!m_pMC->Write(&m_gameSaveData, static_cast<int>(kSlotSize))) return Fail(RESULT_FAILURE);
      m_nSubStep = 7;
      return true;
    case 7:
      // All of the slot or nothing: a short write is a failure.
      if (m_pMC->GetResult() < 0) return Fail(RESULT_FAILURE);
      if (m_pMC->GetResult() != static_cast<int>(kSlotSize)) return Fail(RESULT_FAILURE, "the slot was written short");
      if (!m_pMC->Close()) return Fail(RESULT_FAILURE);
      m_nSubStep = 8;
      return true;
    case 8:
      if (m_pMC->GetError() != MemoryCard::ERROR_NONE) return Fail(RESULT_FAILURE);
      m_nResult = RESULT_SUCCESS;
      return false;
    default:
      return Fail(RESULT_FAILURE);
  }
}

bool SaveData::KeepDamaged() {
  if (m_pMC == nullptr) return Fail(RESULT_NOMEMORYCARD);
  if (m_pMC->IsBusy()) return true;
  switch (m_nSubStep - kSubStepKeepDamaged) {
    case 0: {
      char name[sizeof m_pPathName + 32];
      int n = 0;
      if (m_nKeepTry == 0) {
        n = std::snprintf(name, sizeof name, "%s%s", m_pPathName, kDamagedSuffix);
      } else {
        n = std::snprintf(name, sizeof name, "%s%s%d", m_pPathName, kDamagedSuffix, m_nKeepTry + 1);
      }
      if (n < 0 || static_cast<std::size_t>(n) >= sizeof m_szKeptName || !m_pMC->Rename(m_pPathName, name)) {
        return Fail(RESULT_FAILURE, "the damaged save cannot be kept aside (its name does not fit); nothing written");
      }
      std::memcpy(m_szKeptName, name, static_cast<std::size_t>(n) + 1);
      m_nSubStep = kSubStepKeepDamaged + 1;
      return true;
    }
    case 1: {
      const MemoryCard::ERROR e = m_pMC->GetError();
      if (e == MemoryCard::ERROR_ILLEGALFILENAME && m_nKeepTry + 1 < kMaxKeptDamaged) {
        ++m_nKeepTry;  // an earlier damaged save is kept under that name
        m_nSubStep = kSubStepKeepDamaged;
        return true;
      }
      if (e != MemoryCard::ERROR_NONE) {
        const std::string why = m_pMC->GetFailure();
        m_szKeptName[0] = '\0';
        const bool going = Fail(e == MemoryCard::ERROR_NOMEMORYCARD ? RESULT_NOMEMORYCARD : RESULT_FAILURE);
        m_failure = (why.empty() ? m_pMC->Where(m_pPathName) : why) +
                    " (the damaged save could not be kept aside, so nothing was written over it)";
        return going;
      }
      m_bKeptAside = true;
      char slot[24];
      std::snprintf(slot, sizeof slot, "slot %u", static_cast<unsigned>(m_ushIndex));
      m_report = m_pMC->Where(m_pPathName) + ": the save is damaged (" + slot + ": " + DescribeSlot(m_damage) +
                 "); kept as " + m_pMC->Where(m_szKeptName) + "; a new save is written";
      std::fprintf(stderr, "save: warning: %s\n", m_report.c_str());
      // The save goes on as a create: a new file, every slot up to this one.
      m_nStep = STEP_CREATE;
      m_nSubStep = 0;
      return true;
    }
    default:
      return Fail(RESULT_FAILURE);
  }
}

bool SaveData::LoadStep() {
  if (m_pMC == nullptr) return Fail(RESULT_NOMEMORYCARD);
  if (m_nSubStep == 0) {
    // No wait here: a load started while the card is busy is refused.
    if (!m_pMC->Open(reinterpret_cast<const unsigned char*>(m_pPathName), kOpenRead)) {
      return Fail(RESULT_FAILURE, "the save file cannot be opened (a name too long, or the card busy)");
    }
    m_nSubStep = 1;
    return true;
  }
  if (m_pMC->IsBusy()) return true;
  switch (m_nSubStep) {
    case 1:
    case 2:
      return ReadSlotSteps();
    case 3: {
      // Compared signed: a failed read is negative.
      const int got = m_pMC->GetResult();
      if (got < 0) return Fail(RESULT_FAILURE);
      if (got == 0 && m_ushIndex > 0) return Fail(RESULT_FAILURE, "the slot lies past the end of the save file");
      // A slot cut short, an empty save file too, is looked at below as a
      // damaged save like any other.
      m_nLoadSize = static_cast<std::size_t>(got);
      if (!m_pMC->Close()) return Fail(RESULT_FAILURE);
      m_nSubStep = 4;
      return true;
    }
    case 4: {
      if (m_pMC->GetError() != MemoryCard::ERROR_NONE) return Fail(RESULT_FAILURE);
      // A slot that fails any check is a damaged save: reported, and the
      // load answers RESULT_SUMERROR with nothing taken over. The file stays
      // as it is; the next save keeps it aside before it writes (SaveStep).
      static GameSaveTables s_tables;
      GameOptionData options;
      if (InspectSlot(reinterpret_cast<const unsigned char*>(&m_gameSaveDataTemp), m_nLoadSize, &s_tables, &options,
                      &m_damage) != SLOT_OK) {
        char slot[24];
        std::snprintf(slot, sizeof slot, "slot %u", static_cast<unsigned>(m_ushIndex));
        m_report = m_pMC->Where(m_pPathName) + ": the save is damaged (" + slot + ": " + DescribeSlot(m_damage) +
                   "); it is not loaded, and is kept aside when the game next saves";
        std::fprintf(stderr, "save: warning: %s\n", m_report.c_str());
        m_nResult = RESULT_SUMERROR;
        return false;
      }
      // The fields were checked before anything is taken over.
      char* cursor = reinterpret_cast<char*>(m_gameSaveDataTemp.m_abyPackData);
      char* end = cursor + kPackAreaSize;
      PackError err;
      err.m_lpBase = cursor;
      if (!GameWork::Instance()->DecompressPackData(&cursor, end, &err)) {
        m_nResult = RESULT_SUMERROR;
        return false;
      }
      m_gameOptionData.DecompressPackData(&cursor, end);
      std::memcpy(&m_gameSaveData, &m_gameSaveDataTemp, sizeof m_gameSaveData);
      SystemWork::Instance()->UpdateOptions();
      m_nResult = RESULT_SUCCESS;
      return false;
    }
    default:
      return Fail(RESULT_FAILURE);
  }
}

bool SaveData::CreateStep() {
  if (m_pMC == nullptr) return Fail(RESULT_NOMEMORYCARD);
  if (m_pMC->IsBusy()) return true;
  switch (m_nSubStep) {
    case 0:
      if (m_pMC->CreateIconDir(kSaveDirectory, m_pIcon)) m_nSubStep = 1;
      return true;
    case 1: {
      const MemoryCard::ERROR e = m_pMC->GetError();
      if (e == MemoryCard::ERROR_NOMEMORYCARD) return Fail(RESULT_NOMEMORYCARD);
      if (e != MemoryCard::ERROR_NONE && e != MemoryCard::ERROR_ILLEGALFILENAME) return Fail(RESULT_FAILURE);
      m_nSubStep = 2;
      return true;
    }
    case 2:
    case 4:
    case 6: {
      const IconFile& icon = s_aIconFile[(m_nSubStep - 2) / 2];
      if (m_pMC->CopyFromCD(icon.m_lpszCardName, icon.m_lpszDiscName, kIconSize)) ++m_nSubStep;
      return true;
    }
    case 3:
    case 5:
    case 7:
      if (m_pMC->GetError() != MemoryCard::ERROR_NONE) return Fail(RESULT_FAILURE);
      ++m_nSubStep;
      return true;
    case 8:
      if (!m_pMC->Open(reinterpret_cast<const unsigned char*>(m_pPathName), kOpenCreateWrite)) {
        return Fail(RESULT_FAILURE);
      }
      m_nSubStep = 9;
      return true;
    case 9:
      if (!m_pMC->IsOpen()) return Fail(OpenFailure(m_pMC));
      // Find the end of what is already there.
      if (!m_pMC->Seek(0, 2)) return Fail(RESULT_FAILURE);
      m_nSubStep = 10;
      return true;
    case 10: {
      const int size = m_pMC->GetResult();
      if (size < 0) return Fail(RESULT_FAILURE);
      // The file must reach the slot in use: every slot from the first one
      // missing (or cut short) up to this one gets the new image, and slots
      // already complete are left as they are.
      const std::uint32_t complete = static_cast<std::uint32_t>(size) / kSlotSize;
      m_nCreateNum = static_cast<std::uint16_t>(complete < m_ushIndex ? complete : m_ushIndex);
      if (!CompressPackData()) return Fail(RESULT_FAILURE);
      CreateCheckSum();
      if (!m_pMC->Seek(static_cast<int>(m_nCreateNum * kSlotSize), 0)) return Fail(RESULT_FAILURE);
      m_nSubStep = 11;
      return true;
    }
    case 11:
      if (m_pMC->GetResult() != static_cast<int>(m_nCreateNum * kSlotSize)) return Fail(RESULT_FAILURE);
      if (!m_pMC->Write(&m_gameSaveData, static_cast<int>(kSlotSize))) return Fail(RESULT_FAILURE);
      m_nSubStep = 12;
      return true;
    case 12:
      if (m_pMC->GetResult() != static_cast<int>(kSlotSize)) return Fail(RESULT_FAILURE);
      if (m_nCreateNum < m_ushIndex) {
        ++m_nCreateNum;
        if (!m_pMC->Write(&m_gameSaveData, static_cast<int>(kSlotSize))) return Fail(RESULT_FAILURE);
        return true;
      }
      if (!m_pMC->Close()) return Fail(RESULT_FAILURE);
      m_nSubStep = 13;
      return true;
    case 13:
      if (m_pMC->GetError() != MemoryCard::ERROR_NONE) return Fail(RESULT_FAILURE);
      m_nResult = RESULT_SUCCESS;
      return false;
    default:
      return Fail(RESULT_FAILURE);
  }
}

bool SaveData::IsExistStep() {
  if (m_pMC == nullptr) return Fail(RESULT_NOMEMORYCARD);
  if (m_pMC->IsBusy()) return true;
  switch (m_nSubStep) {
    case 0:
      if (m_pMC->GetDir(reinterpret_cast<const unsigned char*>(m_pPathName), 1, &m_mcTbl)) m_nSubStep = 1;
      return true;
    case 1: {
      const MemoryCard::ERROR e = m_pMC->GetError();
      if (e == MemoryCard::ERROR_NOEXEC && m_nRetry < kMaxNoExecRetries) {
        ++m_nRetry;
        m_nSubStep = 0;
        return true;
      }
      // Something in the slot that is not a card answers its own error: a
      // failure, not an empty slot.
      if (e == MemoryCard::ERROR_NOMEMORYCARD ||
          (e == MemoryCard::ERROR_NONE && m_pMC->GetType() != platform::Card::kTypeCard)) {
        m_nResult = RESULT_NOMEMORYCARD;
      } else if (e != MemoryCard::ERROR_NONE || m_pMC->GetResult() <= 0) {
        m_nResult = RESULT_FAILURE;
      } else {
        m_nResult = RESULT_SUCCESS;
      }
      return false;
    }
    default:
      return Fail(RESULT_FAILURE);
  }
}

bool SaveData::CompressPackData(PackError* err) {
  GameWork* gw = GameWork::Instance();
  gw->CommitByMode();
  // Packed aside, so that a refused pack leaves the last slot image whole.
  static GameSaveData s_slot;
  std::memset(&s_slot, 0, sizeof s_slot);
  char* cursor = reinterpret_cast<char*>(s_slot.m_abyPackData);
  char* end = cursor + kPackAreaSize;
  PackError local;
  PackError& e = err != nullptr ? *err : local;
  e = PackError{};
  e.m_lpBase = cursor;
  if (!gw->CompressPackData(&cursor, end, &e) || !m_gameOptionData.CompressPackData(&cursor, end)) return false;
  s_slot.m_wCheckSum = CalcCheckSum(&s_slot);
  // The load's checks, on the very bytes that would go to the card.
  static GameSaveTables s_tables;
  GameOptionData options;
  SlotReport report;
  if (InspectSlot(reinterpret_cast<const unsigned char*>(&s_slot), sizeof s_slot, &s_tables, &options, &report) !=
      SLOT_OK) {
    // The packers refuse what the reader refuses, so this is the second
    // line only. The report's offsets count from the inspection's own copy
    // of the pack: the same offsets in the slot.
    const char* base = e.m_lpBase;
    e = report.m_error;
    e.m_lpBase = base;
    if (!e.IsSet()) e.Set(PackError::OUT_OF_RANGE, "slot image", -1, 0, 0, nullptr);
    return false;
  }
  std::memcpy(&m_gameSaveData, &s_slot, sizeof m_gameSaveData);
  return true;
}

bool SaveData::DecompressPackData(PackError* err) {
  char* cursor = reinterpret_cast<char*>(m_gameSaveData.m_abyPackData);
  char* end = cursor + kPackAreaSize;
  if (err != nullptr) err->m_lpBase = cursor;
  if (!GameWork::Instance()->DecompressPackData(&cursor, end, err)) return false;
  m_gameOptionData.DecompressPackData(&cursor, end);
  SystemWork::Instance()->UpdateOptions();
  return true;
}

namespace {
std::uint32_t SumBytes(const unsigned char* b) {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < SaveData::kCheckSumOffset; ++i) sum += i + b[i];
  return sum;
}
std::uint32_t LoadLe32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
}  // namespace

std::uint32_t SaveData::CalcCheckSum(const GameSaveData* data) {
  return SumBytes(reinterpret_cast<const unsigned char*>(data));
}

void SaveData::CreateCheckSum() { m_gameSaveData.m_wCheckSum = CalcCheckSum(&m_gameSaveData); }

bool SaveData::CheckSum(const GameSaveData* data) { return CalcCheckSum(data) == data->m_wCheckSum; }

SaveData::SLOT_STATE SaveData::InspectSlot(const unsigned char* bytes, std::size_t size, GameSaveTables* tables,
                                           GameOptionData* options, SlotReport* report) {
  SlotReport local;
  SlotReport& r = report != nullptr ? *report : local;
  r = SlotReport{};
  r.m_nSize = size;
  if (bytes == nullptr || size < kSlotSize) {
    r.m_nState = SLOT_TRUNCATED;
    return r.m_nState;
  }
  r.m_wStoredSum = LoadLe32(bytes + kCheckSumOffset);
  r.m_wComputedSum = SumBytes(bytes);
  if (r.m_wStoredSum != r.m_wComputedSum) {
    r.m_nState = SLOT_CHECKSUM;
    return r.m_nState;
  }
  char pack[kPackAreaSize];
  std::memcpy(pack, bytes, sizeof pack);
  char* cursor = pack;
  char* end = pack + sizeof pack;
  r.m_error.m_lpBase = pack;
  if (!tables->DecompressPackData(&cursor, end, &r.m_error)) {
    r.m_nState = SLOT_BAD_VALUE;
    return r.m_nState;
  }
  options->DecompressPackData(&cursor, end);
  return r.m_nState;
}

void InitSaveData() { SaveData::Instance()->SetPathName(SaveData::kSaveFile); }

void UpdateSaveData() { SaveData::Instance()->Update(); }
