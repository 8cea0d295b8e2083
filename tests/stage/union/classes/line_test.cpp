// The drawable fishing line: what it makes and releases, what it forwards to
// its mesh, Update with and without its flag, the clone, world-space control
// points under a moved or turned frame, and a line whose parts could not be
// made.
#include "stage/union/classes/line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "stage/union/classes/linemesh.h"
#include "system/camera.h"
#include "system/heap.h"
#include "system/material.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/viewport.h"

namespace {

// Every test starts from an empty heap, a scene tree reserved for 64 frames and one camera at the
// origin, so a test may compare heap use with m_baseline exactly.
class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Heap::Clear();
    meshtest::StageStart();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(64));
    m_view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
    m_cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    // Read last, once the tree, viewport and camera exist: they count as part of the baseline, and
    // only what a test itself makes can move the figure.
    m_baseline = Heap::InUse();
  }
  void TearDown() override {
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    meshtest::StageEnd();
    Heap::Clear();
  }
  // Compares x, y and z only, so got needs three readable floats and a w is never looked at. The
  // tolerance is there because thirds such as 8/3 are not exact in a float.
  static void ExpectPoint(const float* got, float x, float y, float z) {
    EXPECT_NEAR(got[0], x, 1e-4f);
    EXPECT_NEAR(got[1], y, 1e-4f);
    EXPECT_NEAR(got[2], z, 1e-4f);
  }

  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  std::size_t m_baseline = 0;
};

TEST_F(LineTest, MakesItsDrawingPartsAndReleasesThemAll) {
  Line* line = Line::Create(m_cam, 16, 0x4000000);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->m_nStatus, 0u);
  EXPECT_EQ(line->GetCamera(), m_cam);
  const POINT3D pos = line->GetPosition();
  EXPECT_EQ(pos.x, 0.0f);
  EXPECT_EQ(pos.w, 1.0f);
  Material* material = line->GetMaterial();
  ASSERT_NE(material, nullptr);
  // All three low status bits must be set; the mask leaves the other bits free.
  EXPECT_EQ(material->m_nStatus & 0x7, 0x7);
  EXPECT_EQ(material->m_color.a, 128);
  EXPECT_EQ(material->m_nZMode, ZMODE_KEEP);
  EXPECT_NE(material->m_bModifiedDL, 0);
  LineMesh* mesh = line->GetLineMesh();
  ASSERT_NE(mesh, nullptr);
  // A split of 16 is stored as 17, since 16 pieces have 17 end points.
  EXPECT_EQ(mesh->m_wLineSplitMax, 17u);
  EXPECT_EQ(mesh->m_meshFormat, 0x4000000u);
  EXPECT_EQ(mesh->m_colorLine.r, 255);
  EXPECT_EQ(mesh->m_colorLine.a, 255);
  MeshFrame* frame = line->GetMeshFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_lpMesh, mesh);
  EXPECT_EQ(frame->m_bWorldCull, 0);
  EXPECT_TRUE(frame->QueryCamera(m_cam));

  line->Enable(false);
  EXPECT_FALSE(line->IsEnabled());
  line->Enable(true);
  EXPECT_TRUE(line->IsEnabled());

  EXPECT_TRUE(Line::Destroy(line));
  EXPECT_EQ(Heap::InUse(), m_baseline);  // frame, mesh and material gone
  // The heap count alone would not show a stale link, so the root must also have no child left.
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_TRUE(Line::Destroy(nullptr));
}

