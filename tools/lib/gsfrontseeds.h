#pragma once
// Seed inputs for the packet front-end fuzz target (fuzz/dmachain.cpp):
// well-formed display-list chains of the kinds the engine sends.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The seeds, each a complete fuzz input (16-byte header, memory image).
std::vector<std::vector<uint8_t>> DmaChainSeeds();

// Writes them as DIR/dmachain/seed-N. False when a file cannot be written.
bool WriteDmaChainSeeds(const std::string& dir);

}  // namespace tools
