#pragma once
// Fuzz seeds of the parsers whose valid inputs are not files of the sample
// disc: save slots and pad scripts.
#include <string>

namespace tools {

// dir/saveslot/: a new career's packed slot and a slot with one byte off.
bool WriteSaveSlotSeeds(const std::string& dir);
// dir/padscript/: a script using every kind of line.
bool WritePadScriptSeeds(const std::string& dir);

// dir/moviedata/: generated movies of one and three pictures.
bool WriteMovieDataSeeds(const std::string& dir);

// Seeds of the game camera, graphics chip register and weather targets,
// under dir/gamecamera, dir/gs_registers and dir/weather.
bool WriteSmallTargetSeeds(const std::string& dir);

}  // namespace tools
