#pragma once
// The node of the 3D scene graph: a Frame that carries a local scale,
// rotation and translation, an optional mesh, an optional skeletal motion
// and the world matrix composed from them. All mesh frames of a stage hang
// under one root frame (made at the stage start, on the root camera).
//
// Once per picture the drawing step (Draw in core) runs EntryAllOnCamera:
// the Update walk composes every world matrix from the root down (a child's
// local matrix first, then its parent's world matrix), and the entry walk
// tests each frame against every camera it carries and enters the visible
// ones on that camera's list. Draw then sets each entered frame's viewing
// camera and calls FillDisplayList, which sends the frame's matrices to VU1
// (model-view at 755, inverse scale at 793, joint matrices from 809) through
// the scratchpad and lets the mesh append its geometry. See docs/meshframe.md.
//
// Tree links are raw pointers. Only the FIRST child of a parent stores the
// parent pointer; GetParent walks back to the first sibling to find it.
// Siblings stand in descending priority, equal priorities in insertion order
// as PP_HEAD / PP_TAIL placed them. A frame owns its subtree: Destroy and
// Free release the frame with its children.
//
// The kinds (stencil shadow, after-image, orientation, multi-mesh, ...)
// derive from this class and override single virtual operations; each kind
// answers only its own kind query (a derived kind answers null to its
// base's query).
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "matrix.h"
#include "system/templatelib/array.h"

class Camera;
class Mesh;
class Motion;
class MotionEx;
class ScratchPad;
struct JOINTINFO;
struct MOTION_DATA;

class ReferMotionMeshFrame;
class StencilShadowMeshFrame;
class AfterImageMeshFrame;
class InhMotMeshFrame;
class XZYMeshFrame;
class MatrixMeshFrame;
class RotMatrixMeshFrame;
class BillBoardMeshFrame;
class MultiMeshFrame;
class BGMultiMeshFrame;
class DynamicMeshFrame;

class MeshFrame : public Frame {
 public:
  enum PRIORITY : uint16_t {
    PRI_LOW = 0x3FFD,
    PRI_ABOVELOW = 0x3FFE,
    PRI_BELOWNORMAL = 0x3FFF,
    PRI_NORMAL = 0x4000,
    PRI_ABOVENORMAL = 0x4001,
    PRI_BELOWHIGH = 0x4002,
    PRI_HIGH = 0x4003,
  };
  enum PRIPOS { PP_HEAD = 0, PP_TAIL = 1 };

  // VU1 data addresses of the matrix packets.
  static constexpr uint32_t kModelViewAddr = 755;
  static constexpr uint32_t kInverseScaleAddr = 793;
  static constexpr uint32_t kJointAddr = 809;
  // Joint matrices the joint area holds (809 up to the viewport matrix at
  // 996): a motion with more sends only these.
  static constexpr unsigned int kMaxPacketJoints = 46;
  // Bytes of the model matrices packet and of the joint packet without a
  // motion (a header quadword and two identities).
  static constexpr uint32_t kModelMtxBytes = 144;
  static constexpr uint32_t kNoMotionBytes = 144;

  // The picture's cameras, as the drawing step collects them.
  using CameraArray = orvane::array<Camera*, 256>;
  // A local bounding box: row 0 the minimum (x, y, z), row 1 the maximum.
  using Box = float (*)[3];

  MeshFrame(Camera* lpCamera, PRIORITY priority);

  // ---- virtual operations, in slot order
  // Root form of the Update walk: this frame's local matrix, then its
  // children (not its siblings).
  void Update() override;
  // Draws the frame for m_lpViewingCamera: material state, the matrix
  // packet through the scratchpad, then the mesh. Nothing without a mesh.
  void FillDisplayList() override;
  // The camera reaches this frame and its whole subtree (not the frame's own
  // siblings).
  void SetCamera(Camera* camera) override;
  // Destroys the motion; neither unlinks the frame nor frees its children
  // (Free does).
  ~MeshFrame() override;

