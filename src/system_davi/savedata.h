#pragma once
// The game's save slot: the committed game state and the option block
// packed into a fixed 16,132-byte slot sealed with a checksum, and the
// per-frame step machines that move it to and from the memory card through
// the command queue.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gamework.h"
#include "packdata.h"
#include "system/memorycard.h"
#include "system/syslocale.h"

enum UNIT_TYPE : std::uint8_t { UNIT_METRIC = 0, UNIT_IMPERIAL = 1 };
enum TEMPERATURE_TYPE : std::uint8_t { TEMPERATURE_CELSIUS = 0, TEMPERATURE_FAHRENHEIT = 1 };

class SaveData {
 public:
  enum STEP : std::uint8_t { STEP_IDLE = 0, STEP_CREATE, STEP_LOAD, STEP_SAVE, STEP_ISEXIST };
  enum RESULT : std::int8_t {
    RESULT_NOMEMORYCARD = -3,
    RESULT_SUMERROR = -2,  // the slot is damaged: checksum or contents
    RESULT_FAILURE = -1,
    RESULT_NULL = 0,
    RESULT_SUCCESS = 1,
    RESULT_EXEC = 2,
  };

  static constexpr std::size_t kSlotSize = 16132;
  static constexpr std::size_t kPackAreaSize = 1546;
  static constexpr std::size_t kDummySize = 14582;
  static constexpr std::size_t kCheckSumOffset = 16128;
  static constexpr const char* kSaveDirectory = "/BIKVDN-40917";
  static constexpr const char* kSaveFile = "/BIKVDN-40917/BIKVDN-40917";
  static constexpr std::uint32_t kIconSize = 63912;
  struct IconFile {
    const char* m_lpszCardName;
    const char* m_lpszDiscName;
  };
  static const IconFile s_aIconFile[3];

  struct GameOptionData {
    static constexpr std::size_t kPackSize = 4;
    void Init();
    bool CompressPackData(char** cursor, char* end) const;
    bool DecompressPackData(char** cursor, char* end);
    bool operator==(const GameOptionData&) const = default;

    std::uint8_t m_byBgmVolume;
    std::uint8_t m_byAnnounceVolume;
    std::uint8_t m_bySoundEffectVolume;
    UNIT_TYPE m_nUnitType;
    TEMPERATURE_TYPE m_nTemparatureType;
    std::uint8_t m_bAutoSave;
    std::uint8_t m_bVibration;
    std::uint8_t m_bStereo;
    std::uint8_t m_bEnding;
  };

  struct GameSaveData {
    void Init();
    unsigned char m_abyPackData[kPackAreaSize];
    unsigned char m_abyDummyData[kDummySize];
    std::uint32_t m_wCheckSum;  // little-endian on the card, as the host
  };

  // What is wrong with a slot, for the load and the inspection tool.
  enum SLOT_STATE : std::uint8_t { SLOT_OK = 0, SLOT_TRUNCATED, SLOT_CHECKSUM, SLOT_BAD_VALUE };
  struct SlotReport {
    SLOT_STATE m_nState = SLOT_OK;
    std::size_t m_nSize = 0;        // bytes present
    std::uint32_t m_wStoredSum = 0;
    std::uint32_t m_wComputedSum = 0;
    PackError m_error;              // for SLOT_BAD_VALUE
  };
  // Checks one slot image of `size` bytes without touching the game state:
  // exact size, checksum, then every field. On SLOT_OK the tables and the
  // options hold the slot's contents.
  static SLOT_STATE InspectSlot(const unsigned char* bytes, std::size_t size, GameSaveTables* tables,
                                GameOptionData* options, SlotReport* report);
  // What is wrong with a slot, in words ("checksum mismatch: stored
  // 0x..., computed 0x..."); "sound" for SLOT_OK.
  static std::string DescribeSlot(const SlotReport& report);

  // A damaged save file is never overwritten: it is kept in its folder
  // under the save's name with this ending ("BIKVDN-40917.damaged", then
  // ".damaged2" ... ".damaged9" when earlier ones are kept already).
  static constexpr const char* kDamagedSuffix = ".damaged";
  static constexpr int kMaxKeptDamaged = 9;

  static SaveData* Instance();
  virtual ~SaveData() = default;

  void Init();
  // Everything as the program's start has it: no operation under way (one
  // cut off by the end of a run would otherwise go on, or refuse every
  // Start), the options and both slot buffers as built, no report, no
  // card. Init alone keeps the last operation's buffers and report.
  void PowerOn();
  void Update();
  void SetPathName(const char* path);
  void SetMemoryCard(MemoryCard* mc) { m_pMC = mc; }
  void SetIcon(const sceMcIconSys* icon) { m_pIcon = icon; }
  // Starts an operation on slot `index`; false while one is under way.
  bool Start(STEP step, std::uint16_t index);
  bool IsIdle() const { return m_nStep == STEP_IDLE; }
  RESULT GetResult() const { return m_nResult; }
  // The line the last operation printed on stderr (a failed save or load,
  // a damaged save kept aside), without its prefix; empty when it printed
  // none. A missing card or a missing save file is no failure to report.
  const std::string& GetReport() const { return m_report; }
  // The card path the last damaged save was kept as; empty when none was.
  const char* GetKeptName() const { return m_szKeptName; }

