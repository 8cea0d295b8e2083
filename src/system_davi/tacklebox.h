/*
 * Holds the owned tackle as arrays indexed by kind, and the tackle in use as four kinds that are
 * checked against such a table. Lures and rigs share one entry type with an owned flag and a
 * count, while rods and reels carry the flag alone. Both the table and the current choice pack
 * into a fixed number of bytes.
 */
#pragma once
// The tackle the player owns (lures and rigs with pieces left, rods and
// reels) and the tackle in use.

#include <cstdint>

#include "gamekind.h"
#include "packdata.h"

class TackleBoxData {
 public:
  void Init() { m_bHaven = 0; }
  std::uint8_t m_bHaven = 0;
};

class LureData : public TackleBoxData {
 public:
  // Hides the base Init and is not virtual, so the count is cleared only when the call is made on
  // a LureData.
  void Init() {
    m_bHaven = 0;
    m_byNumer = 0;
  }
  void KeepInit();
  bool LostLure();
  bool BuyLure();
  // One byte: bit 0 the owned flag, bits 1-4 the count, bits 5-7 zero.
  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  // `field` and `index` name the entry in a fault ("tackle box lure" 3).
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr, const char* field = "tackle box lure",
                          int index = -1);
  bool operator==(const LureData& o) const { return m_bHaven == o.m_bHaven && m_byNumer == o.m_byNumer; }

  // Pieces left. Buying stops at 9, and the packed form holds at most 15.
  std::uint8_t m_byNumer = 0;
};

class TackleBoxTable {
 public:
  // One byte for each lure and rig, then two bytes of rod flags and two of reel flags: 54 + 4 =
  // 58. A new lure or rig kind changes this size.
  static constexpr std::size_t kPackSize = 58;

  TackleBoxTable() { Init(false); }

  void Init(bool keepExtendItem);
  bool LostLure(LURE_KIND kind);
  bool BuyLure(LURE_KIND kind);
  bool LostRig(RIG_KIND kind);
  bool BuyRig(RIG_KIND kind);
  bool SetLureNum(LURE_KIND kind, std::uint8_t num);
  bool SetRigNum(RIG_KIND kind, std::uint8_t num);
  LURE_KIND SearchLureHaven() const;
  REEL_KIND SearchBaitCastingReelHaven() const;
  void CountTackle();
  void SetDefaultLure();

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  // The persistent part: entries, flags and the eleven counts.
  void CopyFrom(const TackleBoxTable& o) { *this = o; }
  bool operator==(const TackleBoxTable& o) const;

  LureData m_aLure[LK_MAXNUM];
  LureData m_aRig[RK_MAXNUM];
  TackleBoxData m_aRod[ROD_KIND_MAX];
  TackleBoxData m_aReel[REEL_KIND_MAX];
  // From here on, numbers of owned kinds as CountTackle last found them; setting an entry does not
  // update them.
  std::uint8_t m_byTopWaterNum = 0;
  std::uint8_t m_byMinnowNum = 0;
  std::uint8_t m_byCrankbaitNum = 0;
  std::uint8_t m_byWirebaitNum = 0;
  std::uint8_t m_byJigbaitNum = 0;
  std::uint8_t m_byHardbaitNum = 0;
  std::uint8_t m_bySoftbaitNum = 0;
  std::uint8_t m_bySpecialNum = 0;
  std::uint8_t m_byRigNum = 0;
  std::uint8_t m_byRodNum = 0;
  std::uint8_t m_byReelNum = 0;

 private:
  void ClearCounts();
};

class NowTackle {
 public:
  // One byte for the lure, one for the rig, and one shared by rod and reel.
  static constexpr std::size_t kPackSize = 3;

  NowTackle() { Init(); }

  void Init();
  bool SetRodReel(ROD_KIND rod, REEL_KIND reel);
  bool SetLureRig(LURE_KIND lure, RIG_KIND rig);
  bool CheckNowRodReel();
  bool CheckNowLureRig();
  bool CheckNowTackle();

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  bool operator==(const NowTackle& o) const {
    return m_nLure == o.m_nLure && m_nRig == o.m_nRig && m_nRod == o.m_nRod && m_nReel == o.m_nReel;
  }

  LURE_KIND m_nLure = DEFAULT_LURE;
  RIG_KIND m_nRig = DEFAULT_RIG;
  ROD_KIND m_nRod = DEFAULT_ROD;
  REEL_KIND m_nReel = DEFAULT_REEL;
};

bool IsLureSoftbait(LURE_KIND kind);
