#pragma once
// A mesh frame carried by one joint of another frame's motion instead of by
// its tree parent: an appended part that follows a bone of an animated
// model. Its world matrix is local (s, r, t) × the joint matrix × the
// carrier's world matrix; the tree parent does not move it (only Update
// with a given matrix multiplies by that matrix). With
// m_bEnableWithInhMeshFrame set, the frame shows and hides with its carrier
// (the carrier's verdict of the last entry walk) and ignores the entry
// walk's SetVisible.
//
// The joint is resolved through the carrier's current motion on every
// update, so a motion replaced on the carrier (AttachMotionEx) never leaves
// a dangling joint pointer; a part without a carrier, or whose carrier has
// lost its motion or the joint, sits on an identity bone.
#include "meshframe.h"

class InhMotMeshFrame : public MeshFrame {
 public:
  InhMotMeshFrame(Camera* lpCamera, PRIORITY priority);
  ~InhMotMeshFrame() override = default;
  static InhMotMeshFrame* Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority, PRIPOS pos);

  void Update() override;
  MeshFrame* GetMeshFrame() override { return nullptr; }
  InhMotMeshFrame* GetInhMotMeshFrame() override { return this; }
  void Update(Matrix* lpParent) override;
  void DoUpdate(Matrix inherited) override;
  void SetVisible(bool bVisible) override;

  // False (nothing changed) when the carrier is null or has no motion.
  bool SetInhMot(MeshFrame* lpCarrier, unsigned int nJoint);
  MeshFrame* GetInhMeshFrame() const { return m_lpInhMF; }
  // The carrying joint's matrix as it stands now (null without one).
  Matrix* GetInhMotMtx() const;

  MeshFrame* m_lpInhMF = nullptr;
  unsigned int m_nJoint = 0;
  uint8_t m_bEnableWithInhMeshFrame = 0;

 private:
  // Steps 1 to 3: visibility from the carrier, the bone in world space,
  // the local placement on it.
  void ComposeOnBone();
};
