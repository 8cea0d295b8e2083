// The mesh-frame tree: sibling order by priority and position, the parent
// pointer on the first child only, dangling and re-ordering with subtrees,
// the Update walk's matrices, the entry walk's culling through each camera
// (position, box, root joint, no culling, disabled frames, full lists) and
// the matrix packets the frames send to VU1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_testutil.h"
#include "motion_testutil.h"
#include "system/material.h"
#include "system/camera.h"
#include "system/afterimagemeshframe.h"
#include "system/bgmultimeshframe.h"
#include "system/drawsortproc.h"
#include "system/dynamicmeshframe.h"
#include "system/effect/effectscenes.h"
#include "system/meshframescenescontrollerproc.h"
#include "system/inhmotmeshframe.h"
#include "system/mesh.h"
#include "system/multimeshframe.h"
#include "system/orientationmeshframe.h"
#include "system/stencilshadowmeshframe.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/viewport.h"

namespace {

using Order = std::vector<MeshFrame*>;

// Collects the children by starting at m_lpChild and following m_lpNextSibling, so the result
// stands in the list's own order and can be compared directly with an expected Order. A frame
// without children gives an empty vector; parent itself must not be null.
Order Children(const MeshFrame* parent) {
  Order out;
  for (MeshFrame* c = parent->m_lpChild; c != nullptr; c = c->m_lpNextSibling) out.push_back(c);
  return out;
}

// Packets are built in unsigned int buffers, but their payload words hold float bits. Copying the
// four bytes keeps the bit pattern, where a plain conversion would turn the word's integer value
// into a float, and a pointer cast would break the aliasing rules.
float F(const unsigned int* w) {
  float f;
  std::memcpy(&f, w, 4);
  return f;
}

// The sample skeleton and its looping motion, parsed in place.
struct SampleMotion {
  // The member initialisers run before this body, so chunk is ready when the two blocks are
  // fetched from it, and the sizes are filled in by the same calls that return the pointers.
  SampleMotion() {
    ji = reinterpret_cast<JOINTINFO*>(chunk.Block(tools::kMotionSampleSkeleton, &jiSize));
    md = chunk.Motion(tools::kMotionSampleLoop, &mdSize);
  }
  // ji and md point into this chunk, so the SampleMotion has to outlive every motion attached from
  // it. As a local of a test body it is gone before TearDown runs, which is why tests detach their
  // motion before they return.
  motiontest::SampleChunk chunk;
  JOINTINFO* ji = nullptr;
  MOTION_DATA* md = nullptr;
  std::size_t jiSize = 0, mdSize = 0;
};

// Fixture for the frame tree with one camera and no drawing. Make builds frames for that camera,
// Walk runs the update and entry walks, and Entered looks at the list the walk filled. Each test
// begins with the root as the only frame, which some tests rely on when they check the root's
// children.
class MeshFrameTest : public ::testing::Test {
 protected:
  // The order matters: the frame pool is reserved before a test can call Make, and the viewport
  // exists before the camera that is created on it. The same camera goes into m_cameras, so the
  // frames Make creates are tested by the camera that Walk passes in.
  void SetUp() override {
    Mesh::Init();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
    // At the origin looking down -z.
    m_cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    // Brings the camera's matrix up to date with its position and angles. A test that moves the
    // camera and then reads m_mtx has to call this again, as the matrix packet test does.
    m_cam->Update();
    m_cameras.push_back(m_cam);
  }
  // Frames are released first, while the viewport, cameras and meshes they may refer to still
  // exist. The motion cache is emptied once no frame can hold a motion, and the heap is cleared
  // last, after everything that might have memory in it.
  void TearDown() override {
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    Mesh::Exit();
    Motion::ClearFrameDataCache();
    Heap::Clear();
  }
  // Creates a frame for the fixture's camera. With a null parent the frame lands directly under
  // the root, and the defaults put it behind the existing siblings of the same priority, so frames
  // made one after another stand in creation order.
  MeshFrame* Make(MeshFrame* parent = nullptr, MeshFrame::PRIORITY pri = MeshFrame::PRI_NORMAL,
                  MeshFrame::PRIPOS pos = MeshFrame::PP_TAIL) {
    return MeshFrame::Create(m_cam, parent, pri, pos);
  }
  // One picture's walks; the camera's list starts empty as Draw leaves it.
  void Walk() {
    // Resetting the count is enough, because Entered reads no further than m_nNumElement. With
    // entries left over from an earlier walk, a frame that this walk culled would still appear to
    // be entered.
    m_cam->m_mfVector.m_nNumElement = 0;
    MeshFrame::EntryAllOnCamera(&m_cameras);
  }
  // A linear search over the entries in use. It answers whether the frame will be drawn through
  // m_cam, which differs from m_bVisible when the list is full.
  bool Entered(MeshFrame* f) const {
    for (uint32_t i = 0; i < m_cam->m_mfVector.m_nNumElement; ++i) {
      if (m_cam->m_mfVector[i] == f) return true;
    }
    return false;
  }

  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  MeshFrame::CameraArray m_cameras;
};

TEST_F(MeshFrameTest, SiblingsStandByPriorityThenPositionAndOnlyTheFirstKeepsTheParent) {
  MeshFrame* parent = Make();
  MeshFrame* f1 = Make(parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  MeshFrame* f2 = Make(parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  // PP_HEAD puts f3 in front of the frames of its own priority, so the normal group becomes f3,
  // f1, f2 and not f1, f2, f3.
  MeshFrame* f3 = Make(parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_HEAD);
  MeshFrame* f4 = Make(parent, MeshFrame::PRI_HIGH, MeshFrame::PP_TAIL);
  // Priority is compared before position: low asks for the head but still ends behind every normal
  // frame, since head and tail only choose a place among equals.
  MeshFrame* low = Make(parent, MeshFrame::PRI_LOW, MeshFrame::PP_HEAD);
  EXPECT_EQ(Children(parent), (Order{f4, f3, f1, f2, low}));
  for (MeshFrame* f : {f4, f3, f1, f2, low}) {
    // GetParent has to answer for every sibling although only f4 stores the pointer, so code that
    // needs a parent must call GetParent and not read m_lpParent.
    EXPECT_EQ(f->GetParent(), parent);
    EXPECT_EQ(f->m_lpParent, f == f4 ? parent : nullptr) << "only the first child stores it";
  }
  EXPECT_EQ(f4->m_lpPrevSibling, nullptr);
  EXPECT_EQ(f3->m_lpPrevSibling, f4);
  EXPECT_EQ(parent->GetParent(), MeshFrame::GetRoot());
  EXPECT_EQ(MeshFrame::GetRoot()->GetParent(), nullptr);
}

// Runs one tree through a series of moves, each step starting from the state the last one left.
// After every move both the sibling links and the frame's own children are checked, because losing
// either would cut frames out of the walks.
TEST_F(MeshFrameTest, DanglingAndReorderingCarryTheSubtree) {
  MeshFrame* parent = Make();
  MeshFrame* a = Make(parent);
  MeshFrame* b = Make(parent);
  MeshFrame* c = Make(parent);
  MeshFrame* bChild = Make(b);

  // A middle child leaves its siblings linked and keeps its own subtree.
  b->Dangle();
  EXPECT_EQ(Children(parent), (Order{a, c}));
  EXPECT_EQ(c->m_lpPrevSibling, a);
  EXPECT_EQ(b->m_lpChild, bChild);
  EXPECT_EQ(bChild->GetParent(), b);
  // Dangling the first child hands the parent pointer on.
  a->Dangle();
  EXPECT_EQ(parent->m_lpChild, c);
  EXPECT_EQ(c->GetParent(), parent);
  EXPECT_EQ(c->m_lpPrevSibling, nullptr);

  // Re-inserted under a childless parent, a frame keeps its subtree.
  MeshFrame* empty = Make();
  // b was left without a parent by Dangle, so it can be inserted here. bChild has not been touched
  // since and must come along.
  empty->SetPriorityChild(b, MeshFrame::PP_TAIL);
  EXPECT_EQ(b->m_lpChild, bChild);
  EXPECT_EQ(b->GetParent(), empty);
  // So does an only child whose priority changes (the depth sort's case).
  EXPECT_TRUE(b->ChangePriority(MeshFrame::PRI_HIGH, MeshFrame::PP_TAIL));
  EXPECT_EQ(empty->m_lpChild, b);
  EXPECT_EQ(b->m_lpChild, bChild);
  EXPECT_EQ(bChild->GetParent(), b);
  // The same priority moves nothing, not even among equals.
  MeshFrame* d = Make(parent);
  EXPECT_EQ(Children(parent), (Order{c, d}));
  // PP_HEAD would put d before c if the frame were taken out and inserted again. The false result
  // and the unchanged order show that an equal priority leaves the list alone.
  EXPECT_FALSE(d->ChangePriority(MeshFrame::PRI_NORMAL, MeshFrame::PP_HEAD));
  EXPECT_EQ(Children(parent), (Order{c, d}));
  EXPECT_TRUE(d->ChangePriority(MeshFrame::PRI_ABOVENORMAL, MeshFrame::PP_TAIL));
  EXPECT_EQ(Children(parent), (Order{d, c}));
  // d is now the first child and holds the parent pointer, so c must have given it up; otherwise
  // two siblings would store it.
  EXPECT_EQ(c->m_lpParent, nullptr);
  // Splicing a frame with children over another chain loses neither.
  MeshFrame* e = Make(a);
  // a comes in with its own child e while parent already has the chain d, c. The old chain is
  // moved behind a's children: parent keeps only a, and a then has e, d, c.
  parent->SetChild(a);
  EXPECT_EQ(Children(parent), (Order{a}));
  EXPECT_EQ(Children(a), (Order{e, d, c}));
  for (MeshFrame* f : {e, d, c}) EXPECT_EQ(f->GetParent(), a);

  // Destroying a frame takes its subtree with it. At this point a, e, d and c hang under parent,
  // and b with bChild under empty, so these two calls leave the root with no children.
  EXPECT_TRUE(MeshFrame::Destroy(parent));
  EXPECT_TRUE(MeshFrame::Destroy(empty));
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr);
}

// childSibling is a sibling of child but still lies below a, so it gets the camera too. Only a's
// own siblings are left out: the sibling links are followed from a's first child downwards, not
// from a itself.
TEST_F(MeshFrameTest, ACameraReachesTheSubtreeButNotTheSiblings) {
  Camera* other = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  MeshFrame* a = Make();
  MeshFrame* sibling = Make();
  MeshFrame* child = Make(a);
  MeshFrame* grandchild = Make(child);
  MeshFrame* childSibling = Make(a);
  a->SetCamera(other);
  for (MeshFrame* f : {a, child, grandchild, childSibling}) EXPECT_TRUE(f->QueryCamera(other));
  EXPECT_FALSE(sibling->QueryCamera(other));
}

// Callers find out what kind a frame is by asking for it and testing for null, so a plain frame
// must return null to every query but GetMeshFrame.
TEST_F(MeshFrameTest, APlainFrameAnswersOnlyItsOwnKindQuery) {
  MeshFrame* f = Make();
  EXPECT_EQ(f->GetMeshFrame(), f);
  EXPECT_EQ(f->GetAfterImageMeshFrame(), nullptr);
  EXPECT_EQ(f->GetBillBoardMeshFrame(), nullptr);
  EXPECT_EQ(f->GetDynamicMeshFrame(), nullptr);
  EXPECT_EQ(f->GetMultiMeshFrame(), nullptr);
  EXPECT_EQ(f->GetReferMotionMeshFrame(), nullptr);
  EXPECT_EQ(f->GetShadowMeshFrame(), nullptr);
  EXPECT_EQ(f->GetMultiShadowMeshFrame(), nullptr);
  EXPECT_EQ(f->GetStencilShadowMeshFrame(), nullptr);
  EXPECT_EQ(f->GetInhMotMeshFrame(), nullptr);
  EXPECT_EQ(f->GetMatrixMeshFrame(), nullptr);
  EXPECT_EQ(f->GetDynamicBillBoardMeshFrame(), nullptr);
  EXPECT_EQ(f->GetLightingMeshFrame(), nullptr);
  EXPECT_EQ(f->GetBGMultiMeshFrame(), nullptr);
  EXPECT_EQ(f->GetRotMatrixMeshFrame(), nullptr);
  EXPECT_EQ(f->GetXZYMeshFrame(), nullptr);
  EXPECT_EQ(f->GetInhMotMultiMeshFrame(), nullptr);
}

TEST_F(MeshFrameTest, TheUpdateWalkComposesLocalThenParentAndSiblingsShareTheParent) {
  EXPECT_FALSE(MeshFrame::EntryAllOnCamera(&m_cameras)) << "only the root";
  MeshFrame* parent = Make();
  parent->t = POINT3D(1, 2, 3);
  parent->r = FANGLE(0, 1.5707964f, 0);  // a quarter turn about Y
  parent->s = POINT3D(2, 2, 2);
  parent->Enable(false);  // a disabled parent still passes its matrix on
  MeshFrame* a = Make(parent);
  a->t = POINT3D(1, 0, 0);
  MeshFrame* b = Make(parent);
  b->t = POINT3D(0, 0, 1);
  MeshFrame* grand = Make(a);
  grand->t = POINT3D(0, 1, 0);
  EXPECT_TRUE(MeshFrame::EntryAllOnCamera(&m_cameras));
  // x maps to -z under a quarter turn about Y, z to x; scale 2 first.
  auto at = [](MeshFrame* f, int c) { return f->m_mtx.m_element[3][c]; };
  // Traced for a: its offset (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by
  // the parent's (1, 2, 3), which gives (1, 2, 1).
  EXPECT_NEAR(at(a, 0), 1.0f, 1e-5f);
  EXPECT_NEAR(at(a, 1), 2.0f, 1e-5f);
  EXPECT_NEAR(at(a, 2), 1.0f, 1e-5f);
  // For b, (0, 0, 1) is scaled to (0, 0, 2) and turned to (2, 0, 0), so it ends at (3, 2, 3). Had
  // the walk passed a's matrix on to its sibling, this position would include a's offset.
  EXPECT_NEAR(at(b, 0), 3.0f, 1e-5f);
  EXPECT_NEAR(at(b, 2), 3.0f, 1e-5f);
  // grand adds one unit of y below a, which the inherited scale turns into two: a's height of 2
  // becomes 4.
  EXPECT_NEAR(at(grand, 0), 1.0f, 1e-5f);
  EXPECT_NEAR(at(grand, 1), 4.0f, 1e-5f);
  EXPECT_NEAR(at(grand, 2), 1.0f, 1e-5f);
}

// The camera at the origin looks down -z with a 44-degree field (about
// 0.4 across per unit of depth each side vertically, 0.57 horizontally).
TEST_F(MeshFrameTest, TheEntryWalkCullsThroughTheCamerasView) {
  // Each box is a minimum corner followed by a maximum corner, in the frame's own space. The frame
  // keeps the pointer it is given and copies nothing, so the arrays are static and stay valid for
  // as long as any frame refers to them.
  static float inFront[2][3] = {{-0.5f, -0.5f, -10.5f}, {0.5f, 0.5f, -9.5f}};
  static float beyondRight[2][3] = {{20.0f, -0.5f, -10.5f}, {21.0f, 0.5f, -9.5f}};
  // At depth 10 the left side of the view lies at about x = -5.7. This box runs from -20 to -5, so
  // only its right edge is inside, and a test that looked at its centre would wrongly drop it.
  static float straddlingLeft[2][3] = {{-20.0f, -0.5f, -10.5f}, {-5.0f, 0.5f, -9.5f}};
  static float behind[2][3] = {{-0.5f, -0.5f, 9.5f}, {0.5f, 0.5f, 10.5f}};
  // At depth 10 the top of the view is at about y = 4, so a box that begins at y = 8 is wholly
  // above it although its x and z are in view.
  static float aboveTop[2][3] = {{-0.5f, 8.0f, -10.5f}, {0.5f, 9.0f, -9.5f}};
  struct Case {
    const char* name;
    POINT3D pos;
    float (*box)[3];
    uint8_t cull;
    bool entered;
  };
  // The box case with position (0, 0, -20) shows that the frame's matrix is applied to the box:
  // depths 9.5 to 10.5 behind the camera become -10.5 to -9.5, in front of it. The last case would
  // be culled by its position but enters because m_bWorldCull is 0.
  const Case cases[] = {
      {"a point in front", POINT3D(0, 0, -10), nullptr, 1, true},
      {"a point behind", POINT3D(0, 0, 10), nullptr, 1, false},
      {"a point beyond the right side", POINT3D(20, 0, -10), nullptr, 1, false},
      {"a box in front", POINT3D(0, 0, 0), inFront, 1, true},
      {"a box beyond the right plane", POINT3D(0, 0, 0), beyondRight, 1, false},
      {"a box straddling the left plane", POINT3D(0, 0, 0), straddlingLeft, 1, true},
      {"a box behind the camera", POINT3D(0, 0, 0), behind, 1, false},
      {"a box above the top plane", POINT3D(0, 0, 0), aboveTop, 1, false},
      {"a box moved in front by its frame", POINT3D(0, 0, -20), behind, 1, true},
      {"no culling behind the camera", POINT3D(0, 0, 10), behind, 0, true},
  };
  for (const Case& c : cases) {
    MeshFrame* f = Make();
    f->t = c.pos;
    f->SetBoundingBox(c.box);
    f->m_bWorldCull = c.cull;
    Walk();
    EXPECT_EQ(Entered(f), c.entered) << c.name;
    EXPECT_EQ(f->m_bVisible != 0, c.entered) << c.name;
    // Asked directly, as a body asks whether it is in view: a frame without
    // a box answers for its origin, never reading through a null box.
    if (c.cull != 0) {
      EXPECT_EQ(f->IsEntriableByBoundingBox(m_cam), c.entered) << c.name;
    }
    // The frame is removed before the next case, so each walk sees one frame besides the root.
    MeshFrame::Destroy(f);
  }
}

TEST_F(MeshFrameTest, ADisabledParentHidesOnlyItselfAndAFullListDrawsNoMore) {
  MeshFrame* parent = Make();
  parent->t = POINT3D(0, 0, -10);
  MeshFrame* child = Make(parent);
  parent->Enable(false);
  // Set by hand so that the check after the walk means something: the walk must clear the flag for
  // a disabled frame and not merely leave it at its old value.
  parent->m_bVisible = 1;
  Walk();
  EXPECT_FALSE(Entered(parent));
  EXPECT_EQ(parent->m_bVisible, 0);
  EXPECT_TRUE(Entered(child));
  EXPECT_EQ(child->m_bVisible, 1);

  // 256 more frames fill the list with the child; the last is refused.
  MeshFrame::Destroy(parent);
  std::vector<MeshFrame*> frames;
  // Indices 0 to 255 take the 256 places and index 256 finds the list full. Culling is switched
  // off because the frames sit at the camera's own position, where the view test could reject
  // them.
  for (int i = 0; i < 257; ++i) {
    frames.push_back(Make());
    frames.back()->m_bWorldCull = 0;
  }
  Walk();
  EXPECT_EQ(m_cam->m_mfVector.m_nNumElement, 256u);
  EXPECT_TRUE(Entered(frames[255]));
  EXPECT_FALSE(Entered(frames[256]));
  EXPECT_EQ(frames[256]->m_bVisible, 1) << "visible, though not drawn";
}

TEST_F(MeshFrameTest, AFrameWithAMotionIsTestedAtItsRootJoint) {
  SampleMotion sample;
  JOINTINFO* ji = sample.ji;
  MOTION_DATA* md = sample.md;
  const std::size_t jiSize = sample.jiSize, mdSize = sample.mdSize;
  MeshFrame* f = Make();
  f->t = POINT3D(0, 0, -10);
  MotionEx* first = f->AttachMotionEx(ji, jiSize, md, mdSize);
  ASSERT_NE(first, nullptr);
  // The count is taken while one motion uses the data. Attaching the second adds a reference and
  // destroying the first gives one back, so it must be equal after the replacement and one lower
  // after DetachMotion.
  const int32_t refs = md->refCnt;
  // A second motion replaces the first, which is destroyed.
  MotionEx* m = f->AttachMotionEx(ji, jiSize, md, mdSize);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(f->GetMotion(), m);
  EXPECT_EQ(md->refCnt, refs);

  // The root joint carried 20 back puts the model behind the camera,
  // though the frame's own position is in front.
  Matrix* j0 = m->GetJointMatrix(0);
  // An identity joint takes the sample pose out of the test, so the joint's translation is the
  // only thing that can move the tested point away from the frame's position.
  j0->InitMatrix();
  Walk();
  EXPECT_TRUE(Entered(f));
  // The frame stands at z = -10 and the joint adds 20, so the tested point is at z = 10, behind
  // the camera.
  j0->m_element[3][2] = 20.0f;
  Walk();
  EXPECT_FALSE(Entered(f));
  // With a box, the box follows the root joint: carried 20 back it is
  // behind the camera, carried 5 forward it is in front.
  static float box[2][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  f->SetBoundingBox(box);
  Walk();
  EXPECT_FALSE(Entered(f));
  // -10 and -5 give z = -15, which brings the box back into view.
  j0->m_element[3][2] = -5.0f;
  Walk();
  EXPECT_TRUE(Entered(f));
  EXPECT_EQ(f->GetBoundingBox(), box) << "the box pointer is restored";
  // SetBoundingBox(null) without a mesh keeps the box.
  f->SetBoundingBox(nullptr);
  EXPECT_EQ(f->GetBoundingBox(), box);

  f->DetachMotion();
  EXPECT_EQ(f->GetMotion(), nullptr);
  EXPECT_EQ(md->refCnt, refs - 1);
  // A bad block attaches nothing.
  EXPECT_EQ(f->AttachMotionEx(ji, jiSize, md, 20), nullptr);
  // After a failed attach the frame must be left without a motion, not with a pointer to a
  // half-built one.
  EXPECT_EQ(f->GetMotion(), nullptr);
}

// Checks the packets word by word, since VU1 reads them at fixed addresses. Each packet starts
// with a quadword that holds the DMA tag and the unpack code, followed by the matrix rows.
TEST_F(MeshFrameTest, TheMatrixPacketsCarryModelViewInverseScaleAndJoints) {
  m_cam->t = POINT3D(0, 1, 5);
  m_cam->Update();
  MeshFrame* f = Make();
  f->t = POINT3D(1, 2, 3);
  f->r = FANGLE(0.3f, 0.2f, 0.1f);
  f->s = POINT3D(2, 4, 0.5f);
  Walk();
  f->m_lpViewingCamera = m_cam;

  // DMA works in quadwords, so the buffer is aligned to 16 bytes. It is larger than any packet
  // written here.
  alignas(16) unsigned int buf[2048] = {};
  unsigned int* cur = buf;
  f->FillModelMtxOnSPR(&cur);
  // 36 words are nine quadwords: a header, four matrix rows, a second header and three rows of
  // inverse scale. The first payload therefore starts at word 4, the second header at word 20 and
  // its payload at word 24.
  ASSERT_EQ(cur - buf, 144 / 4);
  // The low part of the tag counts the quadwords after it: 4 rows, 1 header and 3 rows make 8. In
  // the unpack code the low 16 bits are the VU1 address, 0x2F3 being 755 and 0x319 being 793, and
  // the byte above them is the number of quadwords.
  const unsigned int head0[4] = {0x10000008u, 0, 0x11000000u, 0x6C0402F3u};
  const unsigned int head5[4] = {0, 0, 0x11000000u, 0x6C030319u};
  EXPECT_EQ(std::memcmp(buf, head0, 16), 0);
  EXPECT_EQ(std::memcmp(buf + 20, head5, 16), 0);
  // Works on a copy, as the multiplication changes its object and the frame's world matrix must
  // stay as the walk left it. The world matrix comes first and the camera's is applied after it.
  Matrix mv = f->m_mtx;
  mv.MulMatrixFromRight(&m_cam->m_mtx);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(F(buf + 4 + i), mv.m_element[i / 4][i % 4]) << i;
  // One over each scale of (2, 4, 0.5). The rows are four words wide, so in the loop i % 5 == 0
  // picks the diagonal words 0, 5 and 10, and i / 4 names the axis.
  const float inv[3] = {0.5f, 0.25f, 2.0f};
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(F(buf + 24 + i), i % 5 == 0 ? inv[i / 4] : 0.0f, 1e-5f) << i;
  }

  // Without a motion: two identities at 809.
  cur = buf;
  f->FillMotionMtxOnSPR(&cur);
  ASSERT_EQ(cur - buf, 144 / 4);
  const unsigned int headJ[4] = {0x10000008u, 0, 0x11000000u, 0x6C080329u};
  EXPECT_EQ(std::memcmp(buf, headJ, 16), 0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(F(buf + 4 + i), (i % 16) % 5 == 0 ? 1.0f : 0.0f) << i;

  // With one: every joint matrix, 4n quadwords.
  motiontest::SampleChunk chunk;
  MotionEx* m = chunk.Make(tools::kMotionSampleLoop);
  ASSERT_NE(m, nullptr);
  f->m_lpMotion = m;
  m->SetFrameCtr(3.0f);
  m->Repeat(true, false);
  const unsigned int n = m->GetNumJoint();
  cur = buf;
  f->FillMotionMtxOnSPR(&cur);
  // For the sample skeleton's seven joints this is 4 + 112 = 116 words. The payload is 28
  // quadwords, so the tag ends in 0x1C and the unpack code carries 0x1C as its count.
  ASSERT_EQ(static_cast<unsigned int>(cur - buf), 4 + 16 * n);
  EXPECT_EQ(buf[0], 0x10000000u | 4 * n);
  EXPECT_EQ(buf[3], 0x6C000329u | (4 * n) << 16);
  for (unsigned int j = 0; j < n; ++j) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(F(buf + 4 + 16 * j + i), m->GetJointMatrix(j)->m_element[i / 4][i % 4]) << j;
    }
  }
  f->DetachMotion();  // before the blocks go
}

// Distances 10, 30, 20 from the camera; the priorities that come out, as
// offsets from the base, for each mode and rule.
TEST_F(MeshFrameTest, TheDepthSortRenumbersPrioritiesByDistance) {
  // expected holds, for frames at distances 10, 30 and 20 in that order, the offset each gets from
  // the base priority. A higher number is drawn earlier, so {0, 2, 1} means 30 first, then 20,
  // then 10.
  struct Case {
    const char* name;
    uint8_t farFirst;
    uint8_t water;
    float camY;
    float frameY[3];
    bool front[3];
    bool back[3];
    int expected[3];
  };
  const Case cases[] = {
      {"far first", 1, 0, 0, {0, 0, 0}, {}, {}, {0, 2, 1}},
      {"near first", 0, 0, 0, {0, 0, 0}, {}, {}, {2, 0, 1}},
      {"front-pinned come before the far ones", 1, 0, 0, {0, 0, 0}, {true, false, true}, {}, {2, 0, 1}},
      {"back-pinned sorts below every positive key", 1, 0, 0, {0, 0, 0}, {}, {false, true, false}, {1, 0, 2}},
      {"back-pinned sorts above near-first keys", 0, 0, 0, {0, 0, 0}, {}, {false, true, false}, {1, 2, 0}},
      {"across the water plane first", 1, 1, 5, {5, 5, -1}, {}, {}, {0, 1, 2}},
      {"a camera on the plane adds nothing", 1, 1, 0, {0, 0, -1}, {}, {}, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    DrawSortProc sort(m_cam);
    EXPECT_EQ(sort.m_nBase_priority, 0x4000);
    // A base other than the default shows that the results are counted from this member and not
    // from a fixed number.
    sort.m_nBase_priority = 0x3000;
    sort.m_bFarFirst = c.farFirst;
    sort.m_bZeroWaterEnable = c.water;
    m_cam->t = POINT3D(0, c.camY, 0);
    MeshFrame* parent = Make();
    const float dist[3] = {10, 30, 20};
    MeshFrame* f[3];
    for (int i = 0; i < 3; ++i) {
      f[i] = Make(parent);
      f[i]->t = POINT3D(0, c.frameY[i], -dist[i]);
      EXPECT_EQ(sort.PushBackMeshFrame(f[i], c.front[i]), i);
      // PushBackMeshFrame has just returned i, so entry i of this table belongs to frame i. The
      // back pin is set through the table because the call only takes the front pin.
      sort.bLastPriority_tb[i] = c.back[i];
    }
    EXPECT_TRUE(sort.Entry()) << "the first frame only arms the sort";
    // The first Entry must leave the priorities as they were, hence the second call before the
    // offsets are checked.
    EXPECT_EQ(f[0]->m_priority, MeshFrame::PRI_NORMAL) << c.name;
    EXPECT_TRUE(sort.Entry());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f[i]->m_priority, 0x3000 + c.expected[i]) << c.name << " " << i;
    // Drawn in descending priority, each subtree moved with its frame.
    MeshFrame* first = parent->m_lpChild;
    // Three frames get offsets 0 to 2, so the first sibling must carry 0x3000 + 2.
    EXPECT_EQ(first->m_priority, 0x3002) << c.name;
    for (MeshFrame* g : Children(parent)) EXPECT_EQ(g->GetParent(), parent);
    MeshFrame::Destroy(parent);
  }
  // A frame on the camera has key 0; the camera at y 5 and the frame at y
  // -1 add 30001.
  DrawSortProc sort(m_cam);
  m_cam->t = POINT3D(0, 5, 0);
  sort.m_bZeroWaterEnable = 1;
  MeshFrame* on = Make();
  on->t = POINT3D(0, 5, 0);
  MeshFrame* under = Make();
  under->t = POINT3D(0, -1, 0);
  sort.PushBackMeshFrame(on, false);
  sort.PushBackMeshFrame(under, false);
  sort.Entry();
  sort.Entry();
  EXPECT_EQ(sort.eye_to_p[0], 0.0f);
  // The camera at y = 5 and the frame at y = -1 are 6 apart and on different sides of the plane,
  // so the key is 6 + 30001.
  EXPECT_EQ(sort.eye_to_p[1], 30007.0f);
  // The tables hold 64 frames; a 65th is refused.
  for (int i = 2; i < 64; ++i) EXPECT_EQ(sort.PushBackMeshFrame(on, false), i);
  EXPECT_EQ(sort.PushBackMeshFrame(on, false), -1);
  EXPECT_EQ(sort.PushBackMeshFrame(nullptr, false), -1);
}

TEST(DrawSortQSort, SortsAnyOrderOfKeysIntoAscendingKeys) {
  const std::vector<std::vector<float>> inputs = {
      {3, 1, 2}, {1, 1, 1, 1}, {5, 4, 3, 2, 1, 0}, {0}, {2, -1, 7, 7, -3, 0.5f, 9, 2}};
  for (std::vector<float> keys : inputs) {
    // The sort arranges indices, so the table starts as 0, 1, 2 and so on, and keys are read
    // through it afterwards. For the keys 3, 1, 2 the sorted table is 1, 2, 0.
    std::vector<int> tb(keys.size());
    for (std::size_t i = 0; i < tb.size(); ++i) tb[i] = static_cast<int>(i);
    // Both bounds are inclusive, so a single key is sorted with the range 0 to 0. The inputs also
    // cover equal keys, a descending run and negative keys; the order among equal keys is left
    // open.
    DrawSortProc::VectQSort(0, static_cast<int>(tb.size()) - 1, tb.data(), keys.data());
    for (std::size_t i = 1; i < tb.size(); ++i) EXPECT_LE(keys[tb[i - 1]], keys[tb[i]]);
  }
}

// Each kind answers its own query and null to every other, the plain
// frame's included.
TEST_F(MeshFrameTest, EachKindAnswersOnlyItsOwnQuery) {
  using Q = MeshFrame* (*)(MeshFrame*);
  // The position in this table is what Kind::answers refers to, so a query inserted in the middle
  // shifts the numbers below. The three queries that use reinterpret_cast, at 1, 5 and 8, are
  // expected to return null for every kind listed, so no cast pointer is ever used as a frame.
  const Q queries[] = {
      [](MeshFrame* f) -> MeshFrame* { return f->GetMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return reinterpret_cast<MeshFrame*>(f->GetAfterImageMeshFrame()); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetBillBoardMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetDynamicMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetMultiMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return reinterpret_cast<MeshFrame*>(f->GetReferMotionMeshFrame()); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetShadowMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetMultiShadowMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return reinterpret_cast<MeshFrame*>(f->GetStencilShadowMeshFrame()); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetInhMotMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetMatrixMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetDynamicBillBoardMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetLightingMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetBGMultiMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetRotMatrixMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetXZYMeshFrame(); },
      [](MeshFrame* f) -> MeshFrame* { return f->GetInhMotMultiMeshFrame(); },
  };
  struct Kind {
    MeshFrame* frame;
    int answers;  // index of the one query that answers
  };
  const MeshFrame::PRIORITY n = MeshFrame::PRI_NORMAL;
  const MeshFrame::PRIPOS tail = MeshFrame::PP_TAIL;
  const Kind kinds[] = {
      {Make(), 0},
      {BillBoardMeshFrame::Create(m_cam, nullptr, n, tail), 2},
      {DynamicMeshFrame::Create(m_cam, 64, 0x8, nullptr, nullptr, n, tail), 3},
      {MultiMeshFrame::Create(m_cam, nullptr, n, tail, true), 4},
      {InhMotMeshFrame::Create(m_cam, nullptr, n, tail), 9},
      {MatrixMeshFrame::Create(m_cam, nullptr, n, tail), 10},
      {BGMultiMeshFrame::Create(4, m_cam, nullptr, n, tail), 13},
      {RotMatrixMeshFrame::Create(m_cam, nullptr, n, tail), 14},
      {XZYMeshFrame::Create(m_cam, nullptr, n, tail), 15},
  };
  for (const Kind& k : kinds) {
    for (int q = 0; q < static_cast<int>(std::size(queries)); ++q) {
      EXPECT_EQ(queries[q](k.frame), q == k.answers ? k.frame : nullptr) << k.answers << " asked " << q;
    }
  }
  // Every kind was created without a parent, so the root must have exactly one child for each; a
  // kind that added helper frames of its own to the root would show up here.
  EXPECT_EQ(Children(MeshFrame::GetRoot()).size(), std::size(kinds));
}

TEST_F(MeshFrameTest, ACarriedPartFollowsItsBoneNotItsParent) {
  SampleMotion sample;
  JOINTINFO* ji = sample.ji;
  MOTION_DATA* md = sample.md;
  const std::size_t jiSize = sample.jiSize, mdSize = sample.mdSize;
  MeshFrame* carrier = Make();
  carrier->t = POINT3D(0, 0, -10);
  MeshFrame* parent = Make();
  // The parent is put far off to the side so that any use of its matrix would show as an x near
  // 100.
  parent->t = POINT3D(100, 0, 0);
  auto* part = InhMotMeshFrame::Create(m_cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  part->t = POINT3D(0, 1, 0);
  EXPECT_FALSE(part->SetInhMot(parent, 0)) << "a carrier without a motion";
  // No carrier: an identity bone, the part's own placement only.
  Walk();
  EXPECT_FLOAT_EQ(part->m_mtx.m_element[3][0], 0.0f);
  EXPECT_FLOAT_EQ(part->m_mtx.m_element[3][1], 1.0f);

  ASSERT_NE(carrier->AttachMotionEx(ji, jiSize, md, mdSize), nullptr);
  // The carrier needs its motion first, as SetInhMot refuses a carrier without one. The part
  // remembers the carrier and the joint number, here joint 1.
  ASSERT_TRUE(part->SetInhMot(carrier, 1));
  carrier->GetMotion()->GetJointMatrix(1)->InitMatrix();
  carrier->GetMotion()->GetJointMatrix(1)->m_element[3][0] = 2.0f;
  Walk();
  // The part's position is its own (0, 1, 0) moved by the bone's (2, 0, 0) and the carrier's (0,
  // 0, -10), which makes (2, 1, -10).
  EXPECT_FLOAT_EQ(part->m_mtx.m_element[3][0], 2.0f) << "the bone, not the parent at 100";
  EXPECT_FLOAT_EQ(part->m_mtx.m_element[3][1], 1.0f);
  EXPECT_FLOAT_EQ(part->m_mtx.m_element[3][2], -10.0f);
  // A motion attached over the carrier's: the joint is found in the new one.
  ASSERT_NE(carrier->AttachMotionEx(ji, jiSize, md, mdSize), nullptr);
  carrier->GetMotion()->GetJointMatrix(0)->InitMatrix();
  carrier->GetMotion()->GetJointMatrix(1)->InitMatrix();
  carrier->GetMotion()->GetJointMatrix(1)->m_element[3][0] = 3.0f;
  Walk();
  EXPECT_FLOAT_EQ(part->m_mtx.m_element[3][0], 3.0f);
  // Attaching over the first motion destroyed it together with its joint matrices. The part must
  // look the joint up again through the carrier, as a matrix pointer kept from before would
  // dangle.
  EXPECT_EQ(part->GetInhMotMtx(), carrier->GetMotion()->GetJointMatrix(1));

  // Showing with the carrier: a carrier not drawn last picture hides the
  // part, and the entry walk cannot show it.
  part->m_bEnableWithInhMeshFrame = 1;
  carrier->t = POINT3D(0, 0, 50);  // behind the camera
  // Two walks are needed. This one marks the carrier as not visible, and the next one lets the
  // part read that mark and disable itself, so the part follows its carrier one picture late. The
  // same delay applies below when the carrier returns.
  Walk();
  EXPECT_EQ(carrier->m_bVisible, 0);
  Walk();
  EXPECT_FALSE(part->IsEnabled());
  EXPECT_EQ(part->m_bVisible, 0);
  part->SetVisible(true);
  // SetVisible cannot turn the flag on while the carrier keeps the part hidden; otherwise the
  // entry walk would bring it back.
  EXPECT_EQ(part->m_bVisible, 0);
  carrier->t = POINT3D(0, 0, -10);
  Walk();
  Walk();
  EXPECT_TRUE(part->IsEnabled());
  carrier->DetachMotion();  // before the blocks go
}

TEST_F(MeshFrameTest, OrientationKindsBuildTheirOwnMatrices) {
  MeshFrame* parent = Make();
  parent->t = POINT3D(0, 0, -5);
  // X, Z, Y order.
  auto* xzy = XZYMeshFrame::Create(m_cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  xzy->r = FANGLE(0.3f, 0.5f, 0.7f);
  // The owner's matrix, multiplied in place by the parent's.
  auto* mm = MatrixMeshFrame::Create(m_cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  Matrix set;
  // Only the translation is set, so the matrix kind should end at the owner's x = 1 combined with
  // the parent's z = -5.
  set.m_element[3][0] = 1.0f;
  mm->SetMatrix(&set);
  // The owner's rotation; its translation ignored, t places it.
  auto* rm = RotMatrixMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  Matrix rot;
  const float yaw[3] = {0.0f, 1.5707964f, 0.0f};
  rot.CreateTransposedXYZMatrix(yaw);
  // A translation in the owner's matrix that must not reach the result: the frame has to end at t,
  // with x = 1 and not 9 or 10.
  rot.m_element[3][0] = 9.0f;
  rm->SetMatrix(&rot);
  rm->t = POINT3D(1, 2, 3);
  rm->s = POINT3D(2, 2, 2);
  Walk();
  Matrix expect;
  const float one[4] = {1, 1, 1, 1}, r3[4] = {0.3f, 0.5f, 0.7f, 1}, t0[4] = {0, 0, 0, 1};
  expect.CreateTransposedSXZYTMatrix(one, r3, t0);
  // The expected matrix is the local one in X, Z, Y order with the parent's applied after it, the
  // same order of composition as for a plain frame.
  expect.MulMatrixFromRight(&parent->m_mtx);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(xzy->m_mtx.m_element[i / 4][i % 4], expect.m_element[i / 4][i % 4], 1e-6f);
  EXPECT_FLOAT_EQ(mm->m_mtx.m_element[3][0], 1.0f);
  EXPECT_FLOAT_EQ(mm->m_mtx.m_element[3][2], -5.0f);
  Walk();  // no SetMatrix in between: the parent's move applies twice
  EXPECT_FLOAT_EQ(mm->m_mtx.m_element[3][2], -10.0f);
  EXPECT_FLOAT_EQ(rm->m_mtx.m_element[3][0], 1.0f);
  EXPECT_FLOAT_EQ(rm->m_mtx.m_element[3][2], 3.0f);
  EXPECT_NEAR(rm->m_mtx.m_element[0][2], -2.0f, 1e-6f) << "x turned to -z, scaled";
  // The stored copy has its translation cleared as well, so it cannot return when the matrix is
  // used again.
  EXPECT_EQ(rm->GetRotMatrix().m_element[3][0], 0.0f);
}

TEST_F(MeshFrameTest, ABillboardFacesTheScreenAndFollowsItsParentsPositionOnly) {
  auto* bb = BillBoardMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  Matrix m;
  bb->CreateBillBoardMatrix(&m);
  // For the camera looking down -z, x and z change sign and y stays, which is a half turn about
  // the vertical axis.
  const float rows[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m_element[i][j], rows[i][j], 1e-6f) << i << j;
  }
  // Under a turned, scaled parent: still the screen's orientation, the
  // parent's position.
  MeshFrame* parent = Make();
  // A turn and a scale that would both show in the child's rows if they were inherited. The rows
  // must stay of unit length while the position still arrives from the parent.
  parent->r = FANGLE(0.4f, 1.0f, 0.2f);
  parent->s = POINT3D(3, 3, 3);
  parent->t = POINT3D(0, 0, -8);
  auto* child = BillBoardMeshFrame::Create(m_cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  Walk();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(child->m_mtx.m_element[i][j], rows[i][j], 1e-5f) << i << j;
  }
  EXPECT_NEAR(child->m_mtx.m_element[3][2], -8.0f, 1e-5f);
  // A look-at camera straight above its point: a defined matrix.
  Camera* down = Camera::CreateHandle(POINT3D(0, 10, 0, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                      m_view, nullptr);
  auto* top = BillBoardMeshFrame::Create(down, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  top->CreateBillBoardMatrix(&m);
  // The view direction is parallel to the up vector here, so a side axis taken from their cross
  // product has no length, and normalising it would give values that are not finite.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m.m_element[i / 4][i % 4]));
  EXPECT_NEAR(m.m_element[2][1], 1.0f, 1e-6f) << "z points back up to the viewer";
}

TEST_F(MeshFrameTest, MultiMeshSlotsRefuseIndicesPastTheirCount) {
  auto* multi = MultiMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, true);
  auto* bg = BGMultiMeshFrame::Create(3, m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  EXPECT_EQ(multi->m_bWorldCull, 0);
  EXPECT_EQ(bg->m_bWorldCull, 0);
  // Any address that is not null will do, as the slots only store the pointer. SetMesh returns
  // what the slot held before, so storing null afterwards both proves that the pointer was kept
  // and empties the slot again.
  auto* fake = reinterpret_cast<Mesh*>(multi);  // never drawn here
  EXPECT_EQ(multi->SetMesh(5, fake), nullptr);
  EXPECT_EQ(multi->SetMesh(5, nullptr), fake);
  // The slots run from 0 to 95. Index 96 is the first one refused, and position 95 below shows
  // that the last valid one is still accepted. BGMultiMeshFrame instead takes its count from
  // Create, so with 3 slots index 3 is refused.
  EXPECT_EQ(multi->SetMesh(96, fake), nullptr);
  EXPECT_EQ(multi->GetMesh(96), nullptr);
  EXPECT_FALSE(multi->EnableMesh(96, false));
  POINT3D p(1, 2, 3);
  EXPECT_FALSE(multi->SetMeshPosition(96, &p));
  EXPECT_TRUE(multi->SetMeshPosition(95, &p));
  EXPECT_EQ(multi->GetMeshPosition(95)->y, 2.0f);
  EXPECT_EQ(multi->GetMeshRotation(96), nullptr);
  EXPECT_EQ(bg->SetMesh(2, fake), nullptr);
  EXPECT_EQ(bg->SetMesh(2, nullptr), fake);
  EXPECT_EQ(bg->SetMesh(3, fake), nullptr);
  EXPECT_EQ(bg->GetMesh(3), nullptr);
  EXPECT_FALSE(bg->EnableMesh(3, true));
}

TEST_F(MeshFrameTest, AnAfterImageShowsEveryIntervalthRecordNewestFirst) {
  // Neither count may be zero, since the ring holds their product: 4 images at an interval of 3
  // need 12 records.
  EXPECT_EQ(AfterImageMeshFrame::Create(m_cam, 0, 3, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL), nullptr);
  EXPECT_EQ(AfterImageMeshFrame::Create(m_cam, 4, 0, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL), nullptr);
  auto* ai = AfterImageMeshFrame::Create(m_cam, 4, 3, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->m_nMaxNumAIInfo, 12u);
  unsigned int shown[8];
  Walk();
  // The first walk fills a whole interval at once, so one image can be shown straight away, from
  // record 3.
  EXPECT_EQ(ai->m_nAIInfoTableIndex, 3u);
  EXPECT_EQ(ai->m_nNumUseAIInfo, 3u);
  ASSERT_EQ(ai->ShownRecords(shown, 8), 1u);
  EXPECT_EQ(shown[0], 3u);
  // Nine more updates move the index from 3 to 12, which wraps to 0. The shown records then go
  // back from there in steps of 3 round the ring: 0, 9, 6, 3.
  for (int i = 0; i < 9; ++i) Walk();
  EXPECT_EQ(ai->m_nNumUseAIInfo, 12u);
  ASSERT_EQ(ai->ShownRecords(shown, 8), 4u);
  EXPECT_EQ(shown[0], 0u);
  EXPECT_EQ(shown[1], 9u);
  EXPECT_EQ(shown[2], 6u);
  EXPECT_EQ(shown[3], 3u);
  // Each record holds the pose of its update.
  ai->t = POINT3D(0, 0, -7);
  // This update writes record 1, the one after the current index 0. Record 0 must keep the pose
  // from before the move, as the trail is made of old positions.
  Walk();
  EXPECT_EQ(ai->m_lpAIInfoTable[1].m_modelMtx.m_element[3][2], -7.0f);
  EXPECT_EQ(ai->m_lpAIInfoTable[0].m_modelMtx.m_element[3][2], 0.0f);
  // Colours from start to end over the ring; a one-record ring takes the
  // start colour.
  ai->SetMaterialColor(128, 0, 64, 128, 0, 128, 64, 0);
  EXPECT_EQ(ai->ColorAt(0).a, 128);
  // The ring has 12 records, so record 3 lies 3/11 of the way from start to end. Alpha falls from
  // 128 to 93.09 and green rises from 0 to 34.9; both are cut to whole numbers, 93 and 34.
  EXPECT_EQ(ai->ColorAt(3).a, 93);
  EXPECT_EQ(ai->ColorAt(3).g, 34);
  EXPECT_EQ(ai->ColorAt(11).r, 0);
  // With one record there is no span between first and last to divide by, so ColorAt must return
  // the start colour without computing a fraction.
  auto* one = AfterImageMeshFrame::Create(m_cam, 1, 1, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  one->SetMaterialColor(10, 20, 30, 40, 0, 0, 0, 0);
  EXPECT_EQ(one->ColorAt(0).b, 30);
  EXPECT_EQ(one->ColorAt(0).a, 40);
  Walk();
  Walk();
  ASSERT_EQ(one->ShownRecords(shown, 8), 1u);
  ai->Reset();
  Walk();
  // After Reset the next update counts as the first one again and fills one interval, so no old
  // pose is left in the trail.
  EXPECT_EQ(ai->m_nNumUseAIInfo, 3u);
}

TEST_F(MeshFrameTest, TheStencilStretchReachesTheViewVolume) {
  MeshFrame* model = Make();
  model->t = POINT3D(10, 0, -50);
  auto* sh = StencilShadowMeshFrame::Create(m_cam, model, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  EXPECT_EQ(sh->GetReferMotionMeshFrame(), nullptr);
  Walk();
  const float s = m_view->m_fScrDst;
  // A reference, so that the assignments below change the light that CalcStencilMtx reads. Walk
  // does not update the camera and therefore leaves the direction as it is set here.
  POINT3D& L = m_cam->m_light.m_updatedDiffuse[0].m_lookAt;
  // Along the view axis: the right side plane (s·x + 320·z = 0) is met at
  // once between the depth limits.
  L = POINT3D(0, 0, 1, 0);
  ASSERT_TRUE(sh->CalcStencilMtx());
  // With the model at x = 10 the plane is met at z = -s·10/320. The stretch is the distance to it
  // from the model's z of -50, hence the 50 added.
  EXPECT_NEAR(sh->m_stencilMtx.m_element[3][2], -s * 10.0f / 320.0f + 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(sh->m_stencilMtx.m_element[3][0], 0.0f);
  // A light going away from the camera, the side crossing behind it: the
  // far plane.
  model->t = POINT3D(-10, 0, -50);
  Walk();
  ASSERT_TRUE(sh->CalcStencilMtx());
  // -50 and -1950 bring the volume to z = -2000, the depth of the far plane.
  EXPECT_NEAR(sh->m_stencilMtx.m_element[3][2], -1950.0f, 1e-2f);
  // The parent's world position counts: moved by its own parent.
  MeshFrame* outer = Make();
  // The model's local x is still -10, so the outer frame's 20 puts it at world x = 10. The stretch
  // must equal the first result, which a calculation from the local position would not give.
  outer->t = POINT3D(20, 0, 0);
  model->Dangle();
  outer->SetPriorityChild(model, MeshFrame::PP_TAIL);
  Walk();
  ASSERT_TRUE(sh->CalcStencilMtx());
  EXPECT_NEAR(sh->m_stencilMtx.m_element[3][2], -s * 10.0f / 320.0f + 50.0f, 1e-3f);
  // A light toward the camera with the parent nearer than the near limit:
  // no shadow; a light index past 3: none either.
  L = POINT3D(0, 0, -1, 0);
  model->t = POINT3D(-30, 0, -5);  // world (-10, 0, -5)
  Walk();
  EXPECT_FALSE(sh->CalcStencilMtx());
  L = POINT3D(0, 0, 1, 0);
  sh->m_nAffectLightNo = 4;
  EXPECT_FALSE(sh->CalcStencilMtx());

  // Without a referenced motion: 41 identities at 809.
  alignas(16) static unsigned int buf[1024];
  unsigned int* cur = buf;
  sh->FillMotionMtxOnSPR(&cur);
  EXPECT_EQ(cur - buf, 4 + 41 * 16);
  // 41 matrices of four rows are 164 quadwords, 0xA4, which appears both in the tag and as the
  // count in the unpack code. The last word checked is the corner of the 41st identity.
  EXPECT_EQ(buf[0], 0x100000A4u);
  EXPECT_EQ(buf[3], 0x6CA40329u);
  EXPECT_EQ(F(buf + 4 + 40 * 16 + 15), 1.0f);
}

TEST(KeyFramedScene, RotationsTakeTheShortWayAndStayInOneTurn) {
  const float d = 3.14159265f / 180.0f;
  using C = MeshFrameScenesControllerProc;
  // From 350 to 10 degrees the short way is +20, so a quarter of it gives 355. Plain interpolation
  // would run backwards through 180 and give 265.
  EXPECT_NEAR(C::ComputeLoopRotate(350 * d, 10 * d, 0.25f, 0), 355 * d, 1e-5f);
  // Half way lands on a full turn, which rounding can leave just below two pi or just past zero.
  // The cosine is 1 at both, so the check accepts either.
  EXPECT_NEAR(std::cos(C::ComputeLoopRotate(350 * d, 10 * d, 0.5f, 0)), 1.0f, 1e-6f) << "through 0";
  EXPECT_NEAR(C::ComputeLoopRotate(350 * d, 10 * d, 1.0f, 0), 10 * d, 1e-5f);
  EXPECT_NEAR(C::ComputeLoopRotate(10 * d, 350 * d, 0.5f, 0), 2 * 3.14159265f, 1e-5f);
  // The last argument is an offset added to the angle; a result below zero is brought back into
  // the turn by adding two pi.
  EXPECT_NEAR(C::ComputeLoopRotate(0, 0, 0, -0.1f), 2 * 3.14159265f - 0.1f, 1e-5f);
  EXPECT_NEAR(C::ComputeLoopRotate(10 * d, 40 * d, 0.5f, 0), 25 * d, 1e-5f);
}

TEST(KeyFramedScene, TheBuiltInScenesHaveTheirShapesAndEveryIndexLiesInItsPool) {
  struct Shape {
    const char* name;
    unsigned int parts, frames;
  };
  const Shape shapes[] = {{"lure_splash_a", 6, 31}, {"fish_splash_a", 10, 31}, {"fish_splash_b", 8, 35},
                          {"popper", 8, 14},        {"swisher", 8, 19},        {"small", 1, 7}};
  for (const Shape& sh : shapes) {
    const EffectScene* s = FindEffectScene(sh.name);
    ASSERT_NE(s, nullptr) << sh.name;
    EXPECT_EQ(s->parts, sh.parts);
    EXPECT_EQ(s->frames, sh.frames);
    // The first two pool entries are checked as constants, zero and one, that records can refer to
    // by index.
    EXPECT_EQ(s->pool[0].x, 0.0f);
    EXPECT_EQ(s->pool[1].y, 1.0f);
    for (unsigned int p = 0; p < s->parts; ++p) {
      for (unsigned int k = 0; k < s->frames; ++k) {
        const I_RTSM& r = s->index[p][k];
        // Each record names its rotation, translation, scale and material values by index. An
        // index at or past poolSize would make playback read beyond the pool, so it stops the test
        // at once.
        for (uint16_t i : {r.idx_rot, r.idx_tra, r.idx_scl, r.idx_mat}) ASSERT_LT(i, s->poolSize) << sh.name;
      }
    }
  }
  EXPECT_STREQ(FindEffectScene("lure_splash_a")->partNames[3], "ham_a");
  EXPECT_EQ(FindEffectScene("nothing"), nullptr);
}

// A scene of 31 frames: rotation x alternating 350 and 10 degrees,
// translation (2, 3, 4), scale 1 and opacity 0.5 throughout.
class KeyFramedSceneTest : public MeshFrameTest {
 protected:
  void SetUp() override {
    MeshFrameTest::SetUp();
    // Even frames take pool entry 2, 350 degrees, and odd frames entry 3, 10 degrees. Entries 4, 1
    // and 5 supply translation, scale and opacity. Both parts share one set of records, so
    // differences between them come from the controller's settings.
    for (unsigned int k = 0; k < 31; ++k) m_records[k] = I_RTSM{static_cast<uint16_t>(k % 2 == 0 ? 2 : 3), 4, 1, 5};
    m_index[0] = m_records;
    m_index[1] = m_records;
  }
  const FLOAT3 m_pool[6] = {{0, 0, 0}, {1, 1, 1}, {350, 0, 0}, {10, 0, 0}, {2, 3, 4}, {0.5f, 0, 0}};
  I_RTSM m_records[31];
  const I_RTSM* m_index[2];
};

TEST_F(KeyFramedSceneTest, APlayedSceneLoopsByTheLastFrameOrHidesAndRewinds) {
  auto* scene = new MeshFrameScenesControllerProc(m_cam, 0);
  scene->SetScenes(m_index, m_pool, 31);
  MeshFrame* a = Make();
  MeshFrame* aChild = Make(a);
  MeshFrame* b = Make();
  scene->PushBackMeshFrame(a, true, MeshFrame::PP_TAIL);
  scene->PushBackMeshFrame(b, true, MeshFrame::PP_TAIL);
  EXPECT_EQ(a->GetParent(), scene->GetParentMeshFrame());
  EXPECT_EQ(aChild->GetParent(), a) << "re-parented with its subtree";
  scene->SetBaseTrans(0, 0, -10);
  scene->SetLoopEnable(true);
  scene->Entry();  // idle: frame 0
  EXPECT_EQ(scene->m_nState, MeshFrameScenesControllerProc::STATE_END);
  EXPECT_EQ(a->t.y, 3.0f);
  scene->SetPlayCounter(28.0f);
  scene->SetPlay();
  scene->Entry();  // starts, frame 28
  // The scene has 31 frames, so the last is number 30. Going past it takes 30 off the counter, not
  // 31: 31 becomes 1, because the last frame stands in for frame 0 of the next round.
  const float seen[3] = {29, 30, 1};
  for (float want : seen) {
    scene->Entry();
    EXPECT_EQ(scene->m_fPlayCounter, want);
  }
  // Half way between two keys: the rotation is 0 (350 → 10 the short way).
  scene->SetControllDisable(MeshFrameScenesControllerProc::CC_TRA);
  // Values that no key holds, so the check below shows whether the disabled translation channel
  // was written.
  a->t = POINT3D(7, 7, 7);
  scene->SetData(0.5f);
  // The keys are in degrees but the frame's angle is in radians. The result may be zero or a full
  // turn, so its cosine is compared.
  EXPECT_NEAR(std::cos(a->r.x), 1.0f, 1e-6f);
  EXPECT_EQ(a->t.x, 7.0f) << "translation channel off";
  // Billboard frames keep their rotation and take the base scale.
  scene->SetBillBoardEnable(1, true);
  b->r = FANGLE(0.3f, 0, 0);
  scene->SetBaseScale(2, 2, 2);
  scene->SetData(4.0f);
  EXPECT_EQ(b->r.x, 0.3f);
  // The key's scale of 1 times the base scale of 2, while the rotation of 0.3 set by hand is kept.
  EXPECT_EQ(b->s.x, 2.0f);
  // Not looping: past the last frame all is hidden and rewound.
  scene->SetLoopEnable(false);
  scene->SetPlayCounter(1000.0f);
  EXPECT_EQ(scene->m_fPlayCounter, 30.0f) << "clamped";
  // The counter is at 30, so one step goes past the last frame. Without looping this ends play,
  // disables the frames and sets the counter back to 0.
  scene->Entry();
  EXPECT_EQ(scene->m_nState, MeshFrameScenesControllerProc::STATE_END);
  EXPECT_EQ(scene->m_fPlayCounter, 0.0f);
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_FALSE(b->IsEnabled());
  // NaN fails every ordered comparison and could slip through a simple clamp, so it has to end up
  // as 0 and not be used to pick a key.
  scene->SetPlayCounter(std::nanf(""));
  EXPECT_EQ(scene->m_fPlayCounter, 0.0f);
  scene->OnDestroy();
  // OnDestroy lets go of the frames without destroying them, so a and b still belong to the test
  // and are destroyed below; aChild goes with a.
  EXPECT_EQ(a->GetParent(), nullptr);
  delete scene;
  MeshFrame::Destroy(a);
  MeshFrame::Destroy(b);
}

TEST_F(KeyFramedSceneTest, OpacityBecomesMaterialAlphaAndIsRestoredWhenPlayStarts) {
  meshtest::StageStart();
  Material* mat = Material::Create();
  auto block = std::make_unique<meshtest::ArenaBlock>(std::vector<uint8_t>(128, 0));
  std::memcpy(block->data(), "PS2MESH ", 8);
  block->data()[8] = 0x10;
  Mesh* mesh = Mesh::Create(block->mesh(), mat, 0x8);
  // With 2 the controller creates a multi-mesh parent whose slots are moved, where the test above
  // passes 0 and moves separate frames.
  auto* scene = new MeshFrameScenesControllerProc(m_cam, 2);
  ASSERT_NE(scene->GetParentMultiMeshFrame(), nullptr);
  scene->GetParentMultiMeshFrame()->SetMesh(0, mesh);
  scene->PushBackMesh(mesh);
  scene->InitScenes(m_index, m_pool, 31);
  // InitScenes applies the first frame at once, before any Entry. Opacity is scaled by 128, the
  // value for fully opaque, so 0.5 becomes 64.
  EXPECT_EQ(mat->m_color.a, 64) << "0.5 gives 64";
  EXPECT_EQ(scene->GetParentMultiMeshFrame()->GetMeshPosition(0)->z, 4.0f);
  // A value the scene would not produce. It must survive the start of play while the material
  // channel is off, which shows that no alpha was written.
  mat->m_color.a = 3;
  scene->SetControllDisable(MeshFrameScenesControllerProc::CC_MAT);
  scene->SetPlay();
  scene->Entry();
  EXPECT_EQ(mat->m_color.a, 3);
  scene->SetControllEnable(MeshFrameScenesControllerProc::CC_MAT);
  scene->OnDestroy();
  delete scene;
  // The mesh goes before the material it was created with, and the block it was created on is
  // released after both.
  Mesh::Destroy(mesh);
  Material::Destroy(mat);
  block.reset();
  meshtest::StageEnd();
}

}  // namespace
