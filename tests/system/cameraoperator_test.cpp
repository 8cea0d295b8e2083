// The camera operators: immediate setters and getters, animated moves with
// their arrival rule, the vertical-view guard, scenes over several cameras,
// lights, running as a process; the bank operator's mirrored cameras.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/camerascenes.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/cameraex.h"
#include "system/cameraoperatorproc.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/viewport.h"

namespace {

using tools::CameraSceneKey;

// Checks operators that drive several cameras as one: cameras are pushed in, the first becomes the
// head, and the others take over its pose. Set calls act at once, while Draw calls only fix a
// target and a step per frame, using the count from an earlier SetFrame; Entry then carries out
// one step. The bank operator works in shared unmirrored coordinates and mirrors them per camera
// by an attribute. The fixture owns the viewports that the cameras point to.
void ExpectOperatorPoint(const POINT3D& p, float x, float y, float z, float w) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  EXPECT_EQ(p.z, z);
  EXPECT_EQ(p.w, w);
}

class CameraOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Process::Init();
    Camera::Init();
    // The two viewports differ only in their last line, 447 against 223, so one field of view must
    // lead to two screen distances.
    m_full = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_half = ViewPort::Create(320, 224, 0, 0, 639, 223);
  }
  void TearDown() override {
    // Processes go first, then the cameras, then the viewports those cameras point to, and the
    // heap last, so nothing is taken away while something listed still refers to it.
    Process::ShutDown();
    Process::Clear();
    Camera::Exit();
    ViewPort::Destroy(m_full);
    ViewPort::Destroy(m_half);
    Heap::Clear();
  }
  // Looks down -Z by default, from the origin to a point 100 units away, so that a short move in x
  // never makes the view vertical.
  CameraEx* NewCamera(ViewPort* v, const POINT3D& pos = POINT3D(0, 0, 0, 1),
                      const POINT3D& look = POINT3D(0, 0, -100, 1)) {
    return CameraEx::CreateHandle(pos, look, POINT3D(0, 1, 0, 1), v, nullptr);
  }
  BankCamera* NewBank(ViewPort* v, const POINT3D& pos = POINT3D(0, 0, 0, 1)) {
    return BankCamera::CreateHandle(pos, POINT3D(0, 0, -100, 1), POINT3D(0, 1, 0, 1), v, nullptr);
  }

  ViewPort* m_full = nullptr;
  ViewPort* m_half = nullptr;
};

TEST_F(CameraOperatorTest, AMoveOfThirtyUnitsInThirtyFramesArrivesAtTheThirtyFirst) {
  CameraOperatorProc* op =
      CameraOperatorProc::CreateCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  CameraEx* head = NewCamera(m_full);
  CameraEx* other = NewCamera(m_half, POINT3D(50, 50, 50, 1));
  op->PushCamera(head);
  op->PushCamera(other);
  EXPECT_EQ(op->GetCameraHead(), head);
  // The frame count has to be set before the move is requested, because DrawPosition works out the
  // step there and then: 30 units / 30 frames = 1.
  op->SetFrame(30.0f);
  op->DrawPosition(30.0f, 0.0f, 0.0f);
  EXPECT_EQ(op->m_fDx, 1.0f);
  EXPECT_EQ(op->m_fDy, 0.0f);
  EXPECT_TRUE(op->CheckBusy());
  for (int frame = 1; frame <= 30; ++frame) {
    ASSERT_TRUE(op->Entry());
    EXPECT_EQ(head->t.x, static_cast<float>(frame));
    EXPECT_EQ(other->t.x, head->t.x) << "the others follow the head every frame";
    EXPECT_TRUE(op->CheckBusy()) << "frame " << frame;
  }
  // The thirtieth step already stands on 30 but leaves the move busy; one more Entry finds it
  // arrived and ends it. Code that waits on CheckBusy thus waits 31 frames.
  ASSERT_TRUE(op->Entry());
  EXPECT_EQ(head->t.x, 30.0f);
  EXPECT_FALSE(op->CheckBusy());
  EXPECT_EQ(op->m_fPx, 30.0f) << "the target stays";
  // The others also took the head's look-at point and field of view.
  ExpectOperatorPoint(other->m_look, 0, 0, -100, 1);
  EXPECT_EQ(m_half->m_fRadFovy, m_full->m_fRadFovy);
}

