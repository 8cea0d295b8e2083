#pragma once
// For the fuzz targets whose inputs make the engine warn (a block missing,
// a model part left out): several lines an input, each its own write to
// the unbuffered stderr. Under libFuzzer's -close_fd_mask=2 (as
// scripts/fuzz-one runs them) those writes go to /dev/null, and a system
// call each was up to a tenth of a target's time.

namespace tools {

// When stderr's descriptor is /dev/null, makes the stream fully buffered
// (a write a 64 KB buffer) and answers true: nothing written is ever read,
// so nothing is lost however the process ends. Otherwise leaves it as it is
// (a run of one input keeps its lines, written before any fault's report)
// and answers false. Call it once, at the first input: libFuzzer redirects
// stderr after LLVMFuzzerInitialize.
bool BufferStderrWhenDiscarded();

}  // namespace tools