TEST_F(LineTest, ForwardsToItsMeshAndUpdatesOnlyWhenAsked) {
  Line* line = Line::Create(m_cam, 8, 0x4000000);
  LineMesh* mesh = line->GetLineMesh();
  line->SetGravity(2.5f);
  line->SetLineLength(30.0f);
  line->SetLineColor(10, 20, 30, 40);
  line->SetLineThickness(9.0f);  // no thickness: nothing changes
  EXPECT_EQ(mesh->m_fGravity, 2.5f);
  EXPECT_EQ(mesh->m_fLineLength, 30.0f);
  EXPECT_EQ(mesh->m_colorLine.r, 10);
  EXPECT_EQ(mesh->m_colorLine.b, 30);
  EXPECT_EQ(mesh->m_colorLine.a, 40);

  // A taut line 10 long: the chord's thirds once laid out, not before.
  line->SetStartEndPoint(POINT3D(0, 0, 0), POINT3D(6, 8, 0));
  // Sets the length to the distance between the ends, sqrt(36 + 64) = 10, in place of the 30 set
  // above. The inner control points are not moved by it.
  line->CalculateStraightLineLength();
  EXPECT_NEAR(mesh->m_fLineLength, 10.0f, 1e-5f);
  POINT3D at(5, 6, 7);
  line->SetPosition(&at);
  line->SetAngle(FANGLE(0.1f, 0.2f, 0.3f));
  // Position, angle and end points are already set, yet without the flag none of it goes further:
  // the curve has length 0 and the frame's t and r stay 0.
  line->Update(false);
  ExpectPoint(mesh->GetBezierPoint(1), 0, 0, 0);
  EXPECT_EQ(mesh->GetBezier()->GetAllLength(), 0.0f);
  EXPECT_EQ(line->GetMeshFrame()->t.x, 0.0f);
  EXPECT_EQ(line->GetMeshFrame()->r.y, 0.0f);
  // With the flag the line copies its position and angle to the frame and lays out the curve.
  // Length and end distance are both 10, so the line is taut and its inner points are (6, 8, 0)
  // times 1/3 and 2/3.
  line->Update(true);
  ExpectPoint(mesh->GetBezierPoint(1), 2, 8.0f / 3.0f, 0);
  ExpectPoint(mesh->GetBezierPoint(2), 4, 16.0f / 3.0f, 0);
  EXPECT_NEAR(mesh->GetBezier()->GetAllLength(), 10.0f, 1e-4f);
  EXPECT_EQ(line->GetMeshFrame()->t.y, 6.0f);
  EXPECT_EQ(line->GetMeshFrame()->r.z, 0.3f);

  // The water at y 4 is crossed halfway along.
  const POINT3D* cross = line->GetWaterCrossPoint(4.0f);
  EXPECT_NEAR(cross->x, 3.0f, 1e-3f);
  EXPECT_EQ(cross->y, 4.0f);
  // The curve only reaches y 8, so 50 is never crossed; the answer then is a point 1000 below the
  // level asked for, 50 - 1000 = -950.
  EXPECT_EQ(line->GetWaterCrossPoint(50.0f)->y, -950.0f);

  // A control point set directly reaches the mesh without an Update, and CalculateStraight then
  // overwrites it with the chord's third again.
  line->SetControlPoint(Bezier::CONTROL_POINT1, POINT3D(1, 2, 3));
  ExpectPoint(mesh->GetBezierPoint(1), 1, 2, 3);
  line->CalculateStraight();
  ExpectPoint(mesh->GetBezierPoint(1), 2, 8.0f / 3.0f, 0);
  Line::Destroy(line);
}

TEST_F(LineTest, ACloneKeepsPlaceCameraAndFormatButStartsAfresh) {
  Line* line = Line::Create(m_cam, 12, 0x4000000);
  POINT3D at(1, 2, 3);
  line->SetPosition(&at);
  line->SetAngle(FANGLE(0.5f, 0.0f, -0.25f));
  line->SetLineColor(1, 2, 3, 4);
  line->SetLineLength(7.0f);
  line->SetGravity(0.5f);
  line->SetControlPoint(Bezier::END_POINT, POINT3D(9, 9, 9));
  // Every setting above differs from its default, so each check below tells a copied value from a
  // fresh one: colour 255, length 100, gravity 0 and an end point at the origin are what a new
  // mesh has.
  Line* copy = line->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCamera(), m_cam);
  EXPECT_EQ(copy->GetPosition().z, 3.0f);
  EXPECT_EQ(copy->GetAngle().x, 0.5f);
  EXPECT_EQ(copy->GetAngle().z, -0.25f);
  LineMesh* mesh = copy->GetLineMesh();
  // The stored count is one more than the split asked for, 13 for 12. A clone that handed 13 on as
  // its split would end up with 14.
  EXPECT_EQ(mesh->m_wLineSplitMax, line->GetLineMesh()->m_wLineSplitMax);
  EXPECT_EQ(mesh->m_meshFormat, 0x4000000u);
  EXPECT_EQ(mesh->m_colorLine.r, 255);
  EXPECT_EQ(mesh->m_fLineLength, 100.0f);
  EXPECT_EQ(mesh->m_fGravity, 0.0f);
  ExpectPoint(mesh->GetBezierPoint(3), 0, 0, 0);
  Line::Destroy(copy);
  Line::Destroy(line);
  EXPECT_EQ(Heap::InUse(), m_baseline);
}