TEST_F(CameraOperatorTest, AMoveToTheCurrentPositionIsIdle) {
  CameraOperatorProc op;
  op.PushCamera(NewCamera(m_full, POINT3D(4, 5, 6, 1)));
  // Target and current value are equal in all three channels, so each step is zero and none of
  // them becomes busy.
  op.DrawPosition(4.0f, 5.0f, 6.0f);
  op.DrawLookPos(0.0f, 0.0f, -100.0f);
  op.DrawFovy(op.GetFovy());
  EXPECT_FALSE(op.CheckBusy());
  op.Entry();
  ExpectOperatorPoint(op.GetPosition(), 4, 5, 6, 1);
}

TEST_F(CameraOperatorTest, ALookAtPointBelowThePositionIsPushedAlongZ) {
  CameraOperatorProc op;
  CameraEx* c = NewCamera(m_full, POINT3D(0, 10, 0, 1), POINT3D(0.5f, 0, 0.5f, 1));
  op.PushCamera(c);
  // An offset of 0.5 in x and z from a camera 10 units above already counts as vertical. Entry
  // adds 1 to the look-at z, from 0.5 to 1.5.
  op.Entry();
  ExpectOperatorPoint(c->m_look, 0.5f, 0, 1.5f, 1);
  // The second pass finds the point far enough away and leaves it, so the push does not add up
  // frame after frame.
  op.Entry();
  ExpectOperatorPoint(c->m_look, 0.5f, 0, 1.5f, 1);
  float x, y, z;
  op.GetLookPos(&x, &y, &z);
  EXPECT_EQ(z, 1.5f);
}

TEST_F(CameraOperatorTest, OneFieldOfViewGivesEachViewportItsOwnScreenDistance) {
  CameraOperatorProc op;
  op.PushCamera(NewCamera(m_full));
  op.PushCamera(NewCamera(m_half));
  op.SetFovy(1.0f);
  EXPECT_EQ(m_full->m_fRadFovy, 1.0f);
  EXPECT_EQ(m_half->m_fRadFovy, 1.0f);
  // Screen distance is half the height over the tangent of half the angle: 223.5 / 0.5463 = 409.1
  // for the full viewport and 111.5 / 0.5463 = 204.1 for the half one. The height is last line
  // minus first, 447 and not 448.
  EXPECT_FLOAT_EQ(m_full->m_fScrDst, 0.5f * 447.0f / std::tan(0.5f));
  EXPECT_FLOAT_EQ(m_half->m_fScrDst, 0.5f * 223.0f / std::tan(0.5f));
  EXPECT_EQ(op.GetFovy(), 1.0f);
  // An animated field of view.
  op.SetFrame(4.0f);
  op.DrawFovy(0.6f);
  // The step is kept as a positive amount, |0.6 - 1.0| / 4 = 0.1, even though the angle shrinks.
  // The direction is applied in Entry, which goes from 1.0 to 0.9.
  EXPECT_FLOAT_EQ(op.m_fDfovy, 0.1f);
  op.Entry();
  EXPECT_FLOAT_EQ(m_half->m_fRadFovy, 0.9f);
  op.Stop();
  EXPECT_FALSE(op.CheckBusy());
  // After Stop the angle stays at the 0.9 it had reached; it neither goes on to 0.6 nor returns to
  // 1.0.
  op.Entry();
  EXPECT_FLOAT_EQ(m_half->m_fRadFovy, 0.9f);
}

