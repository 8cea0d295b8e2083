// The disc side by side: a file read through the archive and the file layer
// (drive search skipped by the archive's directory, one step per idle call)
// against a plain read of the same bytes from the image file; and chunk
// walking and parsing in bytes per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/isobuilder.h"
#include "platform/disc/disc.h"
#include "system/cdvd.h"
#include "system/cdvdfile.h"
#include "system/chunk.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"
#include "system/sysfile.h"

namespace {

constexpr std::size_t kFileBytes = 1 << 20;

tools::Bytes BenchChunk(std::size_t blocks, std::size_t blockBytes) {
  tools::ChunkWriter w;
  for (std::size_t i = 0; i < blocks; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "B%07u", static_cast<unsigned>(i % 10000000));
    w.Add(name, tools::Bytes(blockBytes, static_cast<uint8_t>(i)));
  }
  return w.Build();
}

// An ISO image on the host with the archive holding one 1 MB chunk file,
// mounted in the engine's drive.
struct MountedDisc {
  std::string path;
  uint32_t fileLsn = 0;
  std::size_t fileSize = 0;
  bool ok = false;

  MountedDisc() {
    path = "/tmp/engine-disc-bench-" + std::to_string(::getpid()) + ".iso";
    tools::Bytes chunk = BenchChunk(kFileBytes / 4096, 4096 - 16);
    fileSize = chunk.size();
    tools::IsoBuilder iso;
    iso.AddFile("\\PIKRA\\DAVI.FBD", tools::WriteBinder({{"BENCH.CHK", chunk}}));
    std::string error;
    if (!iso.Write(path, &error)) return;
    auto image = platform::OpenIsoImage(path, &error);
    if (!image) return;
    platform::Disc& disc = platform::Disc::Instance();
    disc.Reset();
    disc.Insert(std::move(image));
    disc.SetLatency(0, 0);  // latency is counted in polls: measure the work only
    Cdvd::Init();
    FileBinder::InitResource();
    CdvdFile::InitResource();
    char message[256];
    if (!FileBinderManager::Instance()->Initialize(message, sizeof message)) return;
    uint32_t size = 0;
    ok = FileBinderManager::Instance()->Find("BENCH.CHK", &fileLsn, &size) && size == fileSize;
  }
  ~MountedDisc() { std::remove(path.c_str()); }
};

MountedDisc& Disc() {
  static MountedDisc disc;
  return disc;
}

void BM_ReadThroughArchiveAndFileLayer(benchmark::State& state) {
  MountedDisc& d = Disc();
  if (!d.ok) {
    state.SkipWithError("cannot build the benchmark disc");
    return;
  }
  std::vector<uint8_t> buf(((d.fileSize + 2047) / 2048) * 2048);
  for (auto _ : state) {
    SysFile* f = SysFile::Open("BENCH.CHK");
    f->Read(buf.data());
    while (!f->IsReadEnd() && !f->IsError()) CdvdFile::Drive();
    SysFile::Close(f);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.fileSize));
}
BENCHMARK(BM_ReadThroughArchiveAndFileLayer);

void BM_PlainReadOfTheSameBytes(benchmark::State& state) {
  MountedDisc& d = Disc();
  int fd = ::open(d.path.c_str(), O_RDONLY);
  if (!d.ok || fd < 0) {
    state.SkipWithError("cannot open the benchmark disc");
    return;
  }
  std::vector<uint8_t> buf(((d.fileSize + 2047) / 2048) * 2048);
  for (auto _ : state) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(d.fileLsn) * 2048);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf.data());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.fileSize));
}
BENCHMARK(BM_PlainReadOfTheSameBytes);

// Walking: the bounded walk alone, and the parse that builds the block list,
// for many small blocks and for a few large ones.
void BM_ChunkWalk(benchmark::State& state) {
  const auto blocks = static_cast<std::size_t>(state.range(0));
  tools::Bytes image = BenchChunk(blocks, kFileBytes / blocks - 16);
  for (auto _ : state) {
    Chunk::WalkResult r = Chunk::Walk(image.data(), static_cast<uint32_t>(image.size()), nullptr, nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(blocks));
}
BENCHMARK(BM_ChunkWalk)->Arg(16)->Arg(4096);

void BM_ChunkParse(benchmark::State& state) {
  const auto blocks = static_cast<std::size_t>(state.range(0));
  tools::Bytes image = BenchChunk(blocks, kFileBytes / blocks - 16);
  for (auto _ : state) {
    Chunk* chunk = new Chunk(image.data(), static_cast<uint32_t>(image.size()));
    benchmark::DoNotOptimize(chunk->IsValid());
    delete chunk;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(blocks));
}
BENCHMARK(BM_ChunkParse)->Arg(16)->Arg(4096);

}  // namespace
