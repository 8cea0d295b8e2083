#pragma once
// The small system-level state beside the game state: a frame counter, the
// movie and demo choices and the memory-card manager's mode, carried
// between scenes; and the hand-over of the saved sound options to the sound
// driver.

#include <cstdint>

class SaveData;

// The sound requests that the options need. The sound layer installs its
// own functions here at start-up; until then the options are kept but not
// sent anywhere.
struct SoundOptionPort {
  void (*SdSetVolumeModeBgm)(int level);
  void (*SdSetVolumeModeSe)(int level);
  void (*SdSetVolumeModeAnnounce)(int level);
  void (*SdSet)(int id);
  void (*SdSetEx)(int id, unsigned short a, unsigned short b, unsigned short c);
};

class SystemWork {
 public:
  enum MOVIE_KIND : std::uint8_t { MVK_DOLBY = 0, MVK_OPENING = 1, MVK_MAX = 2 };
  enum LOOPDEMOMODE : std::uint8_t { QIRUMOVIE_DEMO = 0, OPENING_DEMO, ARCADEMODE_DEMO, TOURNAMENTMODE_DEMO };
  enum MCMANAGERMODE : std::uint8_t {
    MCMANAGERMODE_STARTUP = 0,
    MCMANAGERMODE_LOAD,
    MCMANAGERMODE_SAVE,
    MCMANAGERMODE_AUTOSAVE,
  };

  static constexpr int kStereoRequest = 0x406;
  static constexpr int kMonauralRequest = 0x405;

  static SystemWork* Instance();
  static void SetSoundOptionPort(const SoundOptionPort* port);
  // Power-on's reset: what of the game lives across stages, as a fresh
  // start of the program has it: this state (Init), the game state
  // (GameWork), the save data (SaveData::PowerOn), the game menu's once-a-run
  // load of the career and the lake bed's shared scroll. At the process's
  // first power-on each already is; a second power-on in one process (tests,
  // benchmarks) would otherwise go on from where the last run left it (the
  // game state's loading counter picked another loading picture, the bed was
  // drawn shifted, the last run's card options and unfinished card operation
  // held, the menu never loaded the career again). Called by whatever powers the engine on again, before it
  // sets up the run's state, not by the application's start-up: a run's
  // caller may set the game state between power-on and start-up.
  static void PowerOn();
  virtual ~SystemWork() = default;

  void Init();
  void Update() { ++m_wSystemTimer; }
  MOVIE_KIND GetMovieKind() const { return m_nMovieKind; }
  void SetMovieKind(MOVIE_KIND k) { m_nMovieKind = k; }
  void UpdateOptions();
  // The driver's volume level of a 0..255 option value.
  static int VolumeLevel(std::uint8_t volume) { return volume * 8 / 255; }

  SaveData& m_saveData;
  std::uint32_t m_wSystemTimer = 0;
  MOVIE_KIND m_nMovieKind = MVK_DOLBY;
  LOOPDEMOMODE m_nLoopDemoMode = QIRUMOVIE_DEMO;
  MCMANAGERMODE m_nMCMMode = MCMANAGERMODE_STARTUP;
  std::uint8_t m_nMCMExitStageNo = 0;
  std::uint8_t m_bMCMExecBack = 0;
  std::uint8_t m_bAwardsWindow = 0;
  std::uint16_t m_ushAWIconCursorX = 0;
  std::uint16_t m_ushAWIconCursorY = 0;
  std::uint16_t m_ushAWCMode = 0;

 private:
  SystemWork();
  SystemWork(const SystemWork&) = delete;
  SystemWork& operator=(const SystemWork&) = delete;
};
