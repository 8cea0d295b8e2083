// The pixel pipeline's spans built a second time, for processors with AVX2
// (chosen at run time: Gs::SetSpanVectors, raster::CpuHasAvx2). Compiled on
// its own (not in a unity batch): it repeats raster_pixels.cpp's file-local
// helpers.
#define ENGINE_SPANS_AVX2 1
#include "platform/gs/raster_pixels.cpp"
