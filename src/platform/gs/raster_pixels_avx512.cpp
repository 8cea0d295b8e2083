// The pixel pipeline's spans built a third time, for processors with
// AVX-512 (F, VL, BW, DQ) and FMA (chosen at run time: Gs::SetSpanVectors,
// raster::CpuHasAvx512): twice the vector registers for the eight-pixel
// groups' loop (it still keeps some of its state on the stack), and eight
// doubles a register for the perspective divide. Compiled on its own (not
// in a unity batch): it repeats raster_pixels.cpp's file-local helpers.
#define ENGINE_SPANS_AVX512 1
#include "platform/gs/raster_pixels.cpp"
