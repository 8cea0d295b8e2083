#pragma once
// The motion-packet script every animated part of the angler (body, face,
// hands, plait, rod) runs once per frame over a pair of motions: the main
// one and a blend partner that holds the pose being left.
//
// A script is a run of packets: a motion packet (label, start frame, rate,
// blend speed) followed by the packet whose label says what comes next:
// another motion label (play this one to its end, then blend to that
// packet), or one of the codes below (play once, play backwards once, loop,
// stop). ChangeMotionPacket starts a script; ExecuteMotion steps it.
//
// Ours: an armed frame-rate change applies to the change being made and is
// not written back into the packet, so a script started again keeps its
// rate; a label whose block is missing or not a motion is skipped with a
// message (the script goes on with the code after it), never played.
//
// The model half turns part rows (Obj3dData) into mesh frames of the scene
// graph with their textures, palettes, materials and meshes taken from a
// loaded chunk, and tears them down whole. Ours: every block a row names is
// checked against its kind and size first; a missing or wrong-kind block
// leaves the part (or its motion) out with one message and null, never a
// frame over foreign data.
#include <cstddef>
#include <cstdint>

class Camera;
class CascadeMaterial;
class ChunkLoad;
class FogMesh;
class MaterialStage;
class MeshFrame;
class MotionEx;
class StencilShadowMeshFrame;
class TextureImage;
struct MOTION_DATA;

enum O3D_CODE : int {
  END_OBJ3D_CODE = -1,
  O3D_REVERSE_MOTION = -2,
  O3D_PLAY_MOTION = -3,
  O3D_REPEAT_MOTION = -4,
  O3D_BLEND_MOTION = -5,
  O3D_CHANGE_MOTION = -6,
  O3D_STOP_MOTION = -7,
};
// A code as the motion-label field holds it.
constexpr unsigned int O3dCode(O3D_CODE c) { return static_cast<unsigned int>(c); }


struct MotionPacket {
  unsigned int m_wMotionLabel;  // a motion label, or an O3D_CODE read as int
  float m_fFrameCtr;            // start frame
  float m_fRate;                // frame rate
  float m_fBlendSpeed;          // blend weight dropped per call (1.0: one call)
};

struct MotionWork {
  MotionPacket* m_pMP = nullptr;
  unsigned int m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
  float m_fBlendRate = 1.0f;
};

// One model part. Tables of rows end with a row whose m_wAlpha is
// 0xFFFFFFFF. Fields are label indices into the part's chunk unless said.
struct Obj3dData {
  unsigned int m_wAlpha;       // material alpha (low byte; 128 opaque)
  unsigned int m_wAttr;        // O3D_ATTR_ bits
  unsigned int m_wMeshFormat;  // mesh format bits (0x20000: environment-mapped)
  unsigned int m_wStrip;       // mesh
  unsigned int m_wTex;         // texture image
  unsigned int m_wPal;         // palette image; 0 means none
  unsigned int m_wBdb;         // joint info (environment texture of an env part)
  unsigned int m_wMot;         // base motion (environment palette of an env part)
  int m_nPosition;             // parent joint an attached part is glued to
  int m_nMotChunkNo;           // angler chunk row of the motions that drive the part
};

inline constexpr unsigned int kObj3dEndAlpha = 0xFFFFFFFFu;

enum O3D_ATTR : unsigned int {
  O3D_ATTR_NOZTEST = 0x0001,      // clears material status 0x02 (else set)
  O3D_ATTR_NOBILINEAR = 0x0002,   // clears 0x04
  O3D_ATTR_NOMIPMAP = 0x0004,     // clears 0x08
  O3D_ATTR_SRCALPHA = 0x0008,     // sets 0x01
  O3D_ATTR_ALPHATEST = 0x0010,    // sets 0x10
  O3D_ATTR_NOWORLDCULL = 0x0020,  // the frame's m_bWorldCull 0
  O3D_ATTR_TEXNOTMEM = 0x0040,    // texture image made with its flag false
  O3D_ATTR_PALNOTMEM = 0x0080,    // palette image likewise
  O3D_ATTR_FOGMESH = 0x0100,      // a FogMesh instead of a Mesh
  O3D_ATTR_XZY = 0x0200,          // an XZYMeshFrame
  O3D_ATTR_MATRIX = 0x0400,       // a MatrixMeshFrame
  O3D_ATTR_INHMOT = 0x1000,       // glued to joint m_nPosition of the parent
  O3D_ATTR_MOTION = 0x2000,       // the part has its own skeletal motion
};

// Up to three further texture layers: 0xFFFFFFFF marks an empty texture
// slot, 0 an absent palette.
struct Obj3dMultiTex {
  unsigned int m_wTex[3];
  unsigned int m_wPal[3];
};

