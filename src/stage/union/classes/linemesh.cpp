/*
 * Lays a cubic curve through four control points and writes samples of it as a DMA and VIF
 * fragment that draws a line strip. The ends and the allowed length are set first. Update then
 * picks straight or sagging middle points and passes all four to the Bezier. Drawing and the water
 * test sample only the Bezier, so a moved end shows up after the next Update, not before. The
 * middle points persist between calls, which lets the sag build up over several frames.
 */
#include "stage/union/classes/linemesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gs/vuprograms/meshdata.h"

namespace {

namespace md = platform::gs::meshdata;

// 90 / 3 gives 30 vertices a packet, the limit MakeDisplayListLine splits at.
constexpr unsigned int kPacketQwords = 90;  // vertex quadwords a packet holds
constexpr unsigned int kVertexQwords = 3;
constexpr uint32_t kDmaCnt = 0x10000000;
constexpr uint32_t kDmaRet = 0x60000000;
constexpr uint32_t kVifDirect = 0x50000000;
constexpr uint32_t kGsFogcol = 0x3D;
constexpr uint32_t kPrimLine = 0x4A;     // line strip, Gouraud, blended
constexpr uint32_t kPrimLineFog = 0x6A;  // the same with fog
constexpr uint64_t kLineRegs = 0x412;    // ST, RGBAQ, XYZF2

// Copies the bits of the float unchanged into a word of the list; an assignment would convert the
// value to an integer.
void PutF(unsigned int* w, float v) { std::memcpy(w, &v, 4); }

}  // namespace

unsigned int LineMesh::CalculateDisplayListSize(unsigned int n) {
  // A vertex takes 12 words, so 360 words are one full packet. For 21 samples this gives 1 * 56 +
  // 252 + 76 = 384 words. The writer then needs 252 for vertices, 16 around the packet, 4 for the
  // RET and 28 for fog, 300 in all. The surplus per packet also covers the vertex repeated at each
  // join.
  const unsigned int m = 12 * n;
  return (m / 360 + 1) * 56 + m + 76;
}

LineMesh* LineMesh::Create(Material* lpMaterial, Camera* lpCamera, unsigned int wLineSplit,
                           unsigned int meshFormat) {
  if (wLineSplit == 0 || wLineSplit > 0xFFFF) {
    std::fprintf(stderr, "line mesh: split count %u refused (1..65535)\n", wLineSplit);
    return nullptr;
  }
  // A split of N means N segments and so N + 1 samples. The page is sized for that count, and
  // m_wLineSplit holds the samples, not the segments.
  auto* mesh = new LineMesh(CalculateDisplayListSize(wLineSplit + 1), lpMaterial, lpCamera, wLineSplit, meshFormat);
  Enlist(mesh);
  return mesh;
}

bool LineMesh::Destroy(LineMesh* mesh) {
  if (mesh != nullptr) Mesh::Destroy(mesh);
  return true;
}

LineMesh::LineMesh(unsigned int words, Material* lpMaterial, Camera* lpCamera, unsigned int wLineSplit,
                   unsigned int meshFormat)
    : DynamicMesh(words, lpMaterial, meshFormat),
      m_lpCamera(lpCamera),
      m_meshFormat(meshFormat),
      m_wDLSize(words),
      m_wLineSplit(wLineSplit + 1),
      m_wLineSplitMax(wLineSplit + 1),
      m_smpBezier(Bezier::Create()) {
  UpdateFog();
}

// Only the Bezier is owned here; the camera is left alone.
LineMesh::~LineMesh() { Bezier::Destroy(m_smpBezier); }

void LineMesh::Set(int i, const POINT3D& p) {
  if (i < 0 || i > 3) return;
  m_avu0fvBezierPoints[i][0] = p.x;
  m_avu0fvBezierPoints[i][1] = p.y;
  m_avu0fvBezierPoints[i][2] = p.z;
}

// Also stores the distance between the ends, which CalculateStraightLineLength relies on. The
// 0.001 margin makes an equal length count as taut: distance 10 with length 10.0005 is still
// straight.
bool LineMesh::IsStraight() {
  const float* s = m_avu0fvBezierPoints[0];
  const float* e = m_avu0fvBezierPoints[3];
  m_fStraightLineLength = std::sqrt((e[0] - s[0]) * (e[0] - s[0]) + (e[1] - s[1]) * (e[1] - s[1]) +
                                    (e[2] - s[2]) * (e[2] - s[2]));
  return m_fStraightLineLength > m_fLineLength - 0.001f;
}

void LineMesh::CalculateStraightLineLength() {
  // Called for the stored distance; the answer itself is not needed.
  IsStraight();
  m_fLineLength = m_fStraightLineLength;
}

void LineMesh::CalculateStraightMiddlePoints() {
  const float* s = m_avu0fvBezierPoints[0];
  const float* e = m_avu0fvBezierPoints[3];
  for (int a = 0; a < 3; ++a) {
    m_avu0fvBezierPoints[1][a] = s[a] + (e[a] - s[a]) / 3.0f;
    m_avu0fvBezierPoints[2][a] = s[a] + 2.0f * (e[a] - s[a]) / 3.0f;
  }
}