TEST_F(CameraOperatorTest, SettersGettersLightsAndGoTarget) {
  CameraOperatorProc op;
  CameraEx* a = NewCamera(m_full);
  CameraEx* b = NewCamera(m_full);
  op.PushCamera(a);
  op.PushCamera(b);
  const POINT3D p(1, 2, 3, 7);
  // The pointer form passes w through, 7 here, while the form with three floats sets w to 1.
  op.SetPosition(&p);
  ExpectOperatorPoint(b->t, 1, 2, 3, 7);
  op.SetPosition(4, 5, 6);
  ExpectOperatorPoint(b->t, 4, 5, 6, 1);
  op.SetLookPos(7, 8, 9);
  ExpectOperatorPoint(a->m_look, 7, 8, 9, 1);
  float x, y, z;
  op.GetPosition(&x, &y, &z);
  EXPECT_EQ(y, 5.0f);
  // The counter is written to each pushed camera, but reading it back through the operator gives
  // the head's.
  op.SetFrameCtr(2.5f);
  EXPECT_EQ(b->m_fFrameCtr, 2.5f);
  EXPECT_EQ(op.GetFrameCtr(), 2.5f);
  op.Rewind();
  EXPECT_EQ(b->m_fFrameCtr, 0.0f);

  // A colour part keeps only its low byte, so 300 becomes 44 instead of being held at 255. Alpha
  // is not a parameter and is set to 128.
  op.SetAmbientColor(10, 300, 30);
  op.SetDiffuseColor(3, 40, 50, 60);
  op.SetDiffuseVector(2, 0, -1, 0);
  op.SetDiffuseColor(4, 1, 1, 1);  // no light 4: ignored
  // A negative index is ignored just like one past the last light, 3.
  op.SetDiffuseVector(-1, 1, 1, 1);
  EXPECT_EQ(b->m_light.m_ambColor.g, 300 & 0xFF);
  EXPECT_EQ(b->m_light.m_ambColor.a, 128);
  EXPECT_EQ(a->m_light.m_diffuse[3].m_color.b, 60);
  EXPECT_EQ(a->m_light.m_diffuse[3].m_color.a, 128);
  EXPECT_EQ(b->m_light.m_diffuse[2].m_lookAt.y, -1.0f);
  op.LightCheckOn();
  op.LightCheckConID(2);
  EXPECT_EQ(op.m_bLightCheck, 1);
  EXPECT_EQ(op.m_nLightCheckConID, 2);

  op.SetFrame(10.0f);
  op.DrawPosition(40, 5, 6);
  op.DrawLookPos(0, 0, 0);
  // Puts both position and look-at point on their targets in one go, without touching the steps.
  op.GoTarget();
  ExpectOperatorPoint(b->t, 40, 5, 6, 1);
  ExpectOperatorPoint(b->m_look, 0, 0, 0, 1);
  EXPECT_TRUE(op.CheckBusy()) << "the steps stay until the next Entry";
  // With the targets already reached, this pass has nothing left to move and only clears the busy
  // state.
  op.Entry();
  EXPECT_FALSE(op.CheckBusy());
}

TEST_F(CameraOperatorTest, TheOperatorRunsInTheProcessWalk) {
  CameraOperatorProc* op =
      CameraOperatorProc::CreateCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  EXPECT_STREQ(op->GetProcessName(), "CameraOperatorProc");
  CameraEx* c = NewCamera(m_full);
  op->PushCamera(c);
  op->SetFrame(2.0f);
  op->DrawPosition(4.0f, 0.0f, 0.0f);
  Process::TranslateMessage();  // OnCreate
  Process::TranslateMessage();  // OnIdle: one step
  // One step of 4 / 2 = 2 has been taken, so the creation pass does not move the camera.
  EXPECT_EQ(c->t.x, 2.0f);
  // An empty operator stays alive in the walk.
  CameraOperatorProc* empty =
      CameraOperatorProc::CreateCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  Process::TranslateMessage();
  Process::TranslateMessage();
  // Entry gives false when there are no cameras, and the process must not take that as a reason to
  // end, since cameras may be pushed later.
  EXPECT_EQ(empty->GetState(), Process::kRunning);
}