struct FogParam {
  float fMin, fMax, fNear, fFar;
  unsigned char byR, byG, byB;
};

// Not polymorphic and not a heap object of its own: it sits first in the
// angler and rod processes, which the heap allocates through Process.
class Obj3d {
 public:
  Obj3d() = default;

  static void SetMotionPacket(MotionPacket* pPacket, unsigned int wMotionLabel, float fFrameCtr, float fRate,
                              float fBlendSpeed);
  // Starts the script at pMP; the change happens at the next ExecuteMotion.
  static void ChangeMotionPacket(MotionWork& MotionW, MotionPacket* pMP);
  // One step. True when stopped, in the call a play-once or reverse-once
  // passes its end, and when a loop wraps.
  bool ExecuteMotion(ChunkLoad* pChunkLoad, MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MotionWork& MotionW,
                     bool bEnableTrans);

  // The partner takes the pose being left, the main motion the new data at
  // fFrameCtr and fRate, fully blended to the partner. fBlendSpeed unused.
  static void ChangeBlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MOTION_DATA* pNextMD,
                                std::size_t mdSize, float fFrameCtr, float fRate, float fBlendSpeed,
                                bool bEnableTransNext, bool bEnableTransPrev);
  // Blends by fBlendRate clamped to [0, 1]; true when it is 0 or less.
  static bool BlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, float fBlendRate, bool bEnableTransNext,
                          bool bEnableTransPrev);
  // Switches without blending.
  static void ChangeMotion(MotionEx* pMotionEx, MOTION_DATA* pNextMD, std::size_t mdSize, float fRate,
                           float fFrameCtr);

  // ---- the model builder
  // A part's frame with its own texture (or multi-texture), material and
  // mesh, on pCamera under pParentMeshFrame; textures from pTexChunkLoad
  // when given. Null, with a message, when a block is missing or not of its
  // kind.
  static MeshFrame* CreateModel(Camera* pCamera, ChunkLoad* pChunkLoad, const Obj3dData* pData,
                                MeshFrame* pParentMeshFrame, ChunkLoad* pTexChunkLoad,
                                const Obj3dMultiTex* pMTdata);
  // An environment-mapped part: a two-stage cascade material (the base
  // images at FIX 0x80, the environment images from m_wBdb / m_wMot at FIX
  // 0x20). The caller owns the seven objects handed back (all null when the
  // part is left out). The last argument is not used.
  static MeshFrame* CreateEnvModel(Camera* pCamera, ChunkLoad* pChunkLoad, const Obj3dData* pData,
                                   TextureImage** ppTI, TextureImage** ppPI, TextureImage** ppEnvTI,
                                   TextureImage** ppEnvPI, MaterialStage** ppMaterialStage,
                                   MaterialStage** ppEnvMaterialStage, CascadeMaterial** ppCascadeMaterial,
                                   MeshFrame* pParentMeshFrame, const Obj3dMultiTex* pMTdata);
  // Rebuilds the frame's texture, material and mesh from pData (single
  // texture). False, frame left as it was, when a block fails its check.
  static bool ChangeModel(MeshFrame* pMeshFrame, ChunkLoad* pChunkLoad, const Obj3dData* pData,
                          ChunkLoad* pTexChunkLoad);
  // The stencil shadow volume of mesh unStrip under pParentMeshFrame,
  // bending with its motion.
  static StencilShadowMeshFrame* CreateShadowModel(Camera* pCamera, ChunkLoad* pChunkLoad, unsigned int unStrip,
                                                   MeshFrame* pParentMeshFrame);
  // The part's motion (joint info m_wBdb, motion m_wMot) attached to the
  // frame, and a blend partner on the same pair that the caller owns. Both
  // null, with a message, when a block fails its check.
  static void CreateMotion(ChunkLoad* pChunkLoad, const Obj3dData* pData, MeshFrame* pMeshFrame,
                           MotionEx*& pMEx, MotionEx*& pBMEx);
  // Frees the frame with its mesh, material, texture and images; the
  // pointer is nulled. False for null.
  static bool DestroyMeshFrameAll(MeshFrame*& pMeshFrame);
  static bool DestroyShadowMeshFrameAll(StencilShadowMeshFrame* pMeshFrame);
  // Position of a single part bit among 1, 2, 4, 8, 16; anything else 0.
  static unsigned int GetPartsNo(unsigned int wPartsBit);
  static void SetFogValue(FogMesh* pMesh, const FogParam* pFP);

  float m_fBlendRate = 0.0f;
  float m_fMultipleRate = 1.0f;
  float m_fChangeStartFrame = 0.0f;
  unsigned char m_bChangeFrameRate = 0;
};