// Changes the length and the control points only. The Bezier keeps its former curve until Update.
void LineMesh::CalculateStraight() {
  CalculateStraightLineLength();
  CalculateStraightMiddlePoints();
}

void LineMesh::Gravitate() {
  // The Bezier still holds the curve of the previous Update, so this asks whether that curve was
  // already too long. If so, the sag stops and CalculateMiddlePoints pulls back instead.
  if (m_fLineLength < m_smpBezier->GetAllLength()) return;
  float(&q)[4][4] = m_avu0fvBezierPoints;
  q[1][1] -= m_fGravity;
  q[2][1] -= m_fGravity;
  if (m_bFakeHitting) {
    for (int i = 1; i <= 2; ++i) {
      const float floor = q[3][1] + static_cast<float>(i) * (q[0][1] - q[3][1]) / 3.0f;
      if (q[i][1] < floor) q[i][1] = floor;
    }
  }
}

void LineMesh::CalculateMiddlePoints() {
  float(&q)[4][4] = m_avu0fvBezierPoints;
  const float all = m_smpBezier->GetAllLength();
  if (m_fLineLength < all) {
    // With length 90 and a curve of 100, r is 0.1 and each middle point moves a tenth of the way
    // to its third of the chord. The lower bound keeps a curve that is barely too long moving.
    float r = 1.0f - m_fLineLength / all;
    r = r < 0.0001f ? 0.0001f : r;
    for (int i = 1; i <= 2; ++i) {
      for (int a = 0; a < 3; ++a) {
        const float chord = q[0][a] + static_cast<float>(i) * (q[3][a] - q[0][a]) / 3.0f;
        q[i][a] += r * (chord - q[i][a]);
      }
    }
  }
  // Each point no farther than a third of the line from the one before.
  const float L = m_fLineLength / 3.0f;
  // The order matters, as each point is measured from its already moved neighbour. With length 30,
  // a step of 15 is scaled by 10 / 15. The loop includes the end point, which may itself be drawn
  // in, so the control polygon, and with it the curve, cannot exceed the line.
  for (int i = 1; i <= 3; ++i) {
    float d[3], len2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
      d[a] = q[i][a] - q[i - 1][a];
      len2 += d[a] * d[a];
    }
    const float len = std::sqrt(len2);
    if (len > L && len > 0.0f) {
      for (int a = 0; a < 3; ++a) q[i][a] = q[i - 1][a] + d[a] * (L / len);
    }
  }
}

void LineMesh::CaluclateBezier() {
  for (int i = 0; i < 4; ++i) m_smpBezier->SetPoint(static_cast<Bezier::CONTROL_POINT>(i), m_avu0fvBezierPoints[i]);
  m_smpBezier->UpdateParamater();
  // The vector unit reads the points through memory; the host has no data
  // cache to flush.
}

// Takes one step per call. In the slack case either gravity or the pull toward the chord acts, not
// both, because both test the same old curve length. The Bezier must be refreshed last, or the
// next step would judge a stale curve.
void LineMesh::Update() {
  if (IsStraight()) {
    CalculateStraightMiddlePoints();
  } else {
    Gravitate();
    CalculateMiddlePoints();
  }
  CaluclateBezier();
}

// Walks from the start point and returns the first crossing. The result lives in a member, so the
// next call overwrites it.
POINT3D* LineMesh::GetWaterCrossPoint(float fWaterY) {
  const unsigned int n = m_wLineSplit;
  float prev[4];
  m_smpBezier->GetPoint(prev, 0.0f);
  for (unsigned int i = 1; i < n; ++i) {
    float p[4];
    m_smpBezier->GetPoint(p, static_cast<float>(i) / static_cast<float>(n - 1));
    if ((p[1] > fWaterY) != (prev[1] > fWaterY)) {
      // One height is above the level and the other is not, so the divisor cannot be zero. From 3
      // to -1 with the level at 0, k is 0.75.
      const float k = (fWaterY - prev[1]) / (p[1] - prev[1]);
      m_p3dCrossPoint = POINT3D(prev[0] + k * (p[0] - prev[0]), fWaterY, prev[2] + k * (p[2] - prev[2]), 1.0f);
      return &m_p3dCrossPoint;
    }
    std::memcpy(prev, p, sizeof prev);
  }
  m_p3dCrossPoint = POINT3D(0.0f, fWaterY - 1000.0f, 0.0f, 1.0f);
  return &m_p3dCrossPoint;
}

// Must run again after a fog field changes. Fog is then A * z + B: the defaults give A = 255 /
// 1020 = 0.25 and B = 250, so z = 20 yields 255 and z = -1000 yields 0.
void LineMesh::UpdateFog() {
  m_fCmplFogMin = 255.0f - m_fFogMin;
  m_fCmplFogMax = 255.0f - m_fFogMax;
  const float span = m_fFogNear - m_fFogFar;
  if (span == 0.0f) {
    m_fFogValueA = 0.0f;
    m_fFogValueB = m_fCmplFogMin;
    return;
  }
  m_fFogValueA = (m_fCmplFogMin - m_fCmplFogMax) / span;
  m_fFogValueB = (m_fCmplFogMax * m_fFogNear - m_fCmplFogMin * m_fFogFar) / span;
}

