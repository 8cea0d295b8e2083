// The sound driver stand-in: the data directory, the bank loads and the drive it reads them from.
#include "platform/sound/sounddriver_impl.h"

#include <cstdio>

namespace platform {

// Fetches sound data within a fixed sector budget for each blank and turns it into a directory,
// banks, voices and music. MakeCdPos locates the file and begins the directory, QueueLoad adds
// bank loads that wait for that directory, and Work moves everything forward through ReadSome.
// Progress is kept in Transfer objects, so one read can span many blanks. FailDirectory and
// FailLoad set the error flags and drop the waiting loads concerned. WantsDrive tests the same
// conditions under which Work reads, so the two have to change together.
bool SoundDriver::Impl::WantsDrive() const {
  if (dirState == kDirHeader || dirState == kDirBody) return true;
  if (!loads.empty() && dirState == kDirReady) return true;
  for (const VoiceChannel& v : voices) {
    if (v.state == VoiceChannel::kReading) return true;
  }
  if (music.state != Music::kIdle && !music.t.Complete() &&
      music.t.done - std::min<uint32_t>(music.t.done, 2 * music.pos) < kMusicReadAhead) {
    return true;
  }
  return false;
}

// Whole sectors are read into a buffer of their own because the last one may hold more than the
// transfer needs: with one and a half sectors left, two are read and charged to the budget but
// only one and a half are copied. A transfer with nothing left succeeds at no cost.
bool SoundDriver::Impl::ReadSome(SoundStorage* storage, Transfer& t, uint32_t& budget) {
  if (storage == nullptr) return false;
  uint32_t left = t.size - t.done;
  uint32_t sectors = std::min<uint32_t>(budget, (left + sd::kSectorSize - 1) / sd::kSectorSize);
  if (sectors == 0) return true;
  std::vector<uint8_t> buf(static_cast<std::size_t>(sectors) * sd::kSectorSize);
  // The division drops any remainder, so a transfer's offset has to lie on a sector boundary. done
  // stays on one as well, since only the final read copies part of a sector.
  uint32_t lsn = fileLsn + (t.offset + t.done) / sd::kSectorSize;
  if (!storage->Read(lsn, sectors, buf.data())) return false;
  uint32_t n = std::min<uint32_t>(left, sectors * sd::kSectorSize);
  std::memcpy(t.data.data() + t.done, buf.data(), n);
  t.done += n;
  budget -= sectors;
  return true;
}

std::string SoundDriver::Impl::MakeCdPos(SoundStorage* storage) {
  if (!cdMode) return "not in CD mode (cd-mode first)";
  if (hostPath.empty()) return "no host path (host-io first)";
  if (DirectoryPending()) return "the data directory is already being read";
  std::string path = hostPath + "\\" + sd::kFileName + ";1";
  if (storage == nullptr || !storage->Find(path, &fileLsn, &fileSize)) {
    FailDirectory(path + " is not on the disc");
    return path + " is not on the disc";
  }
  cdError = false;
  dirState = kDirHeader;
  dirRead.Begin(0, std::min<uint32_t>(fileSize, sd::kSectorSize));
  return {};
}

// Bank and slot are checked for range before either is used as a lookup key or an index. While the
// directory is still being read the bank cannot be looked up, so the load is accepted and Work
// looks for the bank when its turn comes.
std::string SoundDriver::Impl::QueueLoad(int32_t bank, int32_t slot) {
  std::string why;
  if (bank < 0 || bank >= static_cast<int32_t>(sd::kMaxBanks)) {
    why = "bank other than 0..63";
  } else if (slot < 0 || slot >= kBankSlots) {
    why = "slot other than 0..3";
  } else if (dirState == kDirNone || dirState == kDirFailed) {
    why = "no data directory (make-cd-pos first)";
  } else if (dirState == kDirReady && dir.Find(sd::kBank, static_cast<uint16_t>(bank)) == nullptr) {
    why = Format("bank %d is not in the data", bank);
  } else if (loads.size() >= static_cast<std::size_t>(kMaxQueuedLoads)) {
    why = Format("%d loads are already waiting", kMaxQueuedLoads);
  }
  if (!why.empty()) {
    loadFailed = true;
    return why;
  }
  loadFailed = false;
  // The bank is already in its slot and nothing waits to replace it:
  // there is nothing to read.
  bool slotPending = false;
  // With bank 5 in slot 1 and bank 7 queued for that slot, a new request for bank 5 must still be
  // queued, or slot 1 would end up holding bank 7.
  for (const LoadJob& j : loads) slotPending = slotPending || j.slot == slot;
  if (!slotPending && bankLoaded[slot] && banks[slot].number == static_cast<uint32_t>(bank)) return {};
  LoadJob job;
  job.bank = bank;
  job.slot = slot;
  loads.push_back(std::move(job));
  return {};
}

void SoundDriver::Impl::Event(const std::string& text) {
  if (record != nullptr) record->Add(Clock::Blanks(), "event " + text);
}

// A failure is also said on the console, as the driver module would, so
// that a stop for want of sound data names the field that was wrong.
void SoundDriver::Impl::Complain(const std::string& text) { std::fprintf(stderr, "sound driver: %s\n", text.c_str()); }

void SoundDriver::Impl::FailDirectory(const std::string& why) {
  dirState = kDirFailed;
  cdError = true;
  Event("data directory failed: " + why);
  Complain("data directory failed: " + why);
  if (!loads.empty()) {
    loads.clear();
    loadFailed = true;
  }
}

void SoundDriver::Impl::FailLoad(const std::string& why) {
  // j refers to the job inside the queue, so both messages have to be built before pop_front
  // destroys it.
  const LoadJob& j = loads.front();
  Event(Format("load of bank %d into slot %d failed: ", j.bank, j.slot) + why);
  Complain(Format("load of bank %d into slot %d failed: ", j.bank, j.slot) + why);
  loads.pop_front();
  loadFailed = true;
}

void SoundDriver::Impl::FinishDirectoryPiece() {
  std::string error;
  if (dirState == kDirHeader) {
    uint32_t n = 0;
    if (!sd::ParseHeader(dirRead.data, &n, &error)) return FailDirectory(error);
    if (sd::ReadU32(dirRead.data, 16) != fileSize) {
      return FailDirectory(Format("header says %u bytes, the file has %u", sd::ReadU32(dirRead.data, 16), fileSize));
    }
    dirState = kDirBody;
    // The entry count gives the directory's length. The read starts again at offset 0, so the
    // buffer handed to ParseDirectory begins with the header.
    dirRead.Begin(0, static_cast<uint32_t>(sd::DirectoryBytes(n)));
    return;
  }
  if (!sd::ParseDirectory(dirRead.data, &dir, &error)) return FailDirectory(error);
  dirState = kDirReady;
  Event(Format("data directory: %zu entries at %u Hz", dir.entries.size(), dir.rate));
}

// Each pass spends budget, finishes or drops an item, or breaks, and that is what ends the loop.
// Budget left by one kind of work passes to the next within the same blank.
void SoundDriver::Impl::Work(SoundStorage* storage) {
  if (!granted) return;
  uint32_t budget = kSectorsPerBlank;
  while (budget > 0) {
    if (DirectoryPending()) {
      if (!ReadSome(storage, dirRead, budget)) {
        FailDirectory("the drive could not read it");
      } else if (dirRead.Complete()) {
        FinishDirectoryPiece();
      }
      continue;
    }
    if (!loads.empty() && dirState == kDirReady) {
      LoadJob& j = loads.front();
      const sd::Entry* e = dir.Find(sd::kBank, static_cast<uint16_t>(j.bank));
      if (e == nullptr) {
        FailLoad("the bank is not in the data");
        continue;
      }
      if (!j.started) {
        j.t.Begin(e->offset, e->size);
        j.started = true;
      }
      if (!ReadSome(storage, j.t, budget)) {
        cdError = true;
        FailLoad("the drive could not read it");
        continue;
      }
      if (j.t.Complete()) {
        sd::Bank bank;
        std::string error;
        if (!sd::ParseBank(j.t.data, *e, &bank, &error)) {
          cdError = true;
          FailLoad(error);
          continue;
        }
        // An effect holds an index into its slot's bank, so effects playing from this slot stop
        // before the bank is replaced. The old index could name another sound or lie past the end
        // of the new list.
        for (Effect& fx : effects) {
          if (fx.active && fx.slot == j.slot) fx = Effect{};
        }
        banks[j.slot] = std::move(bank);
        bankLoaded[j.slot] = true;
        Event(Format("bank %d loaded into slot %d", j.bank, j.slot));
        loads.pop_front();
      }
      continue;
    }
    VoiceChannel* reading = nullptr;
    for (VoiceChannel& v : voices) {
      if (v.state == VoiceChannel::kReading) {
        reading = &v;
        break;
      }
    }
    if (reading != nullptr) {
      if (!ReadSome(storage, reading->t, budget)) {
        cdError = true;
        Event("a voice could not be read");
        *reading = VoiceChannel{};
      } else if (reading->t.Complete()) {
        reading->state = VoiceChannel::kPlaying;
        reading->pos = 0;
      }
      continue;
    }
    // The lead is bytes read less bytes played, at two bytes a sample: 60000 read with pos at
    // 20000 leaves 20000. The min keeps the unsigned difference from wrapping below zero.
    if (music.state != Music::kIdle && !music.t.Complete() &&
        music.t.done - std::min<uint32_t>(music.t.done, 2 * music.pos) < kMusicReadAhead) {
      if (!ReadSome(storage, music.t, budget)) {
        cdError = true;
        Event("the music could not be read");
        music = Music{};
      } else if (music.state == Music::kStarting && (music.t.done >= kMusicStart || music.t.Complete())) {
        music.state = Music::kPlaying;
      }
      continue;
    }
    break;
  }
}

}  // namespace platform
