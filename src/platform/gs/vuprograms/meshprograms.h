#pragma once
// The mesh micro programs of vector unit 1, as functions of the packet front
// end. One program per mesh format of the program table
// (platform/gs/microprogram_ids.h); most of them are one parameterised
// pipeline whose options the format's bits select. The model-data layout
// they read and the VU1 addresses they use are in meshdata.h and
// docs/meshdata.md.
//
// Entry 0 (the MSCAL of the first-kick fragment, before any batch) does
// nothing and hands on to entry 1; every MSCNT that ends a batch runs
// entry 1 on the batch at TOP.
#include <cstdint>

namespace platform::gs {

class Vu1;

// Registers the programs of all 48 formats. Formats without a program yet
// get one that logs once, naming the packet, and draws nothing.
void RegisterMeshPrograms();

namespace vuprograms {

// What a format's program does, read from the format's bits.
struct Variant {
  uint32_t format = 0;
  int index = -1;          // position in the program table, -1 outside it
  bool covered = false;    // a program exists
  bool lit = false;        // ambient + four directional lights
  bool vertexColour = false;
  bool clip = false;       // guard band and depth range through ADC
  bool cullBack = false;
  bool cullFront = false;
  bool noFog = false;
  bool multiTexture = false;      // one pass per texture layer of the vertex
  bool normalizeNormals = false;  // normalise instead of the inverse scale
  bool cascade = false;           // base pass plus the material's stages
  int envStage = -1;              // the stage whose pass is environment-mapped
  bool stageMaterialColour = false;  // stage passes take the unlit material colour
  bool lakeBottom = false;        // the scrolled second texture pass
  uint32_t clampAddr = 0;         // A+D CLAMP_1 sent with each texture pass (0: none)
  bool shadowVolume = false;
  bool shadowFront = false;       // the adding pass over front faces
  bool shadowBack = false;        // the subtracting pass over back faces
  bool flatShadow = false;        // projected on the model's y = 0 along light 0 (0x200)
  bool specular = false;          // alternative lighting A: highlights (0x1000)
  bool rim = false;               // alternative lighting B: rim light (0x4000)
  bool lightMap = false;          // base pass and light-map pass (0x2000)
  bool weights = false;           // two joints per vertex (0x800)
  bool line = false;              // the line fragment's vertex layout (0x4000000)
  bool water = false;             // the water surface's programs (waterprogram.h)
  bool waterRefraction = false;   // cascade water with refraction (0x88000)
  bool waterFakeRefraction = false;  // the loading screen's fake refraction (0x80002)
};

Variant VariantOf(uint32_t format);

// Runs a program: entry 0 returns 1; any other entry processes the batch
// at TOP and returns 1.
uint32_t RunMeshProgram(const Variant& variant, Vu1& vu, uint32_t entry);

// Forgets which log lines were printed (for tests that look for them).
void ResetMeshProgramLog();

// The vertex work of most variants runs four vertices at a time in lanes;
// the shadows and the highlights run one vertex at a time. Both
// give the same words. Tests switch the lanes off (per thread) to compare
// the two paths; VertexLanesRun tells whether a variant's batches take the
// lanes now.
void SetVertexLanes(bool on);
bool VertexLanesRun(const Variant& variant);

// A batch takes the frame (matrices, lights, fog) worked out for the batch
// before it on this thread while the VU1 words it is made from stand. Tests
// switch that off (per thread) to compare with a frame made every batch.
void SetFrameReuse(bool on);

// Vertices the clipping programs sent in a drawn primitive whose position
// was outside the guard band or the depth range, or not finite, before it
// was packed (the packing clamps it). Clipping keeps it at 0; the clipping
// fuzz target and the tests check that. Counted per thread.
uint64_t ClipViolations();
void ResetClipViolations();

}  // namespace vuprograms
}  // namespace platform::gs
