#pragma once
// The disc drive. The engine's file layer drives it exactly as it would the
// console's drive library: initialise, ask whether the disc is ready and what
// the drive is doing, search a file by its disc path, start a whole-sector
// read, and poll until the read has finished. Nothing here blocks or uses a
// thread: a read is accepted at once and completes after a fixed number of
// non-blocking polls (SetLatency), so file timing depends on nothing but the
// calls made. The sectors are copied into the caller's buffer on the poll
// that completes the read (or by Break, never: a broken read writes
// nothing), which is when the console's drive would have finished its DMA.
//
// Tests inject faults (refused reads, failing reads, a drive that is not
// ready or busy) and read the drive's counters.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/disc/discimage.h"

namespace platform {

// The file record a search fills: where a file starts and how long it is.
struct DiscFileRecord {
  uint32_t lsn = 0;
  uint32_t size = 0;
  char name[16] = {};    // the last path component, ";1" included, cut at 15
  uint8_t date[8] = {};  // not recorded by our images: zero
};

// How a read is to be carried out; kept for the record, the stand-in reads
// every pattern the same way.
struct DiscReadMode {
  uint8_t tryCount = 0;
  uint8_t spindleControl = 1;
  uint8_t dataPattern = 0;
};

class Disc {
 public:
  static constexpr uint32_t kSectorSize = DiscImage::kSectorSize;

  // Init modes.
  static constexpr int kInitStart = 0;
  static constexpr int kInitShutdown = 5;
  // Media modes.
  static constexpr int kMediaCd = 1;
  static constexpr int kMediaDvd = 2;
  // Block modes of DiskReady and Sync: 0 waits inside the call, 1 only asks.
  static constexpr int kBlock = 0;
  static constexpr int kNonBlock = 1;
  // DiskReady answers.
  static constexpr int kReady = 2;
  static constexpr int kNotReady = 6;
  // Status answers: stopped and paused accept a new command; the others are
  // busy.
  static constexpr int kStatusStopped = 0x00;
  static constexpr int kStatusRead = 0x06;
  static constexpr int kStatusPause = 0x0A;
  static constexpr int kStatusSeek = 0x12;
  // Disc types.
  static constexpr int kTypeNone = 0x00;
  static constexpr int kTypeDetecting = 0x01;
  static constexpr int kTypeConsoleCd = 0x12;
  static constexpr int kTypeConsoleDvd = 0x14;
  // Errors of the last command (GetError).
  static constexpr int kErrNone = 0x00;
  static constexpr int kErrAborted = 0x01;
  static constexpr int kErrNoDisc = 0x02;
  static constexpr int kErrOutOfRange = 0x32;
  static constexpr int kErrRead = 0x30;

  static Disc& Instance();

  // Puts a medium in the drive (replacing any), or takes it out. A pending
  // read is dropped without writing its buffer.
  void Insert(std::unique_ptr<DiscImage> image);
  void Eject();
  DiscImage* Image() { return m_image.get(); }

  // Back to power-on: no medium, not initialised, no faults, default latency,
  // counters cleared.
  void Reset();

  // The drive library's calls.
  bool Init(int mode);
  bool MediaMode(int media);
  int DiskReady(int blockMode);
  int Status();
  int DiskType();
  // Searches a file by disc path ("\PIKRA\DAVI.FBD;1", a "cdrom0:" prefix is
  // accepted). False when there is no disc or no such file.
  bool SearchFile(DiscFileRecord* out, const char* name);
  // Starts reading `sectors` whole sectors from `lsn` into `buffer`. False
  // (refused, nothing started) when the drive is not initialised, holds no
  // disc, is still busy with a read, or the request is empty; true when
  // accepted. A request that leaves the disc is accepted and ends with
  // kErrOutOfRange.
  bool Read(uint32_t lsn, uint32_t sectors, void* buffer, const DiscReadMode& mode);
  // 0 when no read is running (the last one finished), 1 while one runs. In
  // kBlock mode the running read finishes inside the call.
  int Sync(int blockMode);
  // The error of the last finished read (kErr*).
  int GetError() const { return m_lastError; }
  // Stops a running read; its buffer is never written. True when a read was
  // stopped.
  bool Break();
  // Called with the command number (1 = read) whenever a read finishes.
  void SetCallback(void (*callback)(int));

  // Polls a read takes: `fixed` plus one per `sectorsPerPoll` sectors
  // (rounded up). SetLatency(0, 0) finishes every read on its first poll.
  void SetLatency(uint32_t fixed, uint32_t sectorsPerPoll);

  // Faults, each counted down by the calls it affects.
  void RefuseReads(uint32_t n) { m_refuseReads = n; }     // Read answers false
  void FailReads(uint32_t n) { m_failReads = n; }         // the read ends with kErrRead
  void NotReadyFor(uint32_t n) { m_notReady = n; }        // DiskReady answers kNotReady
  void BusyStatusFor(uint32_t n) { m_busyStatus = n; }    // Status answers kStatusSeek

  struct Stats {
    uint32_t searches = 0;
    uint32_t readsAccepted = 0;
    uint32_t readsRefused = 0;
    uint32_t readsFinished = 0;
    uint32_t readsBroken = 0;
    uint64_t sectorsRead = 0;
  };
  const Stats& GetStats() const { return m_stats; }
  struct ReadRecord {
    uint32_t lsn;
    uint32_t sectors;
  };
  // Every accepted read in order, cleared by Reset and ClearLog.
  const std::vector<ReadRecord>& ReadLog() const { return m_readLog; }
  void ClearLog() {
    m_readLog.clear();
    m_stats = Stats{};
  }
  bool IsReading() const { return m_pending.active; }

 private:
  Disc() = default;
  void Finish();

  struct Pending {
    bool active = false;
    uint32_t lsn = 0;
    uint32_t sectors = 0;
    uint8_t* buffer = nullptr;
    uint32_t pollsLeft = 0;
    bool fail = false;
  };

  std::unique_ptr<DiscImage> m_image;
  bool m_initialised = false;
  int m_mediaMode = kMediaDvd;
  Pending m_pending;
  int m_lastError = kErrNone;
  void (*m_callback)(int) = nullptr;
  uint32_t m_fixedPolls = 1;
  uint32_t m_sectorsPerPoll = 64;
  uint32_t m_refuseReads = 0;
  uint32_t m_failReads = 0;
  uint32_t m_notReady = 0;
  uint32_t m_busyStatus = 0;
  Stats m_stats;
  std::vector<ReadRecord> m_readLog;
};

}  // namespace platform
