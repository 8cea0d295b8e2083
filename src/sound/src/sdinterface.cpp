#include "sound/src/sdinterface.h"

#include <cstdio>
#include <cstring>

#include "platform/fatal.h"
#include "platform/kernel.h"
#include "platform/sound/sounddriver.h"

using platform::SoundDriver;

namespace {

// Command codes.
constexpr int kCmdInit = 0x001;
constexpr int kCmdSet = 0x003;
constexpr int kCmdSetCdAccess = 0x005;
constexpr int kCmdVolumeMode = 0x006;
constexpr int kCmdBoatSpeed = 0x007;
constexpr int kCmdSurround = 0x008;
constexpr int kCmdPauseVolume = 0x009;
constexpr int kCmdBoatMode = 0x00A;
constexpr int kCmdGetCdStatus = 0x00B;
constexpr int kCmdSetCdMode = 0x100;
constexpr int kCmdLoad = 0x102;
constexpr int kCmdGetLoadInfo = 0x103;
constexpr int kCmdMakeCdPos = 0x104;
constexpr int kCmdVoiceBusy = 0x202;
constexpr int kCmdVoiceRead = 0x203;
constexpr int kCmdPlayBack = 0x204;
constexpr int kCmdPlayBgm = 0x205;
constexpr int kCmdCdAccessBusy = 0x206;
constexpr int kCmdSetCdHostIo = 0x2001;

constexpr int kVolumeChannelBgm = 0;
constexpr int kVolumeChannelSe = 1;
constexpr int kVolumeChannelAnnounce = 2;
constexpr int kMaxVolumeLevel = 8;
constexpr int kMaxBoatSpeed = 31;

// The driver's 16-byte answer; the 0x1000 and 0x3000 transfers take 32.
constexpr std::size_t kReplySize = 16;
constexpr std::size_t kLongReplySize = 32;

platform::RpcClient gCd;
alignas(64) uint8_t sbuff[kSdMessageSize];
alignas(64) uint8_t TransBuff[kSdTransBuffSize];
uint8_t InitFlag = 0;
int s_nReady = 0;
int s_nState = 0;
SdHookFunction s_pfnEnterCDVDAccessSection = nullptr;
SdHookFunction s_pfnLeaveCDVDAccessSection = nullptr;

void PutWord(uint8_t* at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetWord(const uint8_t* at) {
  uint32_t u = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
               static_cast<uint32_t>(at[3]) << 24;
  return static_cast<int32_t>(u);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A set command: its answer, or kSdNotSent.
int Send(int command, std::initializer_list<int32_t> words) {
  int reply = 0;
  return SDIRemote(static_cast<int>(sizeof sbuff), command, words, &reply) ? reply : kSdNotSent;
}

// A query: its answer, or `unsent` when it could not be asked. Queries send
// the message buffer's own size, the words they carry being all the driver
// reads.
int Query(int command, std::initializer_list<int32_t> words, int unsent = 0) {
  int reply = 0;
  return SDIRemote(static_cast<int>(sizeof sbuff), command, words, &reply) ? reply : unsent;
}

}  // namespace

bool SDIRemote(int nSendSize, int nCommand, std::initializer_list<int32_t> words, int* pReply,
               std::span<const uint8_t> sendBuffer) {
  if (pReply != nullptr) *pReply = 0;
  if (InitFlag == 0 && nCommand != kCmdInit) return false;
  if (words.size() > static_cast<std::size_t>(kSdMaxWords) || nSendSize < 0) return false;
  int transfer = nCommand & 0xF000;
  std::span<const uint8_t> send;
  std::size_t replySize = kReplySize;
  switch (transfer) {
    case 0x0000:
    case 0x1000:
      send = std::span<const uint8_t>(sbuff, sizeof sbuff);
      break;
    case 0x2000:
    case 0x3000:
      send = sendBuffer;
      break;
    default:
      return false;  // no such transfer: nothing is sent
  }
  if (transfer == 0x1000 || transfer == 0x3000) replySize = kLongReplySize;
  // Never more than the buffer holds.
  if (static_cast<std::size_t>(nSendSize) > send.size()) return false;
  send = send.first(static_cast<std::size_t>(nSendSize));

  // The message: words 1..6 from byte 4, the rest cleared so that no stale
  // reply travels with it.
  if (transfer == 0x0000 || transfer == 0x1000) {
    std::memset(sbuff, 0, sizeof sbuff);
    std::size_t i = 1;
    for (int32_t w : words) PutWord(sbuff + 4 * i++, w);
  }
  platform::Kernel::WriteBackDataCache();
  int r = SoundDriver::Instance().Call(gCd, static_cast<uint32_t>(nCommand), send,
                                       std::span<uint8_t>(sbuff, replySize));
  if (r < 0) return false;
  if (pReply != nullptr) *pReply = GetWord(sbuff);
  return true;
}

std::span<const uint8_t> SdReplyBuffer() { return std::span<const uint8_t>(sbuff, sizeof sbuff); }

int SdInterfaceInit() {
  if (InitFlag != 0) return -1;
  SoundDriver& driver = SoundDriver::Instance();
  driver.InitRpc();
  // Bind until the driver's server is known. The console counted down idle
  // iterations between binds while the module started; here the module's
  // start is counted in binds, and one that never registers is given up.
  for (int attempt = 1;; ++attempt) {
    if (driver.Bind(&gCd, kSdServerId) < 0) {
      std::printf("Sound Driver Interface Initialize Failure\n");
      std::fflush(stdout);
      return -1;
    }
    if (gCd.server != 0) break;
    if (attempt >= kSdBindAttempts) {
      platform::Fatal("the sound driver did not register its server 0x%X in %d binds (is MAIN.IRX loaded and started?)",
                      kSdServerId, kSdBindAttempts);
    }
  }
  platform::Kernel::WriteBackDataCache();
  InitFlag = 1;
  if (!SDIRemote(static_cast<int>(sizeof sbuff), kCmdInit, {}, nullptr)) {
    InitFlag = 0;
    gCd = platform::RpcClient{};
    std::printf("Sound Driver Interface Initialize Failure\n");
    std::fflush(stdout);
    return -1;
  }
  s_nReady = -1;
  s_nState = 0;
  return 1;
}

bool SdIsInterfaceReady() { return InitFlag != 0; }

void SdInterfaceExit() {
  InitFlag = 0;
  s_nReady = 0;
  s_nState = 0;
  gCd = platform::RpcClient{};
  s_pfnEnterCDVDAccessSection = nullptr;
  s_pfnLeaveCDVDAccessSection = nullptr;
}

void SdSetEnterHookFunction(SdHookFunction fn) { s_pfnEnterCDVDAccessSection = fn; }
void SdSetLeaveHookFunction(SdHookFunction fn) { s_pfnLeaveCDVDAccessSection = fn; }

int SdGetAccessCDVDState() { return s_nState; }

void SdAccessCDVDFunction() {
  if (s_nReady == 0) return;
  switch (s_nState) {
    case 0:
      if (SdSetCdAccess(1) == 0) return;  // the driver does not want the drive
      // A file request holds the drive: ask again next time.
      if (s_pfnEnterCDVDAccessSection != nullptr && !s_pfnEnterCDVDAccessSection()) return;
      s_nState = 1;
      SdSetCdAccess(0);  // the driver may use the drive
      s_nState = SdGetCdAccessBusy() != 0 ? 1 : 2;
      return;
    case 1:
      if (SdGetCdAccessBusy() != 0) return;
      SdSetCdAccess(1);
      s_nState = 3;
      return;
    case 2:
      // Lent, and the driver has not been seen on the drive. It answers busy
      // from the moment it is let on while it has reading to do, so a "not
      // busy" here means it has nothing to read: take the drive back rather
      // than hold the lock for a driver that will never start.
      if (SdGetCdAccessBusy() != 0) {
        s_nState = 1;
      } else {
        SdSetCdAccess(1);
        s_nState = 3;
      }
      return;
    case 3:
      SdSetCdAccess(1);
      if (s_pfnLeaveCDVDAccessSection != nullptr && !s_pfnLeaveCDVDAccessSection()) return;
      s_nState = 0;
      return;
    default:
      s_nState = 0;
      return;
  }
}

// ---- commands

int SdSet(int id) { return Send(kCmdSet, {id, 0, 0, 0}); }

int SdSetEx(int id, uint16_t a, uint16_t b, uint16_t c) { return Send(kCmdSet, {id, a, b, c}); }

int SdSetPosVol(int id, uint8_t pos, uint8_t vol) { return Send(kCmdSet, {id, pos, vol, 0}); }

int SdSetPos(int id, uint8_t pos) {
  if ((id & 0xF000) == 0x1000) return Send(kCmdSet, {id, pos, 0, 0});
  return Send(kCmdSet, {id, 0, pos == 1 ? 1 : 2, 0});
}

int SdSetCdAccess(int flag) { return Query(kCmdSetCdAccess, {flag}); }

int SdSetVolumeModeBgm(int level) {
  return Send(kCmdVolumeMode, {kVolumeChannelBgm, Clamp(level, 0, kMaxVolumeLevel)});
}
int SdSetVolumeModeSe(int level) {
  return Send(kCmdVolumeMode, {kVolumeChannelSe, Clamp(level, 0, kMaxVolumeLevel)});
}
int SdSetVolumeModeAnnounce(int level) {
  return Send(kCmdVolumeMode, {kVolumeChannelAnnounce, Clamp(level, 0, kMaxVolumeLevel)});
}

int SdSetBoatSpeed(int id, int speed) { return Send(kCmdBoatSpeed, {id, Clamp(speed, 0, kMaxBoatSpeed), 0}); }
int SdSetBoatSpeed_VS1P(int id, int speed) { return Send(kCmdBoatSpeed, {id, Clamp(speed, 0, kMaxBoatSpeed), 1}); }
int SdSetBoatSpeed_VS2P(int id, int speed) { return Send(kCmdBoatSpeed, {id, Clamp(speed, 0, kMaxBoatSpeed), 2}); }

int SdSetSurround(int id, uint8_t a, uint8_t b, uint8_t c) { return Send(kCmdSurround, {id, a, b, c}); }

int SdSetPauseVolDown() { return Send(kCmdPauseVolume, {0}); }
int SdSetPauseVolDownClr() { return Send(kCmdPauseVolume, {1}); }

int SdChangeBoatMode_SOLO(int mode) { return Send(kCmdBoatMode, {0, Clamp(mode, 0, 1)}); }
int SdChangeBoatMode_VS1P(int mode) { return Send(kCmdBoatMode, {1, Clamp(mode, 0, 1)}); }
int SdChangeBoatMode_VS2P(int mode) { return Send(kCmdBoatMode, {2, Clamp(mode, 0, 1)}); }

int SdGetCdStatus() { return Query(kCmdGetCdStatus, {0}); }

int SdSetCDMode() { return Send(kCmdSetCdMode, {}); }

int SdLoad(int a, int b) { return Send(kCmdLoad, {a, b}); }

int SdFirstLoad() { return Send(kCmdLoad, {0, 0}); }

int SdMakeCDPos() { return Send(kCmdMakeCdPos, {}); }

int SdSetCDHostIo(const char* path) {
  if (path == nullptr) return kSdNotSent;
  // The path and its terminator must fit the message; a longer one would
  // reach the driver cut and unterminated.
  std::size_t n = strnlen(path, kSdMessageSize);
  if (n > kSdPathMax) return kSdNotSent;
  std::memset(TransBuff, 0, sizeof TransBuff);
  std::memcpy(TransBuff, path, n);
  int reply = 0;
  if (!SDIRemote(static_cast<int>(kSdMessageSize), kCmdSetCdHostIo, {}, &reply,
                 std::span<const uint8_t>(TransBuff, sizeof TransBuff))) {
    return kSdNotSent;
  }
  return reply;
}

// ---- queries

int SdGetLoadInfo() { return Query(kCmdGetLoadInfo, {}, kSdLoadFailed); }

int SdVoiceBusyCheck() { return Query(kCmdVoiceBusy, {-1}); }

int SdVoiceBusyCheckEx(int n) { return Query(kCmdVoiceBusy, {n == 0 ? 0 : n - 1}); }

int SdVoiceReadCheck() { return Query(kCmdVoiceRead, {-1}); }

int SdPlayBackCheck(uint16_t id) { return Query(kCmdPlayBack, {id}); }

int SdGetPlayBgm() { return Query(kCmdPlayBgm, {2}); }

int SdGetCdAccessBusy() { return Query(kCmdCdAccessBusy, {}); }
