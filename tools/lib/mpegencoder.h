#pragma once
// Movie pictures for the sample disc and the tests, encoded with
// libavcodec's MPEG-2 video encoder (one thread, bit-exact, a fixed
// quantiser, I and P pictures only, a group of 12) so every run writes the
// same bytes. The pictures are the generated ones of
// platform::TestPicturePixel, so a test can check a decoded picture
// against its source without a stored golden.
#include <cstdint>
#include <string>

#include "lib/psswriter.h"

namespace tools {

// The video stream of `count` pictures of width x height (multiples of 16)
// from `firstPicture` on, and `pcmBytes` of tone after the sound header
// (no sound when 0). False with *error set when the encoder fails.
bool EncodeMovie(int width, int height, int count, int firstPicture, std::size_t pcmBytes,
                 PssInput* out, std::string* error);

}  // namespace tools

#include <vector>

namespace tools {

struct DiscFile;

// The sample disc's movies under "\PIKRA\MOVIE\": DOLBY.PSS (12 pictures)
// and OPENING.PSS (24 pictures), 640 x 448, each with a tone (docs/movies.md).
// Made once per process. Throws std::runtime_error when the encoder fails.
void AddSampleMovies(std::vector<DiscFile>* files);

// Fuzz seeds under dir/mpegvideo/: small whole movie files (with and
// without sound, and one cut short); under dir/movieplayback/: such files
// behind the byte that chooses the playback's host.
bool WriteMovieSeeds(const std::string& dir);

}  // namespace tools
