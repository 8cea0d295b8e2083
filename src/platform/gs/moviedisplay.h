#pragma once
// A decoded movie picture into the frame buffer the display shows now.
//
// The full-screen movie owns the screen while it plays: each picture is
// written into the displayed buffer by a host-to-local image transfer,
// stretched (nearest pixel) to the displayed picture's size, as the
// console's player stretches its textured sprite over the display
// rectangle. Nothing is written when no read circuit is on or the picture
// is empty.
#include <cstdint>
#include <functional>

namespace platform::gs {

// rgba: width x height pixels, 8-bit R, G, B, A, top row first. True when
// written.
bool PutPictureOnDisplay(const uint8_t* rgba, int width, int height);
// The same, the picture's rows made on demand: row(y, out) writes source
// row y (width * 4 bytes of RGBA) into out. Rows are asked for top first,
// each at most once, so a picture kept in another form (a movie's planes)
// is never held whole as RGBA.
bool PutPictureOnDisplay(int width, int height, const std::function<void(int y, uint8_t* rgba)>& row);

// Before a movie's decoder (and with it the codec library) comes in: the
// chip's resident pages that hold only zeros (cleared buffers the movie
// does not draw on) are given back, and so are the free pages in the C
// library's heaps. Every live byte keeps its value.
void MakeRoomForMovie();

}  // namespace platform::gs