TEST_F(LineTest, WorldControlPointsUndoTheFramesTurnButNotItsPlace) {
  Line* line = Line::Create(m_cam, 4, 0x4000000);
  // Points into the frame's own matrix, so the rows written in the loop take effect with no Update
  // in between.
  float(*m)[4] = line->GetMeshFrame()->m_mtx.GetElement();
  struct Case {
    const char* what;
    float yaw;  // about y, radians
    float expect[3];
  } cases[] = {
      {"moved only", 0.0f, {3, 4, 5}},
      // Rows x' = (0, 0, -1), z' = (1, 0, 0): (3, 4, 5) in the line's space.
      {"moved and turned a quarter", 1.5707964f, {-5, 4, 3}},
  };
  for (const Case& c : cases) {
    const float cs = std::cos(c.yaw), sn = std::sin(c.yaw);
    const float rows[4][4] = {{cs, 0, -sn, 0}, {0, 1, 0, 0}, {sn, 0, cs, 0}, {100, 200, 300, 1}};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) m[i][j] = rows[i][j];
    }
    // For the quarter turn the result is the dot product with each row: x = -5, y = 4, z = 3. The
    // fourth row is not subtracted; if it were, the first case would give (-97, -196, -295)
    // instead of (3, 4, 5).
    line->SetControlPointWP(Bezier::CONTROL_POINT2, POINT3D(3, 4, 5));
    SCOPED_TRACE(c.what);
    ExpectPoint(line->GetLineMesh()->GetBezierPoint(2), c.expect[0], c.expect[1], c.expect[2]);
  }
  Line::Destroy(line);
}

TEST_F(LineTest, ALineWithoutMeshOrFrameStillAnswersEveryCall) {
  MeshFrame::Release();  // no scene tree: the frame cannot be made
  // Split 0 leaves the line with neither mesh nor frame, split 4 with a mesh but no frame.
  for (unsigned int split : {0u, 4u}) {  // a split of 0 makes no mesh
    Line* line = Line::Create(m_cam, split, 0x4000000);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetMeshFrame(), nullptr);
    EXPECT_EQ(line->GetLineMesh() == nullptr, split == 0);
    line->Enable(true);
    // The enabled state needs a frame, so Enable(true) has no effect here.
    EXPECT_FALSE(line->IsEnabled());
    line->SetGravity(1.0f);
    line->SetLineLength(5.0f);
    line->SetLineColor(1, 1, 1, 1);
    line->SetStartEndPoint(POINT3D(0, 0, 0), POINT3D(0, -10, 0));
    line->SetControlPointWP(Bezier::CONTROL_POINT1, POINT3D(0, -5, 0));
    line->Update(true);
    line->CalculateStraight();
    // Without a mesh the answer is again the level less 1000. With split 4 the line runs from y 0
    // to -10 and does cross -3, so this value holds for split 0 only.
    if (split == 0) {
      EXPECT_EQ(line->GetWaterCrossPoint(-3.0f)->y, -1003.0f);
    }
    Line* copy = line->Clone();
    ASSERT_NE(copy, nullptr);
    Line::Destroy(copy);
    Line::Destroy(line);
  }
  // Puts the tree back, because TearDown releases it once more.
  ASSERT_TRUE(MeshFrame::Reserve(64));
}

}  // namespace
