/*
 * Models a disc drive whose time advances only through its callers' polls. Read checks a request
 * and parks it in m_pending, Sync counts its polls down, and Finish copies the sectors, sets the
 * error and calls the callback. DiskReady in kBlock mode can also end a read through Finish, while
 * Break, Insert, Reset and a shutdown drop it uncopied. Init and Insert must both have happened
 * before a read is accepted.
 */
#include "platform/disc/disc.h"

#include <cstring>

namespace platform {

Disc& Disc::Instance() {
  static Disc disc;
  return disc;
}

void Disc::Insert(std::unique_ptr<DiscImage> image) {
  // A pending read implies a medium: Read demands one, and the read is dropped here before the
  // medium changes. Finish relies on this when it uses m_image unchecked.
  m_pending = Pending{};
  m_image = std::move(image);
}

void Disc::Eject() { Insert(nullptr); }

void Disc::Reset() {
  m_image.reset();
  m_initialised = false;
  m_mediaMode = kMediaDvd;
  m_pending = Pending{};
  m_lastError = kErrNone;
  m_callback = nullptr;
  m_fixedPolls = 1;
  m_sectorsPerPoll = 64;
  m_refuseReads = m_failReads = m_notReady = m_busyStatus = 0;
  ClearLog();
}

bool Disc::Init(int mode) {
  if (mode == kInitShutdown) {
    m_pending = Pending{};
    m_initialised = false;
    return true;
  }
  m_initialised = true;
  return true;
}

bool Disc::MediaMode(int media) {
  if (media != kMediaCd && media != kMediaDvd) return false;
  m_mediaMode = media;
  return true;
}

int Disc::DiskReady(int blockMode) {
  if (!m_initialised || !m_image) return kNotReady;
  if (m_pending.active) {
    if (blockMode != kBlock) return kNotReady;
    Finish();
  }
  // Counted down only once no read is pending, so polls during a read don't use up the fault.
  if (m_notReady > 0) {
    --m_notReady;
    return kNotReady;
  }
  return kReady;
}

int Disc::Status() {
  if (!m_initialised || !m_image) return kStatusStopped;
  if (m_pending.active) return kStatusRead;
  if (m_busyStatus > 0) {
    --m_busyStatus;
    return kStatusSeek;
  }
  return kStatusPause;
}

int Disc::DiskType() {
  if (!m_initialised || !m_image) return kTypeNone;
  return m_image->MediaType();
}

bool Disc::SearchFile(DiscFileRecord* out, const char* name) {
  ++m_stats.searches;
  if (!m_initialised || !m_image || out == nullptr || name == nullptr) return false;
  std::string norm;
  if (!NormalizeDiscPath(name, &norm)) return false;
  const DiscImage::Entry* e = m_image->Find(norm);
  if (e == nullptr) return false;
  *out = DiscFileRecord{};
  out->lsn = e->lsn;
  out->size = e->size;
  std::size_t slash = e->path.rfind('\\');
  std::string leaf = e->path.substr(slash + 1);
  // The record was zeroed above, so copying at most 15 of the 16 bytes keeps the name terminated.
  std::size_t n = leaf.size() < sizeof out->name - 1 ? leaf.size() : sizeof out->name - 1;
  std::memcpy(out->name, leaf.data(), n);
  return true;
}

bool Disc::Read(uint32_t lsn, uint32_t sectors, void* buffer, const DiscReadMode& mode) {
  (void)mode;
  if (!m_initialised || !m_image || m_pending.active || sectors == 0 || buffer == nullptr) {
    ++m_stats.readsRefused;
    return false;
  }
  if (m_refuseReads > 0) {
    --m_refuseReads;
    ++m_stats.readsRefused;
    return false;
  }
  m_pending.active = true;
  m_pending.lsn = lsn;
  m_pending.sectors = sectors;
  m_pending.buffer = static_cast<uint8_t*>(buffer);
  uint32_t perPoll = m_sectorsPerPoll;
  uint64_t polls = m_fixedPolls;
  // With the default latency, 65 sectors take 1 + 2 = 3 polls: Sync answers 1 twice and finishes
  // the read on the third call.
  if (perPoll != 0) polls += (uint64_t{sectors} + perPoll - 1) / perPoll;
  m_pending.pollsLeft = polls > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(polls);
  m_pending.fail = false;
  // The fault is fixed when the read is accepted, so a later FailReads call affects only later
  // reads.
  if (m_failReads > 0) {
    --m_failReads;
    m_pending.fail = true;
  }
  ++m_stats.readsAccepted;
  m_readLog.push_back(ReadRecord{lsn, sectors});
  return true;
}

void Disc::Finish() {
  Pending p = m_pending;
  // Cleared before the callback runs, so that the callback can already start the next read.
  m_pending = Pending{};
  // Comparing against the sectors left after lsn avoids a 32-bit overflow. On a disc of 100
  // sectors, 3 sectors from 98 fail because only 2 are left.
  if (p.fail) {
    m_lastError = kErrRead;
  } else if (p.lsn > m_image->NumSectors() || p.sectors > m_image->NumSectors() - p.lsn) {
    m_lastError = kErrOutOfRange;
  } else if (!m_image->ReadSectors(p.lsn, p.sectors, p.buffer)) {
    m_lastError = kErrRead;
  } else {
    m_lastError = kErrNone;
    m_stats.sectorsRead += p.sectors;
  }
  // Failed reads count as finished and reach the callback too; m_lastError is already set by then.
  ++m_stats.readsFinished;
  if (m_callback != nullptr) m_callback(1);
}

int Disc::Sync(int blockMode) {
  if (!m_pending.active) return 0;
  if (blockMode == kBlock || m_pending.pollsLeft <= 1) {
    Finish();
    return 0;
  }
  --m_pending.pollsLeft;
  return 1;
}

// Unlike Finish, this neither calls the callback nor counts the read as finished.
bool Disc::Break() {
  if (!m_pending.active) return false;
  m_pending = Pending{};
  m_lastError = kErrAborted;
  ++m_stats.readsBroken;
  return true;
}

void Disc::SetCallback(void (*callback)(int)) { m_callback = callback; }

void Disc::SetLatency(uint32_t fixed, uint32_t sectorsPerPoll) {
  m_fixedPolls = fixed;
  m_sectorsPerPoll = sectorsPerPoll;
}

}  // namespace platform
