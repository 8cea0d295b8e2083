#pragma once
// A lure operator with every appended part of one lure model, built from a
// lure chunk file on a disc in memory: the parts' meshes and motions on
// the game and select cameras, effect managers in all nine slots and the
// preview's four lines. One step runs every part step of a frame (the part
// motions, the hooks' and propellers' poses, the motion pass, the surface
// hold, effects and sounds, the preview). Shared by the parts' fuzz target
// and benchmark.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/anglerscene.h"
#include "lib/bytes.h"
#include "stage/union/classes/chunkload.h"
#include "system/type.h"

class Camera;
class CameraEx;
class DisplayList;
class LureOperatorProc;
class ScratchPad;
class ViewPort;
namespace platform {
class DiscImage;
}

namespace tools {

// The stage a lure needs over a shared archive holding "LURE.CHK": the disc
// and its file binder, the engine heap emptied, the renderer's stage state,
// one camera, the mesh-frame and process trees. AnglerScene sets up more:
// the game's work area (its tables made and sorted anew) and the angler's
// chunk loader, which no lure class reads; the lure fuzz targets build one
// stage an input, and the work area alone was a twentieth to a twelfth of
// an input.
class LureScene : public SceneEngine {
 public:
  // The disc: a shared archive's or LureArchive's image.
  explicit LureScene(std::unique_ptr<platform::DiscImage> disc);
};

class LurePartScene {
 public:
  // Model `model` (0..48) from `file` (a lure chunk file with that model's
  // labels). ok() is false when the file never loads or the model has no
  // lure. With `effectModels` the sample disc's shared common chunk is put
  // where the shared-data stage leaves it first, so the effects build their
  // models and draw; without, they run without models.
  LurePartScene(unsigned int model, const Bytes& file, bool effectModels = false);
  // The same over a disc holding "LURE.CHK" (see LureArchive). With
  // `keepStage` (and no effect models) the engine's stage outlives the
  // scene and the next kept scene borrows it: it puts its disc in and
  // builds only its view, cameras, loader and lure, in the order a fresh
  // stage's scene does, so its blocks lie where they would (making and
  // tearing down the stage was a tenth of a fuzz input). The stage's
  // frame cache and texture memory are emptied after every scene, and a
  // scene that leaves anything behind in the engine heap or in video
  // memory drops the kept stage whole (the next scene builds a fresh one).
  LurePartScene(unsigned int model, std::unique_ptr<platform::DiscImage> disc, bool effectModels = false,
                bool keepStage = false);
  ~LurePartScene();

  // Whether a kept stage (see keepStage) lives now; DropStage tears it
  // down as a scene without keepStage would have (nothing when none).
  static bool StageKept();
  static void DropStage();
  LurePartScene(const LurePartScene&) = delete;
  LurePartScene& operator=(const LurePartScene&) = delete;

  bool ok() const { return m_lure != nullptr; }
  LureOperatorProc* lure() const { return m_lure; }
  // One frame: the lure moved by `move`, its motion kind `kind` (0..9),
  // the rod acting when `rodAction`.
  void Step(const POINT3D& move, unsigned int kind, bool rodAction);
  // Every part frame's translation is finite.
  bool Finite() const;
  // Folds into h what a step leaves: every part frame's translation, the
  // split ring's line, and each effect slot's plays.
  uint64_t Digest(uint64_t h) const;

 private:
  LurePartScene(unsigned int model, std::unique_ptr<LureScene> scene, bool effectModels);
  // The view, cameras, loader and lure (the stage is in place).
  void Build(unsigned int model, bool effectModels);

  // The kept stage (see keepStage), null when none lives.
  struct KeptStage;
  static std::unique_ptr<KeptStage>& Kept();

  std::unique_ptr<LureScene> m_scene;
  bool m_kept = false;  // the stage is the kept one
  bool m_common = false;  // the shared common chunk is loaded (and reset at the end)
  std::vector<std::string> m_commonNames;
  std::vector<CHUNKLABEL> m_commonLabels;
  ViewPort* m_view = nullptr;
  CameraEx* m_camera = nullptr;
  CameraEx* m_select = nullptr;
  LureOperatorProc* m_lure = nullptr;
  float m_fCtr = 0.0f;
  int (*m_savedSdSet)(int) = nullptr;
  int (*m_savedSdSetPos)(int, uint8_t) = nullptr;
};

// The disc of model `model`'s lure file as "LURE.CHK" in an archive (model <
// 49; null otherwise), the archive written once a model and process and
// shared; when `label` is one of the model's labels, that block's data is
// replaced by `patch` in a file read past the archive (the lure fuzz
// targets' inputs). That file is read in place from the model's built file
// around the patch (see SpliceLureChunkFile): writing and copying the whole
// archive an input cost more than the rest of a small input, and copying
// the whole file a twentieth of one.
std::unique_ptr<platform::DiscImage> LureArchive(unsigned int model, unsigned int label, Bytes patch);

// Writes every model's archive and blocks now (the lure fuzz targets call it
// before their first input). Written on a model's first input instead, they
// stay alive past it, and libFuzzer takes an input that ends with more
// allocations than it freed for a possible leak: it runs the input again and
// has the leak checker read all of memory, once for each of the 49 models.
void PrepareLureArchives();

}  // namespace tools