  // Commits the working tables of the running mode, packs the committed
  // state and the options and seals the slot, then checks it with the
  // loader's own checks (InspectSlot). Only a slot that would load replaces
  // m_gameSaveData; otherwise it is left as it was, the fault is described
  // in *err, and the answer is false: a save never writes what a load would
  // refuse.
  bool CompressPackData(PackError* err = nullptr);
  // Unpacks m_gameSaveData into the game state; false (and nothing changed)
  // when a field is out of range.
  bool DecompressPackData(PackError* err = nullptr);
  static std::uint32_t CalcCheckSum(const GameSaveData* data);
  void CreateCheckSum();
  static bool CheckSum(const GameSaveData* data);

  std::uint8_t GetBgmVolume() const { return m_gameOptionData.m_byBgmVolume; }
  void SetBgmVolume(std::uint8_t v) { m_gameOptionData.m_byBgmVolume = v; }
  std::uint8_t GetAnnounceVolume() const { return m_gameOptionData.m_byAnnounceVolume; }
  void SetAnnounceVolume(std::uint8_t v) { m_gameOptionData.m_byAnnounceVolume = v; }
  std::uint8_t GetSoundEffectVolume() const { return m_gameOptionData.m_bySoundEffectVolume; }
  void SetSoundEffectVolume(std::uint8_t v) { m_gameOptionData.m_bySoundEffectVolume = v; }
  UNIT_TYPE GetUnitType() const { return m_gameOptionData.m_nUnitType; }
  void SetUnitType(UNIT_TYPE t) { m_gameOptionData.m_nUnitType = t; }
  TEMPERATURE_TYPE GetTemparatureType() const { return m_gameOptionData.m_nTemparatureType; }
  void SetTemparatureType(TEMPERATURE_TYPE t) { m_gameOptionData.m_nTemparatureType = t; }
  bool IsStereo() const { return m_gameOptionData.m_bStereo != 0; }
  void EnableStereo(bool on) { m_gameOptionData.m_bStereo = on ? 1 : 0; }
  bool IsVibration() const { return m_gameOptionData.m_bVibration != 0; }
  void EnableVibration(bool on) { m_gameOptionData.m_bVibration = on ? 1 : 0; }
  LANGUAGE_TYPE GetLanguageType() const { return SysLocale::Instance()->GetLanguageType(); }

  char m_pPathName[128] = {};
  std::uint16_t m_ushIndex = 0;
  STEP m_nStep = STEP_IDLE;
  std::int32_t m_nSubStep = 0;
  RESULT m_nResult = RESULT_NULL;
  std::uint16_t m_nCreateNum = 0;
  MemoryCard* m_pMC = nullptr;
  sceMcTblGetDir m_mcTbl = {};
  const sceMcIconSys* m_pIcon = nullptr;
  GameOptionData m_gameOptionData = {};
  GameSaveData m_gameSaveData = {};
  GameSaveData m_gameSaveDataTemp = {};

 private:
  SaveData();
  SaveData(const SaveData&) = delete;
  SaveData& operator=(const SaveData&) = delete;

  bool SaveStep();
  bool LoadStep();
  bool CreateStep();
  bool IsExistStep();
  // Sub-steps 1 and 2 of a save and a load: the file open, the seek to the
  // slot, then the read of the slot into a cleared buffer.
  bool ReadSlotSteps();
  // Ends the operation with `result`, closing the card file first (dropping what
  // it wrote) when one is open, so that the next operation can open it.
  // `why` says what went wrong when the card itself did not (a short read,
  // a refused pack); otherwise the card's own failure is reported.
  bool Fail(RESULT result, const char* why = nullptr);
  bool CloseAfterFailure();
  // Keeps the damaged save file aside (renamed in its folder), then the
  // save goes on as a create: a new file, every slot up to the one in use
  // holding the game. Keeping it aside failing fails the save: the damaged
  // file is then left where it is, untouched.
  bool KeepDamaged();
  // The last operation's retries, failure, report and damaged slot
  // forgotten: at each Start and at power-on.
  void ForgetLastOperation();
  // The line for stderr when an operation ends.
  void ReportEnd();
  std::uint32_t SlotOffset() const { return static_cast<std::uint32_t>(m_ushIndex) * kSlotSize; }

  static constexpr std::int32_t kSubStepCloseOnFailure = 100;
  static constexpr std::int32_t kSubStepKeepDamaged = 50;
  RESULT m_nPendingResult = RESULT_FAILURE;
  std::int32_t m_nRetry = 0;
  // Why the operation failed (card path and reason); whether to report it.
  std::string m_failure;
  bool m_bReportFailure = true;
  std::string m_report;
  // The damaged slot found, the name it is being kept as, the tries.
  SlotReport m_damage;
  char m_szKeptName[64] = {};
  // The bytes the load's read brought, checked as the slot.
  std::size_t m_nLoadSize = 0;
  int m_nKeepTry = 0;
  bool m_bKeptAside = false;
};
static_assert(sizeof(SaveData::GameSaveData) == SaveData::kSlotSize);
static_assert(offsetof(SaveData::GameSaveData, m_abyDummyData) == 1546);
static_assert(offsetof(SaveData::GameSaveData, m_wCheckSum) == SaveData::kCheckSumOffset);
static_assert(GameWork::kPackSize + SaveData::GameOptionData::kPackSize == SaveData::kPackAreaSize);

void InitSaveData();
void UpdateSaveData();