  virtual MeshFrame* GetMeshFrame() { return this; }
  virtual AfterImageMeshFrame* GetAfterImageMeshFrame() { return nullptr; }
  virtual BillBoardMeshFrame* GetBillBoardMeshFrame() { return nullptr; }
  virtual DynamicMeshFrame* GetDynamicMeshFrame() { return nullptr; }
  virtual MultiMeshFrame* GetMultiMeshFrame() { return nullptr; }
  virtual ReferMotionMeshFrame* GetReferMotionMeshFrame() { return nullptr; }
  // Kinds without a class: every frame answers null.
  virtual MeshFrame* GetShadowMeshFrame() { return nullptr; }
  virtual MeshFrame* GetMultiShadowMeshFrame() { return nullptr; }
  virtual StencilShadowMeshFrame* GetStencilShadowMeshFrame() { return nullptr; }
  virtual InhMotMeshFrame* GetInhMotMeshFrame() { return nullptr; }
  virtual MatrixMeshFrame* GetMatrixMeshFrame() { return nullptr; }
  virtual MeshFrame* GetDynamicBillBoardMeshFrame() { return nullptr; }
  virtual MeshFrame* GetLightingMeshFrame() { return nullptr; }
  virtual BGMultiMeshFrame* GetBGMultiMeshFrame() { return nullptr; }
  virtual RotMatrixMeshFrame* GetRotMatrixMeshFrame() { return nullptr; }
  virtual XZYMeshFrame* GetXZYMeshFrame() { return nullptr; }
  virtual MeshFrame* GetInhMotMultiMeshFrame() { return nullptr; }

  // Update walk under a given parent matrix: local first, then the parent;
  // then the children.
  virtual void Update(Matrix* lpParent);
  // The recursive step: m_mtx = local × inherited, then the child with a
  // copy of m_mtx, then the next sibling with a copy of inherited.
  virtual void DoUpdate(Matrix inherited);
  // The box test in the camera's canonical space: accepted when, for each
  // of the near, right, left, up and down planes, at least one corner lies
  // on its inner side (no far plane; a straddling box is accepted). A frame
  // without a box is tested at its origin instead.
  virtual bool IsEntriableByBoundingBox(Camera* cam);
  // Writes the model-view and inverse-scale packet (144 bytes) at *cursor
  // and advances it.
  virtual void FillModelMtxOnSPR(unsigned int** cursor);
  // Writes the joint matrices packet at *cursor and advances it: the
  // motion's joints, or two identities without a motion.
  virtual void FillMotionMtxOnSPR(unsigned int** cursor);
  // Lets the mesh append its geometry.
  virtual void FillModelDisplayListOnSPR(ScratchPad* lpScratchPad);
  virtual void SetVisible(bool bVisible) { m_bVisible = bVisible ? 1 : 0; }

