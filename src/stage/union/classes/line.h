#pragma once
// The drawable fishing line: a thin owner of a line mesh (the sagging cubic
// curve, linemesh.h), the material it is drawn with and the mesh frame that
// places it in one camera's scene. Nearly every operation forwards to the
// mesh; the owner sets the ends, the length allowed and the sag each frame
// and calls Update.
//
// The material blends by source alpha with depth test and filtering on,
// colour alpha 128 and the depth buffer kept (the line never hides what is
// drawn after it). The frame does not cull by world box: a long line's box
// would be the whole lake anyway.
//
// Ours: a line whose mesh or frame could not be made (split 0, no scene
// tree yet) still exists and answers every call; what would go to the
// missing part is dropped, so an owner never has to test for it.
#include "stage/union/classes/bezier.h"
#include "system/effect/effect.h"
#include "system/type.h"

class Camera;
class LineMesh;
class Material;
class MeshFrame;

class Line : public Effect {
 public:
  // Null only when the heap has no room for the line itself.
  static Line* Create(Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat);
  // Destroys a line (null accepted); always true.
  static bool Destroy(Line* lpLine);
  // Releases the frame, then the mesh, then the material.
  ~Line() override;

  void SetPosition(POINT3D* p) override;
  POINT3D GetPosition() override { return m_p3dPos; }
  // Shows or hides the line's frame.
  void Enable(bool bEnable) override;
  // Update() when bFlag, else nothing.
  void Update(bool bFlag) override;
  // A new line on the same camera, split and format, at this line's position
  // and angle; colour, length, sag and control points start afresh.
  Line* Clone() override;
  // Lays the curve out again (straight or sagging) and moves the frame to
  // the line's position and angle.
  void Update();

  void SetGravity(float fGravity);
  void SetLineLength(float fLength);
  void SetLineColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
  // Accepted and ignored: the line is one pixel wide.
  void SetLineThickness(float /*fThickness*/) {}
  void SetControlPoint(Bezier::CONTROL_POINT cp, const POINT3D& p);
  // p in world space: the frame's rotation and scale are undone, not its
  // translation (the point is taken as a direction, w = 0).
  void SetControlPointWP(Bezier::CONTROL_POINT cp, const POINT3D& p);
  void SetStartEndPoint(const POINT3D& start, const POINT3D& end);
  void CalculateStraight();
  void CalculateStraightLineLength();
  // Where the curve crosses the level (see LineMesh); a point 1,000 below
  // the level when it does not, or when the line has no mesh.
  POINT3D* GetWaterCrossPoint(float fWaterY);

  bool IsEnabled() const;
  Camera* GetCamera() const { return m_lpCamera; }
  FANGLE GetAngle() const { return m_angle; }
  void SetAngle(const FANGLE& angle) { m_angle = angle; }
  LineMesh* GetLineMesh() const { return m_smpLineMesh; }
  MeshFrame* GetMeshFrame() const { return m_smpMF; }
  Material* GetMaterial() const { return m_smpMaterial; }

 protected:
  Line(Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat);

 private:
  Camera* m_lpCamera;
  POINT3D m_p3dPos{0.0f, 0.0f, 0.0f, 1.0f};
  FANGLE m_angle{0.0f, 0.0f, 0.0f};
  Material* m_smpMaterial = nullptr;
  LineMesh* m_smpLineMesh = nullptr;
  MeshFrame* m_smpMF = nullptr;
  POINT3D m_p3dNoCross{0.0f, 0.0f, 0.0f, 1.0f};
};