TEST_F(CameraOperatorTest, SceneBinKeepsEveryCameraOnTheHeadsPoseAndArraysPlayOutOfStep) {
  CameraOperatorProc op;
  CameraEx* cams[3] = {NewCamera(m_full), NewCamera(m_half), NewCamera(m_full)};
  for (CameraEx* c : cams) op.PushCamera(c);
  tools::Bytes scene = tools::WriteCameraScene(tools::SampleCameraSceneKeys(), false);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(op.PlaySceneBin(scene.data(), 0.3f, nullptr));
    // The head is left out, as it is the one that plays the scene; the other two are given its
    // pose after it has moved.
    for (CameraEx* c : {cams[1], cams[2]}) {
      ExpectOperatorPoint(c->t, cams[0]->t.x, cams[0]->t.y, cams[0]->t.z, cams[0]->t.w);
      ExpectOperatorPoint(c->m_look, cams[0]->m_look.x, cams[0]->m_look.y, cams[0]->m_look.z, 1);
      EXPECT_EQ(c->m_lpViewPort->m_fRadFovy, m_full->m_fRadFovy);
    }
    EXPECT_EQ(cams[1]->m_fFrameCtr, 0.0f) << "only the head's counter runs";
  }
  // The angle is copied but the distance is worked out again from the camera's own height of 223.
  // The stored tangent is already that of half the angle.
  EXPECT_FLOAT_EQ(m_half->m_fScrDst, 0.5f * 223.0f / m_full->m_fTanFovy);

  float trans[4][3] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  float look[4][3] = {{0, 0, -9}, {0, 0, -9}, {0, 0, -9}, {0, 0, -9}};
  float fovy[4][3] = {{44, 0, 0}, {44, 0, 0}, {44, 0, 0}, {44, 0, 0}};
  // The counters are set apart by hand because in the array form each camera plays from its own: 0
  // reads x = 0, 1 reads x = 10, and 3 is the last key.
  cams[0]->m_fFrameCtr = 0.0f;
  cams[1]->m_fFrameCtr = 1.0f;
  cams[2]->m_fFrameCtr = 3.0f;
  EXPECT_TRUE(op.PlayScene(trans, look, fovy, 4, 0.5f, nullptr)) << "the third has ended";
  EXPECT_EQ(cams[0]->t.x, 0.0f);
  EXPECT_EQ(cams[1]->t.x, 10.0f);
  EXPECT_EQ(cams[2]->m_fFrameCtr, 0.0f);
  // At 0.5 each call reads one key further on, so the first camera goes from 0 to 10 and the
  // second from 10 to 20. The third went back to 0 when it ended and starts over.
  EXPECT_FALSE(op.PlayScene(trans, look, fovy, 4, 0.5f, nullptr));
  EXPECT_EQ(cams[0]->t.x, 10.0f);
  EXPECT_EQ(cams[1]->t.x, 20.0f);
  EXPECT_EQ(cams[2]->t.x, 0.0f);
}

// ---- mended faults -----------------------------------------------------

TEST_F(CameraOperatorTest, AFrameCountOfZeroOrLessMakesMovesArriveAtOnce) {
  // The NAN entry matters because every ordered comparison with it is false, so a test such as
  // frames <= 0 alone would let it through.
  for (float frames : {0.0f, -5.0f, NAN}) {
    CameraOperatorProc op;
    CameraEx* c = NewCamera(m_full, POINT3D(1, 2, 3, 1));
    op.PushCamera(c);
    op.SetFrame(frames);
    op.DrawPosition(9.0f, 2.0f, 3.0f);
    op.DrawFovy(op.GetFovy());
    // Position y and the field of view are already at their targets. Zero distance over zero
    // frames would be NaN, so these are the channels to look at.
    EXPECT_FALSE(std::isnan(op.m_fDy)) << frames;
    EXPECT_FALSE(std::isnan(op.m_fDfovy)) << frames;
    EXPECT_EQ(op.m_fDy, 0.0f);
    EXPECT_TRUE(op.CheckBusy());
    // A single Entry both reaches the target and ends the move, unlike the counted move, which
    // needs one more pass to notice its arrival.
    op.Entry();
    ExpectOperatorPoint(c->t, 9, 2, 3, 1);
    EXPECT_FALSE(op.CheckBusy());
    Camera::Destroy(c);
  }
  // A NaN target never makes a channel busy forever.
  CameraOperatorProc op;
  op.PushCamera(NewCamera(m_full));
  op.DrawPosition(NAN, 0.0f, 0.0f);
  EXPECT_FALSE(op.CheckBusy());
}

