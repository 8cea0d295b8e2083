#pragma once
// A stage with the angler's chunk files on a disc in memory, the renderer's
// stage state, one camera, the mesh-frame and process trees and the chunk
// loader with the rows an angler and his rod read: the set-up the angler's
// fuzz target and benchmarks share (the tests have their own fixture).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/binderwriter.h"
#include "lib/keptcheck.h"
#include "system/type.h"

class Camera;
class ChunkLoad2;
class DisplayList;
class HumanProc;
class RodReelProc;
class ScratchPad;
class TextureImage;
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

class SharedArchiveImage;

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

  // Takes the disc out and puts `image` in, with the file binder reading
  // its archive afresh (what the constructor does before anything else);
  // the heap and everything in it stay. For a scene that outlives one disc
  // (a kept fuzz scene reads each input's row from a disc of its own).
  static void InsertDisc(std::unique_ptr<platform::DiscImage> image);

 private:
  std::unique_ptr<DisplayList> m_dl;
  std::unique_ptr<ScratchPad> m_spr;
  DisplayList* m_savedDL = nullptr;
  ScratchPad* m_savedSPR = nullptr;
  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  void (*m_afterProcesses)() = nullptr;
};

// Video memory's blocks in address order, each its address, size and
// whether it is taken: what a kept scene compares after an input to see
// that the input gave back every block it took.
std::vector<uint64_t> SceneVideoBlocks();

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
  // The rows LoadRows(kind) loads, in its order.
  static std::vector<int> RowsOf(unsigned int kind);
  // Loads `rows` in order; false when one never loads.
  bool LoadRowList(const std::vector<int>& rows);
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

  // ---- A scene kept from one input to the next (the fuzz targets).
  // Building the scene and loading its rows was most of a fuzz input; a
  // kept scene does both once, and each input only loads the row it
  // patches, makes its angler, runs and destroys him.
  //
  // Keep() takes the scene as it stands (its rows loaded, no angler made)
  // as the state every input starts from: the loaded rows' blocks, the
  // engine heap's bytes in use and video memory's blocks. An input may
  // lend one row's slot to a load of that row from another disc
  // (LendRow), then Make and run its angler; EndInput() destroys what the
  // input made, puts the kept row back and the blocks as Keep() took them
  // (the processes write into them: reference counts, a skeleton's handle)
  // and empties the caches that outlive a process (decoded poses, the
  // texture cache's pages, the rows' user counts, a changed game state).
  // It answers false when anything of the input stayed behind (heap bytes
  // or video memory not as kept): the scene must then be dropped, as its
  // next input would not start where a fresh scene does.
  //
  // Keep() also keeps the angler's and rod's images: it makes every
  // model's angler once, with all his accessories and his rod, holds a
  // reference on each image they made from a kept row, takes them down and
  // puts the rows' blocks back as they were loaded (each kept image's
  // header counting its one image). An input's angler then finds the image
  // of a kept row's header made (TextureImage::Create's reuse of a live
  // image) instead of building its transfer lists; an input that lends
  // the row makes its own from the lent blocks. Only images in the texture
  // cache's pages are kept (every image the angler tables ask for; one too
  // large for the cache would hold video memory), and they hold nothing an
  // input changes: their transfer lists are written once, from the header,
  // and the cache's page owners are emptied after each input.
  void Keep();
  // Row `row` read anew in place of the kept load, which is set aside
  // until EndInput: the archive's file `file` (that row's) read from
  // `pieces`, which must outlive the load. False when it never loads (the
  // row's slot then holds the failed load, put back by EndInput all the
  // same). At most one row an input; only after Keep(), on a scene over a
  // shared archive.
  bool LendRow(int row, std::size_t file, std::vector<FilePiece> pieces);
  // The kept load of row `row` answers a copy of `data` (`size` bytes, the
  // copy owned by the scene until EndInput) as label `label`'s block, and
  // as every later label's of the same name, as a load of the row's file
  // with that one block replaced links them; a label that is not the first
  // of its name is not its block's, so nothing changes. The rest of the
  // row stays the kept blocks, which EndInput puts back as Keep() took
  // them, so its images stay the kept ones; only the patched block's are
  // made anew. No file is read or linked: the fuzz targets patch one block
  // of a row on most inputs, and loading and linking the whole row again
  // was a sixth of their time. The copy is exactly the block's size, so a
  // read past the block meets the sanitizer's red zone. False when the
  // row is not loaded or the label is past its list. At most one lent
  // row or block an input; only after Keep().
  bool LendBlock(int row, int label, const uint8_t* data, std::size_t size);
  // `rows`: every row the input could read (the rows a fresh scene for it
  // would load); only their blocks are put back.
  bool EndInput(const std::vector<int>& rows);
  // The images Keep() kept (none before it).
  const std::vector<TextureImage*>& keptImages() const { return m_keptImages; }

 private:
  void Init(std::unique_ptr<platform::DiscImage> image, const POINT3D& eye, const POINT3D& target);
  // Destroys every process and empties the caches that outlive one
  // (decoded poses, the texture cache's pages, the rows' user counts, a
  // changed game state, the disc's read log); the process tree is left
  // empty, not made again.
  void ClearAfterInput();
  // Makes each model's angler and rod and keeps their images (see Keep).
  void KeepImages();
  // Every loaded row's blocks as they stand now.
  void TakeBlocks();
  // Row `row`'s blocks written back as TakeBlocks took them (none for a
  // row out of range or not kept).
  void RestoreKeptRow(int row);

  std::unique_ptr<SceneEngine> m_engine;
  DisplayList* m_dl = nullptr;
  Camera* m_cam = nullptr;
  RodReelProc* m_rod = nullptr;
  SharedArchiveImage* m_image = nullptr;  // the disc, when over a shared archive

  // What Keep() took (see there): every loaded block's bytes, by row.
  struct KeptBlock {
    uint8_t* at;
    Bytes bytes;
  };
  bool m_kept = false;
  std::vector<std::vector<KeptBlock>> m_keptBlocks;
  std::size_t m_keptHeapInUse = 0;
  std::vector<uint64_t> m_keptVideoMemory;
  int m_lentRow = -1;
  // LendBlock's: the row, its entries given the copy, and what they held.
  struct LentEntry {
    uint32_t label;
    void* data;
    uint32_t size;
  };
  int m_lentBlockRow = -1;
  std::vector<LentEntry> m_lentEntries;
  // The copy lives in the engine's heap, as a loaded file's blocks do: the
  // engine hands block addresses to the chip as 32-bit arena addresses.
  struct HeapFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], HeapFree> m_lentCopy;
  ChunkLoad2* m_lentFrom = nullptr;  // the kept load set aside while its row is lent
  std::vector<TextureImage*> m_keptImages;  // one reference each, held by the scene
};