  // ---- the tree of the stage
  // Creates the root (a plain frame on the root camera, PRI_NORMAL). The
  // count is not used: there is no pool.
  static bool Reserve(int nNum);
  // Frees the root with the whole tree and forgets it.
  static bool Release();
  static MeshFrame* GetRoot() { return s_lpRootMeshFrame; }
  // A plain frame under parent (the root when null) among its siblings.
  // Null when there is no parent and no root.
  static MeshFrame* Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority, PRIPOS pos);
  // Dangles the frame out of the tree, then frees it with its subtree.
  static bool Destroy(MeshFrame* lpFrame);
  // Frees the frame's child, then its next sibling, recursively, then the
  // frame itself.
  static void Free(MeshFrame* lpFrame);

  // The picture's walks: false (nothing updated) without a root or when the
  // root has no child; otherwise the Update walk from the root and the entry
  // walk from its first child. The root itself is never entered.
  static bool EntryAllOnCamera(CameraArray* cameras);
  // The entry walk of f, its subtree and its later siblings. A disabled
  // frame is marked invisible and not entered; its subtree is still walked.
  // A camera list that holds 256 frames refuses more silently (the frame
  // is still marked visible).
  static void DoEntryAllOnCamera(MeshFrame* f, CameraArray* cameras);

  // ---- motion and box
  // A player over the two blocks (checked against their sizes), owned by
  // the frame; a motion already attached is destroyed first. Null, and no
  // motion attached, when a block fails its check.
  MotionEx* AttachMotionEx(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize);
  void DetachMotion();
  Motion* GetMotion() const { return m_lpMotion; }
  // A box is stored (not owned); null takes the mesh header's box when the
  // frame has a mesh and keeps the old box when it has none.
  void SetBoundingBox(Box box);
  Box GetBoundingBox() const { return m_lpBoundingBox; }
  // The motion's root joint decides: with a box, the box carried by joint
  // 0 is tested; without, joint 0's view-space position.
  bool IsEntriableByMotion(Camera* cam);

  // ---- tree links
  // n goes between this frame and its child chain: n's parent = this, n's
  // first child = the old chain. When this frame had no child, n keeps its
  // own subtree; when both had children, the old chain follows n's own.
  void SetChild(MeshFrame* n);
  // n directly after this frame.
  void SetSibling(MeshFrame* n);
  // n after the last child.
  void SetLastChild(MeshFrame* n);
  // n among the children by priority: PP_HEAD before the equal ones,
  // PP_TAIL after them.
  void SetPriorityChild(MeshFrame* n, PRIPOS pos);
  MeshFrame* AddPriorityChild(Camera* lpCamera, PRIORITY priority, PRIPOS pos);
  // Unlinks the frame with its subtree; a first child hands the parent
  // pointer to its next sibling.
  void Dangle();
  MeshFrame* GetParent() const;
  // Moves the frame among its siblings for a new priority, with its
  // subtree; false (nothing moved) when the priority is the current one.
  bool ChangePriority(PRIORITY priority, PRIPOS pos);

  // The local matrix: scale, rotation about X, Y, Z, translation.
  void LocalMatrix(Matrix* out) const;

  Matrix m_mtx;
  PRIORITY m_priority;
  MeshFrame* m_lpParent = nullptr;  // set on the first child only
  MeshFrame* m_lpChild = nullptr;
  MeshFrame* m_lpPrevSibling = nullptr;
  MeshFrame* m_lpNextSibling = nullptr;
  Mesh* m_lpMesh = nullptr;      // not owned
  Motion* m_lpMotion = nullptr;  // owned
  uint8_t m_bWorldCull = 1;
  uint8_t m_bVisible = 0;
  Box m_lpBoundingBox = nullptr;  // not owned
  float m_worldBoundingBox[2][3] = {};
  // The camera drawing the frame now; set before each FillDisplayList.
  Camera* m_lpViewingCamera = nullptr;

 protected:
  // The model-view matrix: the world matrix, then the viewing camera's.
  void ModelView(Matrix* out) const;
  // The 144-byte model packet: mv at 755, the inverse scale of world's
  // rows at 793.
  static void PutModelPacket(unsigned int** cursor, const Matrix& mv, const Matrix& world);
  // Ends the packet built on the open page at end and moves it into the
  // display list with the checked copy (exactly its quadwords, or nothing
  // when the list has no room).
  static void SendPacket(ScratchPad* spr, unsigned int* end);
  // The five-plane test of a box's eight corners through m (model to
  // canonical space).
  static bool BoxInside(const float (*box)[3], const Matrix& m);
  // The frame's model and joint packets, built on a newly opened page and
  // sent.
  void SendMatrixPackets();
  // Packet words at *cursor.
  static void Put32(unsigned int** cursor, uint32_t v);
  static void PutFloat(unsigned int** cursor, float f);
  // Inserts a newly made frame of a kind under parent (the root when null)
  // and returns it; without a parent and a root the frame is deleted and
  // null returned.
  template <class Kind>
  static Kind* InsertNew(Kind* f, MeshFrame* lpParent, PRIPOS pos) {
    if (lpParent == nullptr) lpParent = s_lpRootMeshFrame;
    if (lpParent == nullptr) {
      delete f;
      return nullptr;
    }
    lpParent->SetPriorityChild(f, pos);
    return f;
  }

 private:
  static MeshFrame* s_lpRootMeshFrame;
};
