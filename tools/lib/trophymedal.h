#pragma once
// The trophy chunk (six cup types of three parts each, their textures and
// the environment map; label order of the trophy builder) and the medal
// chunk (texture, palette, the medal mesh and three camera paths). Shapes
// and pictures are ours (docs/disc.md).
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

// The trophy chunk's 32 block names in label order.
const std::vector<std::string>& TrophyChunkLabels();
Bytes TrophyChunk();
// "TEX", "PAL", "STRIP", "CAMPATH1", "CAMPATH2", "CAMPATH3".
Bytes MedalChunk();

}  // namespace tools

namespace tools {
struct BinderFile;
// The 2D interface's chunk files at the end of the archive: the name
// entry's "NAMEENTJ.CHK", the in-game 2D chunk "UNIGAMEJ.CHK", the
// trophy's "TRPCUP.CHK", the medal's "MEDAL.CHK", the alphabet atlas
// "ALPHABET.CHK" and the ticker's message "MSGSCRL.CHK".
void AddInterface2DFiles(std::vector<BinderFile>& files);
}  // namespace tools
