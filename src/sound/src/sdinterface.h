#pragma once
// The sound driver interface: the remote-call transfer to the game's sound
// driver module, the command set as the program uses it, and the drive
// hand-over that lends the disc drive to the driver's streaming.
//
// Every command is one blocking call to the driver's server: the function
// code, a 64-byte message whose words 1..6 sit at bytes 4..27 (32-bit
// little-endian), and a 16-byte reply whose word 0 is the answer. The
// message buffer is also the reply buffer. A command is sent only once the
// interface is bound; before that, or when a message would not fit its
// buffer, nothing is sent and the function answers as documented below.
//
// Buffers travel as spans: where the driver's protocol once carried a send
// buffer's address in word 1, the buffer itself is handed to the call.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

// What a function answers when nothing could be sent (not bound, or a
// message that does not fit). Set commands answer it; of the queries only
// SdGetLoadInfo does (a load that was never sent has not finished); the
// other queries answer 0 (nothing plays, nothing is read, the drive is not
// wanted).
inline constexpr int kSdNotSent = -1;
// SdGetLoadInfo's answer after a load the driver could not do.
inline constexpr int kSdLoadFailed = -1;

// The driver's server and the sizes of the transfer.
inline constexpr uint32_t kSdServerId = 0x610;
inline constexpr std::size_t kSdMessageSize = 64;
inline constexpr std::size_t kSdTransBuffSize = 256;
inline constexpr std::size_t kSdPathMax = kSdMessageSize - 1;  // characters, before the terminator
inline constexpr int kSdMaxWords = 6;
// Binds tried before a driver that never registers its server is given up.
inline constexpr int kSdBindAttempts = 100;

// ---- transfer
// Sends command `nCommand` with up to six words. Bits 0xF000 of the code
// select the transfer: 0x0000 sends the message buffer and takes a 16-byte
// reply, 0x1000 a 32-byte one; 0x2000 and 0x3000 send `sendBuffer` instead.
// `nSendSize` is how many bytes of the buffer to send; more than the buffer
// holds is refused. Returns true when the driver replied; *pReply (may be
// null) gets reply word 0.
bool SDIRemote(int nSendSize, int nCommand, std::initializer_list<int32_t> words, int* pReply,
               std::span<const uint8_t> sendBuffer = {});
// The reply of the last command (the message buffer, 64 bytes).
std::span<const uint8_t> SdReplyBuffer();

// ---- initialisation and the hand-over hooks
// Binds the driver and sends the initialisation command. Returns 1 when
// done; -1 when already initialised (nothing is sent) or when the bind
// failed, which also prints "Sound Driver Interface Initialize Failure";
// SdIsInterfaceReady tells the two apart. A driver that never registers its
// server is given up after kSdBindAttempts binds with a fatal stop naming
// the driver.
int SdInterfaceInit();
bool SdIsInterfaceReady();
// Unbinds and forgets the initialisation (shutdown, and between tests).
void SdInterfaceExit();

using SdHookFunction = bool (*)();
void SdSetEnterHookFunction(SdHookFunction fn);
void SdSetLeaveHookFunction(SdHookFunction fn);

// One step of the drive hand-over; the system idle step runs it after every
// stage-manager step, before the file layer's step.
void SdAccessCDVDFunction();
// The hand-over state: 0 the program has the drive, 1 the driver is on it,
// 2 lent and waiting for the driver to start, 3 taking it back.
int SdGetAccessCDVDState();

// ---- commands (answers: reply word 0, or kSdNotSent)
int SdSet(int id);
int SdSetEx(int id, uint16_t a, uint16_t b, uint16_t c);
int SdSetPosVol(int id, uint8_t pos, uint8_t vol);
int SdSetPos(int id, uint8_t pos);
// Reply: non-zero when the driver wants the drive.
int SdSetCdAccess(int flag);
int SdSetVolumeModeBgm(int level);
int SdSetVolumeModeSe(int level);
int SdSetVolumeModeAnnounce(int level);
int SdSetBoatSpeed(int id, int speed);
int SdSetBoatSpeed_VS1P(int id, int speed);
int SdSetBoatSpeed_VS2P(int id, int speed);
int SdSetSurround(int id, uint8_t a, uint8_t b, uint8_t c);
int SdSetPauseVolDown();
int SdSetPauseVolDownClr();
int SdChangeBoatMode_SOLO(int mode);
int SdChangeBoatMode_VS1P(int mode);
int SdChangeBoatMode_VS2P(int mode);
int SdGetCdStatus();
int SdSetCDMode();
int SdLoad(int a, int b);
int SdFirstLoad();
int SdMakeCDPos();
// Sends the directory of the sound data ("\PIKRA\SOUND"). A path of more
// than kSdPathMax characters does not fit the message with its terminator:
// it is refused (kSdNotSent), never cut.
int SdSetCDHostIo(const char* path);

// ---- queries
int SdGetLoadInfo();
int SdVoiceBusyCheck();
int SdVoiceBusyCheckEx(int n);
int SdVoiceReadCheck();
int SdPlayBackCheck(uint16_t id);
int SdGetPlayBgm();
int SdGetCdAccessBusy();
