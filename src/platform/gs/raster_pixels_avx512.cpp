// The pixel pipeline's spans built a third time, for processors with
// AVX-512 (F, VL, BW, DQ) and FMA (chosen at run time: Gs::SetSpanVectors,
// raster::CpuHasAvx512): 32 vector registers, so the eight-pixel groups'
// loop keeps its values in them, and eight doubles a register for the
// perspective divide. Compiled on its own (not in a unity batch): it
// repeats raster_pixels.cpp's file-local helpers.
#define ENGINE_SPANS_AVX512 1
#include "platform/gs/raster_pixels.cpp"
