#pragma once
// A fixed pool of textured quads that always face the camera, drawn through
// one double-buffered dynamic mesh frame whose vertices are rewritten every
// frame (sun disc, bubbles, dust, splashes). Users take slots with
// CreateObject, set position, size, colour and alpha, and call Update once
// per frame.
//
// Each quad is a grid of (divX + 1) × (divY + 1) vertices drawn as divX
// triangle strips, one per column of cells. A strip is one batch of the
// dynamic mesh's program (format 6, or 14 with clipping): a CNT tag, the
// batch UNPACK, a GIF tag of 2 (divY + 1) vertices of ST, RGBAQ and XYZF2,
// and MSCNT (docs/meshdata.md); the page ends with RET. The buffer holds
// the capacity the field was made with plus the MSCNT quadword of each
// strip.
//
// Create refuses (null) no slots, a division of 0, and a divY over 41 (a
// strip must fit one batch).
#include <cstdint>

#include "system/effect/effect.h"
#include "system/matrix.h"
#include "system/meshframe.h"

class Camera;
class DynamicMeshFrame;
class Material;

class BillBoardField : public Effect {
 public:
  static constexpr unsigned int kMaxDivY = 41;

  struct OBJECT_t : public HeapObject {
    uint8_t m_bUse = 0;
    uint8_t m_bEnable = 0;
    uint8_t m_bUpdateVertexPos = 0;
    POINT3D m_pos;
    POINT2D m_size;
    POINT2D m_center;
    uint8_t m_r = 0, m_g = 0, m_b = 0, m_nAlpha = 0;
    float m_fRotZ = 0.0f;
    float m_u0 = 0, m_v0 = 0, m_u1 = 0, m_v1 = 0;
    float m_s0 = 0, m_t0 = 0, m_s1 = 0, m_t1 = 0;
    uint16_t m_nStatus = 0;
    float (*m_pVertexPos)[4] = nullptr;
  };

  static BillBoardField* Create(unsigned int n, Camera* cam, Material* mat, MeshFrame* parent,
                                unsigned short divX, unsigned short divY, bool clip);
  static void Destroy(BillBoardField* f) { delete f; }
  // Words of the dynamic mesh's page for n slots.
  static unsigned int Capacity(unsigned int n, unsigned short divX, unsigned short divY);

  ~BillBoardField() override;
  void SetPosition(POINT3D* p) override { m_pos = *p; }
  POINT3D GetPosition() override { return m_pos; }
  // The whole field.
  void Enable(bool bEnable) override;
  // Rebuilds this frame's quads into the write page and flips it.
  void Update(bool bFlag) override;
  virtual void CreateBillBoardMatrix(Matrix* m) const;

  // The first free slot, set up; -1 when every slot is in use. A slot once
  // taken stays taken for the field's life: nothing gives one back.
  int CreateObject();
  void CreateObjectAll();
  OBJECT_t* GetOt(int i);
  bool IsExist(int i) { return GetOt(i) != nullptr; }
  bool SetAlpha(int i, unsigned char a);
  bool SetColor(int i, unsigned char r, unsigned char g, unsigned char b);
  bool Enable(int i, bool bEnable);
  bool SetPosition(int i, POINT3D* p);
  bool SetSize(int i, POINT2D* size);
  bool UpdateVertexPos(int i);
  POINT2D GetSize(int i);
  POINT3D GetPosition(int i);
  void EnableAll(bool bEnable);
  // Words written into the last page (for tests).
  unsigned int GetLastWords() const { return m_nLastWords; }
  DynamicMeshFrame* GetMeshFrame() const { return m_pDMF; }

  unsigned int m_nNumObject;
  POINT3D m_pos;
  Camera* m_pCamera;
  unsigned short m_nDivNumX;
  unsigned short m_nDivNumY;
  uint8_t m_bEnableClip;
  OBJECT_t* m_pOt = nullptr;
  float (*m_pFv)[4] = nullptr;
  float (*m_pVertexPos)[4] = nullptr;
  DynamicMeshFrame* m_pDMF = nullptr;
  uint8_t m_RootFlag = 0;

 private:
  BillBoardField(unsigned int n, Camera* cam, Material* mat, MeshFrame* parent, unsigned short divX,
                 unsigned short divY, bool clip);
  void BuildLocalGrid(OBJECT_t* ot) const;

  unsigned int m_nCapacity = 0;
  unsigned int m_nLastWords = 0;
  unsigned int m_nTaken = 0;  // slots below this one are all in use
};