TEST_F(CameraOperatorTest, AnOperatorWithoutCamerasDoesNothingAndReadsZeros) {
  for (int bank = 0; bank < 2; ++bank) {
    BankCameraOperatorProc bankOp;
    CameraOperatorProc plainOp;
    // The same calls go through a base reference for both types, so the bank operator's own
    // overrides are exercised as well.
    CameraOperatorProc& op = bank != 0 ? bankOp : plainOp;
    EXPECT_EQ(op.GetCameraHead(), nullptr);
    EXPECT_FALSE(op.Entry());
    op.SetPosition(1, 2, 3);
    op.SetLookPos(1, 2, 3);
    op.SetFovy(1.0f);
    op.DrawPosition(5, 5, 5);
    op.DrawLookPos(5, 5, 5);
    op.DrawFovy(1.0f);
    EXPECT_FALSE(op.CheckBusy());
    op.GoTarget();
    ExpectOperatorPoint(op.GetPosition(), 0, 0, 0, 0);
    ExpectOperatorPoint(op.GetLookPos(), 0, 0, 0, 0);
    // The values start at 1 so that a getter which returned without writing them would leave a sum
    // of 3.
    float x = 1, y = 1, z = 1;
    op.GetPosition(&x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(op.GetFovy(), 0.0f);
    EXPECT_EQ(op.GetFrameCtr(), 0.0f);
    tools::Bytes scene = tools::WriteCameraScene(tools::SampleCameraSceneKeys(), false);
    EXPECT_FALSE(op.PlaySceneBin(scene.data(), 1.0f, nullptr));
    float tr[2][3] = {}, fv[2][3] = {};
    EXPECT_FALSE(op.PlayScene(tr, tr, fv, 2, 1.0f, nullptr));
  }
}

// ---- the bank operator -------------------------------------------------

TEST_F(CameraOperatorTest, EachBankCameraGetsItsOwnMirror) {
  // Attribute 2 negates x, 4 negates y and 8 negates z. The values are not combined as bits: 6
  // mirrors nothing, and neither do 0 or 255. Only attribute 1 hands the point on whole, with w =
  // 9; all the others set w to 1.
  struct Case {
    uint8_t attr;
    float x, y, z, w;
  } cases[] = {
      {1, 3, 4, 5, 9}, {2, -3, 4, 5, 1}, {4, 3, -4, 5, 1}, {8, 3, 4, -5, 1},
      {6, 3, 4, 5, 1}, {0, 3, 4, 5, 1},  {255, 3, 4, 5, 1},
  };
  BankCameraOperatorProc op;
  EXPECT_STREQ(op.GetProcessName(), "BankCameraOperatorProc");
  for (const Case& c : cases) op.PushCamera(NewBank(m_full), c.attr);
  const POINT3D p(3, 4, 5, 9);
  op.SetPosition(&p);
  op.SetLookPos(&p);
  for (unsigned int i = 0; i < op.m_BankCamVector.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].attr));
    ExpectOperatorPoint(op.m_BankCamVector[i]->t, cases[i].x, cases[i].y, cases[i].z, cases[i].w);
    ExpectOperatorPoint(op.m_BankCamVector[i]->m_look, cases[i].x, cases[i].y, cases[i].z, cases[i].w);
    // Every mirror is its own inverse.
    const POINT3D back = BankCameraOperatorProc::Mirror(op.m_BankCamVector[i]->t, cases[i].attr);
    EXPECT_EQ(back.x, 3.0f);
    EXPECT_EQ(back.z, 5.0f);
  }
  // Built from three floats the point has w = 1 from the start, so even the attribute 1 camera now
  // shows 1 in place of 9.
  op.SetPosition(3, 4, 5);
  ExpectOperatorPoint(op.m_BankCamVector[0]->t, 3, 4, 5, 1);
  ExpectOperatorPoint(op.m_BankCamVector[1]->t, -3, 4, 5, 1);
}

TEST_F(CameraOperatorTest, TheBankHeadIsReadAndMovedInUnmirroredCoordinates) {
  BankCameraOperatorProc op;
  BankCamera* head = NewBank(m_full, POINT3D(1, 2, 3, 1));
  BankCamera* plain = NewBank(m_full);
  op.PushCamera(head, 8);
  op.PushCamera(plain, 1);
  // The head's own z is 3 and attribute 8 negates z, so the operator reports -3.
  ExpectOperatorPoint(op.GetPosition(), 1, 2, -3, 1);
  float x, y, z;
  op.GetPosition(&x, &y, &z);
  EXPECT_EQ(z, -3.0f);
  ExpectOperatorPoint(op.GetLookPos(), 0, 0, 100, 1);
  op.DrawPosition(1, 2, -3);
  // The target equals the head's position as the operator sees it. Comparing with the head's own z
  // of 3 would wrongly start a move of 6 units.
  EXPECT_FALSE(op.CheckBusy());
  op.SetFrame(2.0f);
  op.DrawPosition(1, 2, -7);
  // From -3 to -7 in two frames is a step of 2, again kept without its sign.
  EXPECT_EQ(op.m_fDz, 2.0f);
  op.Entry();
  // The head works at -5 in the operator's coordinates: its own z is 5,
  // the attribute-1 camera's -5.
  EXPECT_EQ(head->t.z, 5.0f);
  EXPECT_EQ(plain->t.z, -5.0f);
  // This camera began looking at z = -100. It took the head's look-at point in unmirrored form,
  // +100, while the head kept its own -100.
  ExpectOperatorPoint(plain->m_look, 0, 0, 100, 1);
  ExpectOperatorPoint(head->m_look, 0, 0, -100, 1);
  op.Entry();
  EXPECT_EQ(head->t.z, 7.0f);
  EXPECT_EQ(op.GetPosition().z, -7.0f);
}