// The list must have room for a page, and m_wLineSplit must not exceed the count that page was
// sized for.
unsigned int LineMesh::MakeDisplayListLine(unsigned int* dl, ScratchPad* /*scratchPad*/) {
  unsigned int w = 0;
  auto qword = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    dl[w] = a;
    dl[w + 1] = b;
    dl[w + 2] = c;
    dl[w + 3] = d;
    w += 4;
  };
  if (m_bFog) {
    // FOGCOL through the GIF, then the fog line for the program.
    qword(kDmaCnt | 2, 0, md::kVifNop, kVifDirect | 2);
    qword(1 | 1u << 15, 1u << 28, 0xE, 0);  // GIF: NLOOP 1, EOP, NREG 1, A+D
    qword(static_cast<uint32_t>(m_colorFog.r) | static_cast<uint32_t>(m_colorFog.g) << 8 |
              static_cast<uint32_t>(m_colorFog.b) << 16,
          0, kGsFogcol, 0);
    qword(kDmaCnt | 3, 0, md::kVifNop, md::kVifNop);
    qword(md::kVifStcycl44, md::kVifNop, md::kVifNop, 0x6C000000u | 2u << 16 | md::kFog);
    // Sorted, so the smaller limit comes first whichever way the fog range was set.
    const float lo = m_fCmplFogMin < m_fCmplFogMax ? m_fCmplFogMin : m_fCmplFogMax;
    const float hi = m_fCmplFogMin < m_fCmplFogMax ? m_fCmplFogMax : m_fCmplFogMin;
    PutF(&dl[w], lo);
    PutF(&dl[w + 1], hi);
    dl[w + 2] = 0;
    PutF(&dl[w + 3], m_fFogValueA);
    dl[w + 4] = dl[w + 5] = dl[w + 6] = 0;
    PutF(&dl[w + 7], m_fFogValueB);
    w += 8;
  }
  const uint32_t prim = m_bFog ? kPrimLineFog : kPrimLine;
  const float rgba[4] = {static_cast<float>(m_colorLine.r), static_cast<float>(m_colorLine.g),
                         static_cast<float>(m_colorLine.b), static_cast<float>(m_colorLine.a)};
  const unsigned int n = m_wLineSplit;
  const unsigned int perPacket = kPacketQwords / kVertexQwords;
  unsigned int packetStart = 0, verts = 0;
  auto vertex = [&](unsigned int i) {
    float p[4];
    m_smpBezier->GetPoint(p, n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
    PutF(&dl[w], p[0]);
    PutF(&dl[w + 1], p[1]);
    PutF(&dl[w + 2], p[2]);
    dl[w + 3] = 0;
    dl[w + 4] = dl[w + 5] = dl[w + 6] = 0;
    PutF(&dl[w + 7], rgba[3]);
    for (int c = 0; c < 3; ++c) PutF(&dl[w + 8 + c], rgba[c]);
    dl[w + 11] = 0;
    w += 12;
    ++verts;
  };
  // The vertex count is unknown at this point, so three quadwords are left free for close to fill.
  auto open = [&] {
    packetStart = w;
    verts = 0;
    w += 12;  // DMA tag, UNPACK, GIF tag: filled on closing
  };
  // The DMA count leaves out its own tag: 30 vertices give an image of 91 quadwords and a count of
  // 93, adding the UNPACK and MSCNT quadwords.
  auto close = [&] {
    const uint32_t image = 1 + verts * kVertexQwords;  // GIF tag + vertices
    qword(md::kVifNop, md::kVifNop, md::kVifNop, md::kVifMscnt);
    dl[packetStart] = kDmaCnt | (image + 2);
    dl[packetStart + 1] = 0;
    dl[packetStart + 2] = md::kVifNop;
    dl[packetStart + 3] = md::kVifNop;
    dl[packetStart + 4] = md::kVifStcycl44;
    dl[packetStart + 5] = md::kVifNop;
    dl[packetStart + 6] = md::kVifNop;
    dl[packetStart + 7] = md::BatchUnpack(image);
    md::StoreGifTag(&dl[packetStart + 8], md::MakeGifTag(verts, true, prim, 3, kLineRegs));
  };
  open();
  for (unsigned int i = 0; i < n; ++i) {
    // Tested before a vertex is added, so 30 samples make one packet and no empty one follows.
    // With 31, the second packet holds samples 29 and 30.
    if (verts == perPacket) {
      close();
      open();
      vertex(i - 1);  // the strip goes on from the last point
    }
    vertex(i);
  }
  close();
  qword(kDmaRet, 0, md::kVifNop, md::kVifNop);
  return w;
}

void LineMesh::FillDisplayList(ScratchPad* scratchPad) {
  if (m_fLineLength <= 0.0f) return;
  // The page must be complete before Flip.
  MakeDisplayListLine(GetWritePage(), scratchPad);
  Flip();
  Mesh::FillDisplayList(scratchPad);
}
