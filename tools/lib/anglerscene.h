#pragma once
// A stage with the angler's chunk files on a disc in memory, the renderer's
// stage state, one camera, the mesh-frame and process trees and the chunk
// loader with the rows an angler and his rod read: the set-up the angler's
// fuzz target and benchmarks share (the tests have their own fixture).
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/binderwriter.h"
#include "system/type.h"

class Camera;
class DisplayList;
class HumanProc;
class RodReelProc;
class ScratchPad;
class ViewPort;
namespace platform {
class DiscImage;
}

namespace tools {

// An archive written once and read by many scenes, with at most one file
// replaced: the replacement is read from past the archive's end and that
// file's directory record points there (the rest of the archive is read in
// place), so a scene with one changed file neither writes nor copies the
// whole archive again.
struct SharedArchive {
  SharedArchive() = default;
  SharedArchive(std::shared_ptr<const Bytes> archive_, std::size_t replaced_ = ~std::size_t{0}, Bytes replacement_ = {},
                std::vector<FilePiece> pieces_ = {})
      : archive(std::move(archive_)),
        replaced(replaced_),
        replacement(std::move(replacement_)),
        pieces(std::move(pieces_)) {}

  std::shared_ptr<const Bytes> archive;  // as WriteBinder writes it
  std::size_t replaced = ~std::size_t{0};  // the replaced file's index, or none
  Bytes replacement;                       // its new contents
  // Or, when not empty, its new contents as pieces read in place, which
  // must outlive the scene's reads (a fuzz input's row is its row written
  // once with one block spliced in: see AnglerChunkFilePieces).
  std::vector<FilePiece> pieces;
};

// The disc of a shared archive: the archive as file "\\PIKRA\\DAVI.FBD" at
// sector 24, where the scenes' loader reads it.
std::unique_ptr<platform::DiscImage> MakeSharedArchiveImage(SharedArchive disc);

// The engine's stage over a disc in memory: the disc and its file binder,
// the engine heap emptied, the renderer's stage state, one camera looking
// from eye at target, the mesh-frame and process trees; taken down in the
// reverse order, the heap emptied again. `afterHeap` runs once the heap is
// emptied and before the renderer's state is made; `afterProcesses` once
// the processes are gone and before the frames and textures are (what a
// scene adds between the two, such as the angler's chunk loader).
class SceneEngine {
 public:
  SceneEngine(std::unique_ptr<platform::DiscImage> image, const POINT3D& eye, const POINT3D& target,
              void (*afterHeap)() = nullptr, void (*afterProcesses)() = nullptr);
  ~SceneEngine();
  SceneEngine(const SceneEngine&) = delete;
  SceneEngine& operator=(const SceneEngine&) = delete;

  Camera* camera() const { return m_cam; }
  DisplayList* displayList() const { return m_dl.get(); }

 private:
  std::unique_ptr<DisplayList> m_dl;
  std::unique_ptr<ScratchPad> m_spr;
  DisplayList* m_savedDL = nullptr;
  ScratchPad* m_savedSPR = nullptr;
  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  void (*m_afterProcesses)() = nullptr;
};

class AnglerScene {
 public:
  // `files` replaces the angler's own files when not empty; the camera looks
  // from eye at target.
  explicit AnglerScene(const std::vector<BinderFile>& files = {}, const POINT3D& eye = POINT3D(380, 190, 330),
                       const POINT3D& target = POINT3D(0, 100, 120));
  // The same scene over a shared archive (the fuzz targets' inputs each
  // replace one file of the same archive).
  explicit AnglerScene(SharedArchive disc, const POINT3D& eye = POINT3D(380, 190, 330),
                       const POINT3D& target = POINT3D(0, 100, 120));
  ~AnglerScene();
  AnglerScene(const AnglerScene&) = delete;
  AnglerScene& operator=(const AnglerScene&) = delete;

  // The texture rows of rod 0 and reel 0, which Make's rod uses.
  static constexpr int kRodTextureRow = 15;
  static constexpr int kReelTextureRow = 27;

  // Loads the rows model `kind` and the rod read (with the select and
  // ranking motions); false when one never loads.
  bool LoadRows(unsigned int kind);
  // The angler (with his shadow when asked) and his rod 0 with reel 0 on
  // his body; null when refused.
  HumanProc* Make(unsigned int kind, unsigned int parts, bool shadow = true, bool rod = true);
  // One frame: the process walk, then the matrix and entry walks.
  void Frame();
  // The entered frames' display list for the camera (the drawing step's
  // camera set-up, then each entered frame), closed; its bytes.
  std::size_t Draw();

  Camera* camera() const { return m_cam; }
  DisplayList* displayList() const { return m_dl; }
  RodReelProc* rod() const { return m_rod; }

 private:
  void Init(std::unique_ptr<platform::DiscImage> image, const POINT3D& eye, const POINT3D& target);

  std::unique_ptr<SceneEngine> m_engine;
  DisplayList* m_dl = nullptr;
  Camera* m_cam = nullptr;
  RodReelProc* m_rod = nullptr;
};

}  // namespace tools