TEST_F(CameraOperatorTest, BankScenesLeaveTheHeadMirroredLast) {
  BankCameraOperatorProc op;
  BankCamera* head = NewBank(m_full);
  BankCamera* a = NewBank(m_half);
  BankCamera* b = NewBank(m_full);
  op.PushCamera(head, 2);
  op.PushCamera(a, 1);
  op.PushCamera(b, 4);
  const std::vector<CameraSceneKey> keys = tools::SampleCameraSceneKeys();
  tools::Bytes scene = tools::WriteCameraScene(keys, false);
  // A speed of 0 stays on the first key, so the expected values can be read straight from keys[0].
  EXPECT_FALSE(op.PlaySceneBin(scene.data(), 0.0f, nullptr));
  // The others must be filled while the head still holds the scene's plain pose. Had the head been
  // mirrored first, this camera would have received -x.
  ExpectOperatorPoint(a->t, keys[0].trans[0], keys[0].trans[1], keys[0].trans[2], 1);
  ExpectOperatorPoint(a->m_look, keys[0].look[0], keys[0].look[1], keys[0].look[2], 1);
  ExpectOperatorPoint(head->t, -keys[0].trans[0], keys[0].trans[1], keys[0].trans[2], 1);
  ExpectOperatorPoint(b->t, keys[0].trans[0], -keys[0].trans[1], keys[0].trans[2], 1);
  // Keys hold the field of view in degrees and viewports hold radians. This viewport belongs to
  // the second camera alone, so the value must have been passed on from the head.
  EXPECT_FLOAT_EQ(m_half->m_fRadFovy, keys[0].fovy * 3.1415927f / 180.0f);

  // The array form: each plays itself, then mirrors in place.
  float trans[2][3] = {{5, 6, 7}, {5, 6, 7}};
  float look[2][3] = {{1, 1, 1}, {1, 1, 1}};
  float fovy[2][3] = {{44, 0, 0}, {44, 0, 0}};
  op.Rewind();
  EXPECT_FALSE(op.PlayScene(trans, look, fovy, 2, 0.0f, nullptr));
  ExpectOperatorPoint(head->t, -5, 6, 7, 1);
  ExpectOperatorPoint(a->t, 5, 6, 7, 1);
  // The look-at point is mirrored by the same attribute as the position: 4 turns (1, 1, 1) into
  // (1, -1, 1).
  ExpectOperatorPoint(b->m_look, 1, -1, 1, 1);
}

TEST_F(CameraOperatorTest, ACameraWithoutAnAttributeCountsAsOne) {
  BankCameraOperatorProc op;
  BankCamera* head = NewBank(m_full, POINT3D(2, 0, 0, 1));
  CameraEx* extra = NewCamera(m_full);
  op.PushCamera(head, 2);
  // The call without an attribute lengthens m_CameraTbl but not m_byAttr. Index 1 therefore has a
  // camera and no attribute, and code that walks the cameras must check before reading one.
  op.PushCamera(extra);  // the base table only
  ASSERT_EQ(op.m_CameraTbl.size(), 2u);
  ASSERT_EQ(op.m_byAttr.size(), 1u);
  tools::Bytes scene = tools::WriteCameraScene(tools::SampleCameraSceneKeys(), false);
  EXPECT_FALSE(op.PlaySceneBin(scene.data(), 0.0f, nullptr));
  EXPECT_EQ(extra->t.x, -head->t.x) << "unmirrored, while the head mirrors itself";
  float tr[2][3] = {{1, 2, 3}, {1, 2, 3}}, lk[2][3] = {}, fv[2][3] = {{44}, {44}};
  op.PlayScene(tr, lk, fv, 2, 0.0f, nullptr);
  // The array form treats the missing attribute the same way: the key (1, 2, 3) arrives with no
  // sign changed.
  ExpectOperatorPoint(extra->t, 1, 2, 3, 1);
}

}  // namespace
