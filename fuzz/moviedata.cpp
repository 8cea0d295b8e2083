// Plays arbitrary bytes as movie data on a movie image: the header checks,
// the image unit's feed, flags, coded pictures and end codes, and the
// uploads of whatever was decoded. Nothing may be read or written outside
// the data, the image's buffers or the display list.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/core.h"
#include "system/displaylist.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/movietextureimage.h"
#include "system/scratchpad.h"
#include "system/textureimage.h"

namespace {

struct World {
  World() {
    GSHeap::Init(0x69000);
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    SetSPR(&spr);
    lpDL = &dl;
    MovieTextureImage::Init();
    image = MovieTextureImage::Create(64, 64, false);
  }
  ScratchPad spr;
  DisplayList dl;
  MovieTextureImage* image = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static World world;
  if (size > (1u << 20)) return 0;
  auto* copy = static_cast<uint8_t*>(HeapObject::operator new[]((size + 15) & ~std::size_t{15}));
  if (size != 0) std::memcpy(copy, data, size);
  MovieTextureImage* m = world.image;
  if (m->SetMovie(copy, static_cast<uint32_t>(size))) {
    m->SetFrameRate(size > 16 ? static_cast<float>(data[16] % 4) : 1.0f);
    m->PlayMovie(size > 17 && (data[17] & 1));
    for (int step = 0; step < 6; ++step) {
      world.dl.Open();
      m->UpdateMovie();
      m->FillDisplayList(nullptr, 0);
      world.dl.Close();
    }
    m->StopMovie();
    m->ResetMovie();
  }
  HeapObject::operator delete[](copy);
  return 0;
}
