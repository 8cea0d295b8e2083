/*
 * Takes one chunk file from a stored name to a table of block addresses, a poll at a time.
 * SetChunkLoadInfo has to come before the first poll; that poll creates the file and starts the
 * read, later ones update it, and the poll that finds the read ended also links the labels and
 * returns true. m_nStep carries the state between polls and only moves forward. Block addresses
 * and sizes sit in two parallel vectors in label order, and the getters answer from those after a
 * bounds check.
 */
#include "stage/union/classes/chunkload.h"

#include <utility>

#include "platform/fatal.h"

ChunkLoad::ChunkLoad() { ClearChunkData(); }

// m_lpChunkFile stays null when a derived loader reads through a file of its own; that loader
// releases its file in its own destructor, which runs before this one.
ChunkLoad::~ChunkLoad() {
  if (m_lpChunkFile != nullptr) {
    ChunkFile::Destroy(m_lpChunkFile);
    m_lpChunkFile = nullptr;
    m_lpLinkFile = nullptr;
    ClearChunkData();
  }
}

bool ChunkLoad::Destroy(ChunkLoad* load) {
  delete load;
  return true;
}

// Names are appended to what the vector already holds, so entry i matches label i only when it
// starts empty. A null label list counts as no labels, whatever the count says.
void ChunkLoad::SetChunkLoadInfo(const char* lpszChunkFileName, int nNumChunkData, const CHUNKLABEL* lpChunkLabel) {
  if (nNumChunkData < 0 || lpChunkLabel == nullptr) nNumChunkData = 0;
  m_nNumChunkData = nNumChunkData;
  m_lpChunkLabel = lpChunkLabel;
  m_lpszChunkFileName = lpszChunkFileName;
  for (int i = 0; i < nNumChunkData; ++i) {
    if (!m_alpszChunkLabelName.push_back(lpChunkLabel[i].m_lpszLabelName)) {
      platform::Fatal("engine heap exhausted: no room for the labels of chunk file \"%s\"",
                      lpszChunkFileName != nullptr ? lpszChunkFileName : "");
    }
  }
}

// The step and the file pointers stay as they are, so clearing does not make a finished loader
// read again.
void ChunkLoad::ClearChunkData() {
  m_ChunkData.clear();
  m_ChunkDataSize.clear();
  m_alpszChunkLabelName.clear();
  m_nNumChunkData = 0;
  m_lpszChunkFileName = nullptr;
}

void ChunkLoad::LoadFailed(const ChunkFile* file) const {
  char why[256];
  file->DescribeError(why, sizeof why);
  platform::Fatal("chunk file cannot be loaded: %s", why);
}

void ChunkLoad::StartRead() {
  if (m_nStep != CL_STEP_INIT) return;
  m_lpChunkFile = ChunkFile::Create(m_lpszChunkFileName, ChunkFile::READMODE_HEAP);
  // Linking goes through this pointer and not m_lpChunkFile, which lets a derived loader put its
  // own file here.
  m_lpLinkFile = m_lpChunkFile;
  m_lpChunkFile->Read(nullptr);
  m_nStep = CL_STEP_LOAD;
}

bool ChunkLoad::LoadChunkData() {
  StartRead();
  return StepLoad(m_lpChunkFile);
}

bool ChunkLoad::StepLoad(ChunkFile* file) {
  const LOAD_PROGRESS progress = StepLoadOrFail(file);
  // LoadFailed does not return, so a false result from here means the read is still going on.
  if (progress == LP_FAILED) LoadFailed(file);
  return progress == LP_LINKED;
}

ChunkLoad::LOAD_PROGRESS ChunkLoad::StepLoadOrFail(ChunkFile* file) {
  switch (m_nStep) {
    case CL_STEP_INIT:
      return LP_LOADING;
    case CL_STEP_LOAD:
      file->Update();
      // The error test comes before the end test, so a failed read is never linked.
      if (file->IsError()) return LP_FAILED;
      if (!file->IsReadEnd()) return LP_LOADING;
      m_nStep = CL_STEP_LINK;
      [[fallthrough]];
    case CL_STEP_LINK:
      LinkChunkData();
      m_nStep = CL_STEP_END;
      [[fallthrough]];
    case CL_STEP_END:
    case CL_STEP_MAX:
      break;
  }
  return LP_LINKED;
}

void ChunkLoad::LinkChunkData() {
  if (m_lpLinkFile == nullptr || m_lpLinkFile->GetChunk() == nullptr) return;
  Chunk* chunk = m_lpLinkFile->GetChunk();
  // Emptied first so that linking again replaces the entries instead of adding a second run after
  // them.
  m_ChunkData.clear();
  m_ChunkDataSize.clear();
  // The labels are looked up in an index of the blocks by name: querying
  // the list label by label walked it once a label, which for rows of a
  // hundred labels cost more than reading them.
  // One index reused for every row this thread links (see Clear).
  static thread_local Chunk::NameIndex byName;
  byName.Clear();
  byName.Reserve(chunk->GetNumBlocks());
  Chunk::ChunkBlock each;
  // EnumChunkBlock returns true once there are no more blocks, hence the negated condition;
  // `first` restarts the walk and is true for the opening call only.
  for (bool first = true; !chunk->EnumChunkBlock(first, &each); first = false) byName.Add(each);
  byName.Seal();
  for (uint32_t i = 0; i < m_alpszChunkLabelName.size(); ++i) {
    const Chunk::ChunkBlock* block = byName.Find(m_alpszChunkLabelName[i]);
    const bool found = block != nullptr;
    // A missing label still pushes null and size 0; skipping it would shift the index of the
    // labels after it.
    if (!m_ChunkData.push_back(found ? block->m_lpbyData : nullptr) ||
        !m_ChunkDataSize.push_back(found ? block->m_nSize : 0)) {
      platform::Fatal("engine heap exhausted: no room for the labels of chunk file \"%s\"",
                      m_lpLinkFile->GetFileName());
    }
  }
}

void* ChunkLoad::GetChunkData(uint32_t i) const { return i < m_ChunkData.size() ? m_ChunkData[i] : nullptr; }

uint32_t ChunkLoad::GetChunkDataSize(uint32_t i) const {
  return i < m_ChunkDataSize.size() ? m_ChunkDataSize[i] : 0;
}

bool ChunkLoad::ExchangeChunkData(uint32_t i, void** data, uint32_t* size) {
  // Both vectors are empty until linking, so an early call ends here with the caller's values
  // untouched.
  if (i >= m_ChunkData.size() || i >= m_ChunkDataSize.size()) return false;
  std::swap(m_ChunkData[i], *data);
  std::swap(m_ChunkDataSize[i], *size);
  return true;
}

TEXTUREIMAGEHEADER* ChunkLoad::GetTextureImageHeader(uint32_t i) const {
  return static_cast<TEXTUREIMAGEHEADER*>(GetChunkData(i));
}

TEXTUREIMAGEHEADER* ChunkLoad::GetPaletteImageHeader(uint32_t i) const {
  return static_cast<TEXTUREIMAGEHEADER*>(GetChunkData(i));
}

MESHHEADER* ChunkLoad::GetMeshHeader(uint32_t i) const { return static_cast<MESHHEADER*>(GetChunkData(i)); }

JOINTINFO* ChunkLoad::GetJointInfo(uint32_t i) const { return static_cast<JOINTINFO*>(GetChunkData(i)); }

MOTION_DATA* ChunkLoad::GetMotionData(uint32_t i) const { return static_cast<MOTION_DATA*>(GetChunkData(i)); }