// The angler fuzz targets' scenes, one input at a time: a fresh scene an
// input (the reference every kept one is held to) or one scene kept from
// input to input (see AnglerScene::Keep), both over one archive of rows.
class AnglerFuzzScenes {
 public:
  // `keptRows`: every row an input may read, loaded once into a kept scene.
  AnglerFuzzScenes(std::shared_ptr<const Bytes> archive, std::vector<int> keptRows);
  ~AnglerFuzzScenes();
  AnglerFuzzScenes(const AnglerFuzzScenes&) = delete;
  AnglerFuzzScenes& operator=(const AnglerFuzzScenes&) = delete;

  // Starts an input's scene: with `keep` the kept one (built when none
  // lives), else a fresh one (a kept one dropped first) loading
  // `freshRows`; either way with the archive's file `file` (row `row`)
  // read from `pieces` instead when they are not empty. Null when a row
  // never loads. End() ends it.
  AnglerScene* Begin(bool keep, const std::vector<int>& freshRows, std::size_t file, int row,
                     std::vector<FilePiece> pieces);
  // The same with row `row` (the archive's file `file`) patched as
  // AnglerChunkFilePieces(row, label, data, size) writes it: a fresh scene
  // reads that file through the loader, the kept one lends the block
  // (AnglerScene::LendBlock). `data` must outlive the input. A label out
  // of the row's range patches nothing.
  AnglerScene* Begin(bool keep, const std::vector<int>& freshRows, std::size_t file, int row, int label,
                     const uint8_t* data, std::size_t size);
  // Ends the input's scene: the kept one ready for the next input, or
  // dropped when something of this input stayed behind in it; a fresh one
  // destroyed.
  void End();
  // How many kept scenes were built (one, unless an input left something
  // behind).
  unsigned int keptBuilt() const { return m_keptBuilt; }

 private:
  std::shared_ptr<const Bytes> m_archive;
  std::vector<int> m_keptRows;
  std::unique_ptr<AnglerScene> m_kept;
  std::unique_ptr<AnglerScene> m_fresh;
  std::vector<int> m_rows;  // the kept scene's input's rows
  unsigned int m_keptBuilt = 0;
};

}  // namespace tools
