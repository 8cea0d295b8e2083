// Which appended parts a new lure has, and their frames, meshes, motions
// and fixed poses: after each lure change the soft parts (sinker, beads,
// swivel, the soft bait's hook), then the hard ones (hooks, lip,
// propellers, blades, split ring). A part's frame is made the first time a
// lure needs it and stays, hidden, while later lures lack it; every part
// ends hidden and the operator shows it.
#include <algorithm>

#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/cameraex.h"

namespace {

// F is the class to construct and H the class the handle holds, so a RotMatrixMeshFrame can live
// in a MeshFrame handle. A frame that already exists is returned as it is: camera, parent and lens
// count only on the first call, and passing others later changes nothing.
template <class F, class H>
void MakeFrame(orvane::auto_shared_ptr<H>& frame, Camera* camera, MeshFrame* parent, Camera* lens) {
  if (frame != nullptr) return;
  frame = F::Create(camera, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (frame != nullptr && lens != nullptr) frame->SetCamera(lens);
}

// Takes null because a part that no lure has needed yet still has an empty handle when it is
// hidden.
void Hide(MeshFrame* f) {
  if (f != nullptr) f->Enable(false);
}

// Does nothing when the frame is missing, gives no InhMotMeshFrame or has no carrier; an earlier
// binding then stays in force.
void Glue(MeshFrame* f, MeshFrame* carrier, unsigned int joint) {
  InhMotMeshFrame* part = f != nullptr ? f->GetInhMotMeshFrame() : nullptr;
  if (part != nullptr && carrier != nullptr) part->SetInhMot(carrier, joint);
}

}  // namespace

// Reads the lure kind, the rig kind and the append model creator, so all three must already be
// those of the new lure. The m_bExist flags are only raised here, never lowered; whoever changes
// the lure has to clear them first.
void LureOperatorProc::SetSoftLureAppendSetting() {
  LureAppendModelCreator* parts = m_smpLureAppendModelCreator;
  auto mesh = [&](MeshFrame* f, unsigned int n, bool preview) {
    if (f == nullptr) return;
    // Cleared before the lookup, so that a frame kept from an earlier lure does not go on pointing
    // at that lure's mesh when there is no creator.
    f->m_lpMesh = nullptr;
    if (parts != nullptr) f->m_lpMesh = preview ? parts->GetSelectLureLureAppendMesh(n) : parts->GetLureAppendMesh(n);
  };
  // The rig's parts: the lake frame takes the lure's scale, the preview
  // frame hangs from the preview lure.
  auto rigPart = [&](orvane::auto_shared_ptr<MeshFrame>& lake, orvane::auto_shared_ptr<MeshFrame>& preview,
                     unsigned int n, uint8_t* exist) {
    if (m_lpCameraEx != nullptr) {
      MakeFrame<RotMatrixMeshFrame>(lake, m_lpCameraEx, nullptr, m_lpLenzCameraEx);
      mesh(lake, n, false);
      // The lake frame has no parent to take a scale from, so the body's is copied at each lure
      // change; scaling the body afterwards does not reach this frame by itself.
      if (lake != nullptr && m_smpMeshFrame != nullptr) lake->s = m_smpMeshFrame->s;
      Hide(lake);
    }
    if (m_lpSelectLureCameraEx != nullptr) {
      MakeFrame<MeshFrame>(preview, m_lpSelectLureCameraEx, m_smpSelectLureMeshFrame, nullptr);
      mesh(preview, n, true);
      Hide(preview);
    }
    *exist = 1;
  };
  const unsigned int rig = m_nRigKind;
  // Relies on the order of the rig enumeration: a rig added between these two names gets mesh 1,
  // one added outside them gets none.
  if (rig >= RK_TEXAS_RIG && rig <= RK_DROP_SHOT_RIG) {
    rigPart(m_smpRigMeshFrame, m_smpSelectLureRigMeshFrame, 1, &m_bExistRig);
    m_fHitFishbySinkerRadius = 1.0f;
  } else {
    Hide(m_smpRigMeshFrame), Hide(m_smpSelectLureRigMeshFrame);
  }
  // The beads are mesh 2 and the swivel mesh 3. A Carolina rig takes both, a Texas rig the beads
  // alone.
  if (rig == RK_TEXAS_RIG || rig == RK_CAROLINA_RIG) {
    rigPart(m_smpBeadsMeshFrame, m_smpSelectLureBeadsMeshFrame, 2, &m_bExistBeads);
  } else {
    Hide(m_smpBeadsMeshFrame), Hide(m_smpSelectLureBeadsMeshFrame);
  }
  if (rig == RK_CAROLINA_RIG) {
    rigPart(m_smpSwivelMeshFrame, m_smpSelectLureSwivelMeshFrame, 3, &m_bExistSwivel);
  } else {
    Hide(m_smpSwivelMeshFrame), Hide(m_smpSelectLureSwivelMeshFrame);
  }

  // The rig is held unsigned, so a negative value would wrap to a huge one and fail the upper
  // bound as well.
  if (m_nLureKind >= LK_SOFTBAIT_START && m_nLureKind < LK_MAXNUM && rig < RK_MAXNUM) {
    // The hook's bend sits a little turned in the craw and the grub.
    float a = 0.0f;
    // The angles are radians: 0.08726647 is 5 degrees for the craw and 0.059341196 is 3.4 degrees
    // for the grub. Other soft baits write 0 below, which wipes the turn a kept frame had from an
    // earlier lure.
    if (m_nLureKind == LK_CRAW_N || m_nLureKind == LK_CRAW_A) a = 0.08726647f;
    if (m_nLureKind == LK_GRUB_N || m_nLureKind == LK_GRUB_A) a = 0.059341196f;
    if (m_lpCameraEx != nullptr) {
      MakeFrame<InhMotMeshFrame>(m_smpSoftLureHookMeshFrame, m_lpCameraEx, m_smpMeshFrame, m_lpLenzCameraEx);
      mesh(m_smpSoftLureHookMeshFrame, 0, false);
      // Done at every lure change, not just when the frame is made, because MakeFrame skips a
      // frame that exists and the binding has to follow the current body.
      Glue(m_smpSoftLureHookMeshFrame, m_smpMeshFrame, 1);
      if (m_smpSoftLureHookMeshFrame != nullptr) m_smpSoftLureHookMeshFrame->r = FANGLE(0.0f, a, 0.0f);
      Hide(m_smpSoftLureHookMeshFrame);
    }
    if (m_lpSelectLureCameraEx != nullptr) {
      MakeFrame<InhMotMeshFrame>(m_smpSelectLureSoftLureHookMeshFrame, m_lpSelectLureCameraEx, m_smpSelectLureMeshFrame,
                                 nullptr);
      mesh(m_smpSelectLureSoftLureHookMeshFrame, 0, true);
      Glue(m_smpSelectLureSoftLureHookMeshFrame, m_smpSelectLureMeshFrame, 1);
      if (m_smpSelectLureSoftLureHookMeshFrame != nullptr) m_smpSelectLureSoftLureHookMeshFrame->r = FANGLE(0.0f, a, 0.0f);
      Hide(m_smpSelectLureSoftLureHookMeshFrame);
    }
    m_bExistSoftLureHook = 1;
  } else {
    Hide(m_smpSoftLureHookMeshFrame), Hide(m_smpSelectLureSoftLureHookMeshFrame);
  }
}

// Mesh numbers index the current lure's own set, so one number means different parts: mesh 1 is a
// popper's tail, a lip, a front propeller, a second blade or a split ring depending on the kind.
// The model creators and the chunk must therefore match m_nLureKind before this runs.
void LureOperatorProc::SetHardLureAppendSetting() {
  LureAppendModelCreator* parts = m_smpLureAppendModelCreator;
  ChunkLoad* chunk = m_smpChunkLoad;
  auto mesh = [&](MeshFrame* f, unsigned int n, bool preview) {
    if (f == nullptr) return;
    f->m_lpMesh = nullptr;
    if (parts != nullptr) f->m_lpMesh = preview ? parts->GetSelectLureLureAppendMesh(n) : parts->GetLureAppendMesh(n);
  };
  // A motion is made for the lure in force: one left from another lure
  // would read that lure's rows and labels in this lure's file.
  auto motion = [&](orvane::auto_shared_ptr<LureAppendMotion>& m, LURE_APPEND_KIND part, MeshFrame* f, float speed) {
    // The motion is kept only if lure, rig, part and chunk all agree. The chunk is compared by
    // pointer, so the same lure loaded through another chunk object also gets a new motion.
    if (m == nullptr || m->GetLureKind() != m_nLureKind || m->GetRigKind() != m_nRigKind ||
        m->GetLureAppendObjKind() != part || m->GetChunkLoad() != chunk) {
      m = LureAppendMotion::Create(chunk, m_nLureKind, m_nRigKind, part);
    }
    if (m == nullptr) return;
    // A speed of 0 means leave the motion's speed alone. It does not reset a kept motion to some
    // default.
    if (speed > 0.0f) m->ChangeMotionSpeed(speed);
    m->AttachLureAppendMotion(f);
  };
  const unsigned int kind = m_nLureKind;
  // Counts on the poppers being the first kinds in the enumeration; a kind inserted before
  // LK_POPPER_LARGE_A would be treated as a popper.
  const bool popper = kind <= LK_POPPER_LARGE_A;
  const bool vibration = kind == LK_VIBRATION_N || kind == LK_VIBRATION_A;

  // The cap matches the three-element hook arrays: a count of 4 becomes 3. Without a creator the
  // count is 0 and the loop below just hides the hooks.
  m_nLureHookNum = m_smpLureModelCreator != nullptr ? std::min(m_smpLureModelCreator->GetHookNum(), 3u) : 0;
  for (unsigned int i = 0; i < 3; ++i) {
    if (i >= m_nLureHookNum) {
      Hide(m_asmpHookMeshFrame[i]), Hide(m_asmpSelectLureHookMeshFrame[i]);
      continue;
    }
    // A popper with two hooks gets mesh 0 with the front-hook motion for i = 0 and mesh 1 with the
    // tail motion for i = 1. On other lures each hook takes mesh 0. ControlLureAppendMotion later
    // uses the part kind stored here to leave the tail alone.
    const bool tail = popper && i == 1;
    const unsigned int n = tail ? 1 : 0;
    const LURE_APPEND_KIND part = tail ? LURE_APPEND_KIND_POPPER_TAIL : LURE_APPEND_KIND_FRONT_HOOK;
    if (m_lpCameraEx != nullptr) {
      // Made without a parent, since CalcHookPosition and CalcHookRotation write the hook's
      // position and matrix from the lure's pose.
      MakeFrame<RotMatrixMeshFrame>(m_asmpHookMeshFrame[i], m_lpCameraEx, nullptr, m_lpLenzCameraEx);
      mesh(m_asmpHookMeshFrame[i], n, false);
      motion(m_asmpLureHookMotion[i], part, m_asmpHookMeshFrame[i], 0.0f);
      Hide(m_asmpHookMeshFrame[i]);
    }
    if (m_lpSelectLureCameraEx != nullptr) {
      MakeFrame<MeshFrame>(m_asmpSelectLureHookMeshFrame[i], m_lpSelectLureCameraEx, nullptr, nullptr);
      mesh(m_asmpSelectLureHookMeshFrame[i], n, true);
      // The vibration lure's hooks rattle four times as fast in the preview.
      motion(m_asmpSelectLureHookMotion[i], part, m_asmpSelectLureHookMeshFrame[i], tail ? 0.0f : (vibration ? 4.0f : 1.0f));
      Hide(m_asmpSelectLureHookMeshFrame[i]);
    }
    m_bExistHook[i] = 1;
  }

  // An InhMot part of the body: lake frame (only with the body's frame when
  // `needBody`), preview frame, both glued to the body's joint.
  auto bodyPart = [&](bool present, orvane::auto_shared_ptr<InhMotMeshFrame>& lake,
                      orvane::auto_shared_ptr<InhMotMeshFrame>& preview, unsigned int n, unsigned int joint,
                      bool needBody, bool previewOnRoot, orvane::auto_shared_ptr<LureAppendMotion>* lakeMotion,
                      orvane::auto_shared_ptr<LureAppendMotion>* previewMotion, LURE_APPEND_KIND part,
                      const POINT3D* pos, uint8_t* exist) {
    // An absent part returns before its flag is raised, and its frames and motions are kept for a
    // later lure.
    if (!present) {
      Hide(lake), Hide(preview);
      return;
    }
    if (m_lpCameraEx != nullptr && (!needBody || m_smpMeshFrame != nullptr)) {
      MakeFrame<InhMotMeshFrame>(lake, m_lpCameraEx, m_smpMeshFrame, m_lpLenzCameraEx);
      mesh(lake, n, false);
      if (lakeMotion != nullptr) motion(*lakeMotion, part, lake, 0.0f);
      Glue(lake, m_smpMeshFrame, joint);
      if (lake != nullptr && pos != nullptr) lake->t = *pos;
      Hide(lake);
    }
    if (m_lpSelectLureCameraEx != nullptr) {
      // With previewOnRoot the frame gets no parent and is tied to the preview body through Glue
      // alone. The choice matters only when the frame is first made.
      MakeFrame<InhMotMeshFrame>(preview, m_lpSelectLureCameraEx, previewOnRoot ? nullptr : m_smpSelectLureMeshFrame.get(),
                                 nullptr);
      mesh(preview, n, true);
      if (previewMotion != nullptr) motion(*previewMotion, part, preview, 0.0f);
      Glue(preview, m_smpSelectLureMeshFrame, joint);
      if (preview != nullptr && pos != nullptr) preview->t = *pos;
      Hide(preview);
    }
    *exist = 1;
  };

  // These are raw values of the lure kind, ends included, so 22 to 25 have no lip. Renumbering the
  // enumeration means changing these ranges too.
  const bool lip = (kind >= 12 && kind <= 21) || (kind >= 26 && kind <= 29);
  // The part kind is read only when a motion handle is passed; with both handles null it has no
  // effect. The same holds for the swisher's propellers.
  bodyPart(lip, m_smpLipMeshFrame, m_smpSelectLureLipMeshFrame, 1, 1, false, false, nullptr, nullptr,
           LURE_APPEND_KIND_FRONT_HOOK, nullptr, &m_bExistLip);

  const bool swisher = kind == LK_DOUBLE_SWISHER_N || kind == LK_DOUBLE_SWISHER_A;
  POINT3D front, back;
  // Without a creator both positions keep POINT3D's default value, and bodyPart still writes them
  // to the frames.
  if (swisher && m_smpLureModelCreator != nullptr) {
    // The table gives them in the model's own sense; the body faces the
    // other way.
    const POINT3D f = m_smpLureModelCreator->GetDoubleSwisherFrontPropellerPos();
    const POINT3D b = m_smpLureModelCreator->GetDoubleSwisherBackPropellerPos();
    // Negating x and z is a half turn about the vertical axis: (0.1, 0.2, 0.9) becomes (-0.1, 0.2,
    // -0.9), with the height unchanged.
    front = POINT3D(-f.x, f.y, -f.z, 1.0f);
    back = POINT3D(-b.x, b.y, -b.z, 1.0f);
  }
  // The propellers share joint 1 and differ by mesh and position. They have no motion object;
  // CalcDoubleSwisherPropellerRotation turns the lake pair through r.z.
  bodyPart(swisher, m_smpDoubleSwisherFrontPropellerMeshFrame, m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame, 1, 1,
           true, false, nullptr, nullptr, LURE_APPEND_KIND_FRONT_HOOK, &front, &m_bExistDoubleSwisherFrontPropeller);
  bodyPart(swisher, m_smpDoubleSwisherBackPropellerMeshFrame, m_smpSelectLureDoubleSwisherBackPropellerMeshFrame, 2, 1,
           true, false, nullptr, nullptr, LURE_APPEND_KIND_FRONT_HOOK, &back, &m_bExistDoubleSwisherBackPropeller);

  const bool buzz = kind == LK_BUZZ_BAIT_N || kind == LK_BUZZ_BAIT_A;
  bodyPart(buzz, m_smpBuzzBaitPropellerMeshFrame, m_smpSelectLureBuzzBaitPropellerMeshFrame, 0, 2, true, true,
           &m_smpBuzzBaitPropellerMotion, &m_smpSelectLureBuzzBaitPropellerMotion, LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER,
           nullptr, &m_bExistBuzzBaitPropeller);

  const bool spinner = kind == LK_SPINNER_BAIT_N || kind == LK_SPINNER_BAIT_A;
  // Each blade has its own joint, 2 or 3, and its own motion, so the two can be driven separately.
  bodyPart(spinner, m_smpSpinnerBaitBladeMeshFrame1, m_smpSelectLureSpinnerBaitBladeMeshFrame1, 0, 2, true, true,
           &m_smpSpinnerBaitBlade1Motion, &m_smpSelectLureSpinnerBaitBlade1Motion, LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1,
           nullptr, &m_bExistSpinnerBaitBlade1);
  bodyPart(spinner, m_smpSpinnerBaitBladeMeshFrame2, m_smpSelectLureSpinnerBaitBladeMeshFrame2, 1, 3, true, true,
           &m_smpSpinnerBaitBlade2Motion, &m_smpSelectLureSpinnerBaitBlade2Motion, LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2,
           nullptr, &m_bExistSpinnerBaitBlade2);

  if (vibration) {
    if (m_lpCameraEx != nullptr) {
      // The lake ring gets no pose here because CalcHookPosition sets it from the line; the
      // preview ring has no line and takes the fixed pose below.
      MakeFrame<RotMatrixMeshFrame>(m_smpSplitRingMeshFrame, m_lpCameraEx, nullptr, m_lpLenzCameraEx);
      mesh(m_smpSplitRingMeshFrame, 1, false);
      Hide(m_smpSplitRingMeshFrame);
    }
    if (m_lpSelectLureCameraEx != nullptr) {
      MakeFrame<MeshFrame>(m_smpSelectLureSplitRingMeshFrame, m_lpSelectLureCameraEx, m_smpSelectLureMeshFrame, nullptr);
      mesh(m_smpSelectLureSplitRingMeshFrame, 1, true);
      if (m_smpSelectLureSplitRingMeshFrame != nullptr) {
        // Given in the preview body's space, as the ring is its child. The pitch of 0.23003441
        // radians is about 13.2 degrees.
        m_smpSelectLureSplitRingMeshFrame->t = POINT3D(0.0f, 1.062f, -0.062f, 1.0f);
        m_smpSelectLureSplitRingMeshFrame->r = FANGLE(0.23003441f, 0.0f, 0.0f);
      }
      Hide(m_smpSelectLureSplitRingMeshFrame);
    }
    m_bExistSplitRing = 1;
  } else {
    Hide(m_smpSplitRingMeshFrame), Hide(m_smpSelectLureSplitRingMeshFrame);
  }
}

// Steers the lake motions only; the preview ones are not touched. nHooks limits the hooks, while
// the propeller and the blades are steered whatever its value.
void LureOperatorProc::ControlLureAppendMotion(LURE_APPEND_MOTION_KIND kind, float fMotionSpeed, unsigned int nHooks) {
  for (unsigned int i = 0; i < nHooks && i < 3; ++i) {
    LureAppendMotion* hook = m_asmpLureHookMotion[i];
    // A popper's second hook is its dressed tail, which plays its own
    // motion and is not steered by the body's kind.
    if (m_bExistHook[i] == 0 || hook == nullptr || hook->GetLureAppendObjKind() == LURE_APPEND_KIND_POPPER_TAIL) continue;
    hook->ControlLureAppendMotion(kind, hook->GetLureAppendObjKind(), fMotionSpeed);
  }
  const struct {
    uint8_t exist;
    LureAppendMotion* motion;
  } others[3] = {{m_bExistBuzzBaitPropeller, m_smpBuzzBaitPropellerMotion},
                 {m_bExistSpinnerBaitBlade1, m_smpSpinnerBaitBlade1Motion},
                 {m_bExistSpinnerBaitBlade2, m_smpSpinnerBaitBlade2Motion}};
  for (const auto& o : others) {
    // A motion stays in its handle after the lure is changed, so a non-null pointer does not show
    // that the part belongs to this lure; the flag has to be tested as well.
    if (o.exist != 0 && o.motion != nullptr) o.motion->ControlLureAppendMotion(kind, o.motion->GetLureAppendObjKind(), fMotionSpeed);
  }
}
