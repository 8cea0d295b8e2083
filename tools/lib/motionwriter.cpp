/*
 * Serialises a skeleton or a motion spec into one binary block. Both writers check the spec, size
 * a zero-filled block, then write each field at its computed byte offset, so bytes not written
 * stay zero. Records and arrays refer to each other by offsets from the block's start, which keeps
 * a block valid wherever it is loaded. PackRotation turns each axis and angle into one word on the
 * way into the motion block. A spec that breaks a rule throws, and no partial block is returned.
 */
#include "lib/motionwriter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace {

// Low byte first. A write past the end grows the block with zeros, though WriteMotionData sizes
// its block up front.
void PutMotionU16(Bytes& b, std::size_t off, uint16_t v) {
  if (b.size() < off + 2) b.resize(off + 2, 0);
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

void PutMotionF32(Bytes& b, std::size_t off, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(b, off, bits);
}

// Rounds up to a multiple of a, which must not be zero: 106 with 4 gives 109 / 4 * 4 = 108.
std::size_t RoundUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

}  // namespace

Bytes WriteJointInfo(const std::string& fileName, const std::vector<BoneSpec>& bones) {
  using namespace motionfmt;
  if (bones.empty()) throw std::invalid_argument("a skeleton needs at least one bone");
  const int n = static_cast<int>(bones.size());
  Bytes b(kJointHeader + bones.size() * kBoneRecord, 0);
  PutText(b, 0, "SKELETON", 8);
  PutU32(b, 8, 1);
  PutU32(b, kJointRefCnt, 0xFFFFFFFFu);
  PutText(b, kJointFileName, fileName, 32);
  PutU32(b, kJointNumBone, static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    const BoneSpec& bone = bones[static_cast<std::size_t>(i)];
    // Bone 0 must therefore be a root, and a walk in index order meets every parent before its
    // children.
    if (bone.parent < -1 || bone.parent >= i) throw std::invalid_argument("bone " + bone.name + ": parent not an earlier bone");
    // Unlike a parent, a pair may come later in the list, so left can name right and right name
    // left.
    if (bone.pair < -1 || bone.pair >= n) throw std::invalid_argument("bone " + bone.name + ": pair not a bone");
    const std::size_t at = Bone(static_cast<std::size_t>(i));
    PutText(b, at, bone.name, 32);
    // Zero can mean "no link" because offset 0 is the header. Bone 0 is at 52 and bone 2 at 156.
    PutU32(b, at + kBoneParent, bone.parent < 0 ? 0 : static_cast<uint32_t>(Bone(static_cast<std::size_t>(bone.parent))));
    PutU32(b, at + kBonePair, bone.pair < 0 ? 0 : static_cast<uint32_t>(Bone(static_cast<std::size_t>(bone.pair))));
    for (std::size_t c = 0; c < 3; ++c) PutMotionF32(b, at + kBoneTranslate + 4 * c, bone.translate[c]);
  }
  return b;
}

uint32_t PackRotation(const AxisAngle& r) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kStep = kPi / 511.0;
  double angle = r.angle;
  double ax = r.x, ay = r.y, az = r.z;
  // The margin lets pi held as a float through, which lies slightly above the double.
  if (!std::isfinite(angle) || std::fabs(angle) > kPi + 1e-6) {
    throw std::invalid_argument("a packed rotation turns at most pi either way");
  }
  if (angle < 0) {
    angle = -angle;
    ax = -ax;
    ay = -ay;
    az = -az;
  }
  const double big = std::fmax(std::fabs(ax), std::fmax(std::fabs(ay), std::fabs(az)));
  if (!(big > 0.0) || !std::isfinite(big)) {
    if (angle == 0.0) return 0;
    throw std::invalid_argument("a rotation needs an axis");
  }
  const double steps = angle / kStep;
  long m = static_cast<long>(std::floor(steps));
  // An angle of 1.0 is 162.66 steps: m is 162 and the rest rounds to 2 thirds. A rest that rounds
  // to 3 thirds carries into m.
  long adjustment = std::lround((steps - static_cast<double>(m)) * 3.0);
  if (adjustment == 3) {
    ++m;
    adjustment = 0;
  }
  // 511 is the largest signed 10-bit value, so no thirds are added on top.
  if (m >= 511) {
    m = 511;
    adjustment = 0;
  }
  if (m == 0) {
    // The angle rides on the axis components: none left below one step.
    if (adjustment < 2) return 0;
    m = 1;
    adjustment = 0;
  }
  // Dividing by the largest component makes the axis length irrelevant and gives that component
  // magnitude m. Negatives are kept as 10-bit two's complement: -162 becomes 862.
  auto component = [&](double v) {
    const long c = std::lround(v / big * static_cast<double>(m));
    return static_cast<uint32_t>(c) & 0x3FFu;
  };
  return component(az) | (component(ay) << 10) | (component(ax) << 20) | (static_cast<uint32_t>(adjustment) << 30);
}

Bytes WriteMotionData(const MotionSpec& spec) {
  using namespace motionfmt;
  const std::size_t keys = spec.keys.size();
  if (keys == 0 || spec.rotations.size() != keys) throw std::invalid_argument(spec.label + ": one rotation row per key");
  const std::size_t bones = spec.rotations[0].size();
  for (const auto& row : spec.rotations) {
    if (row.size() != bones) throw std::invalid_argument(spec.label + ": every key has the same bones");
  }
  const std::size_t traBones = spec.traBones.size();
  if (traBones != 0 && spec.translations.size() != keys) throw std::invalid_argument(spec.label + ": one translation row per key");
  for (const auto& row : spec.translations) {
    if (row.size() != traBones) throw std::invalid_argument(spec.label + ": a translation per animated bone");
  }
  // One key, seven bones and one animated bone give offsets 68, 96, 98 and 100; the data ends at
  // 106 and is padded to 108.
  const std::size_t rotAt = kMotionHeader;
  const std::size_t keyAt = rotAt + keys * bones * 4;
  const std::size_t traBoneAt = keyAt + keys * 2;
  const std::size_t traAt = traBoneAt + traBones * 2;
  const std::size_t size = RoundUp(traAt + keys * traBones * 6, 4);
  Bytes b(size, 0);
  PutText(b, 0, "MOTN", 4);
  PutU32(b, kMotionSize, static_cast<uint32_t>(size));
  PutU32(b, kMotionRefCnt, 0xFFFFFFFFu);
  PutText(b, kMotionLabel, spec.label, 16);
  PutU32(b, kBoneNum, static_cast<uint32_t>(bones));
  PutU32(b, kFrameNum, spec.frameNum);
  PutU32(b, kKeyNum, static_cast<uint32_t>(keys));
  PutMotionF32(b, kTraRate, spec.traRate);
  PutU32(b, kTraBoneNum, static_cast<uint32_t>(traBones));
  PutU32(b, kKeyPtr, static_cast<uint32_t>(keyAt));
  PutU32(b, kTraBonePtr, static_cast<uint32_t>(traBoneAt));
  PutU32(b, kRotPtr, static_cast<uint32_t>(rotAt));
  PutU32(b, kTraPtr, static_cast<uint32_t>(traAt));
  for (std::size_t k = 0; k < keys; ++k) {
    PutMotionU16(b, keyAt + 2 * k, spec.keys[k]);
    for (std::size_t i = 0; i < bones; ++i) PutU32(b, rotAt + 4 * (k * bones + i), PackRotation(spec.rotations[k][i]));
    for (std::size_t j = 0; j < traBones; ++j) {
      for (std::size_t c = 0; c < 3; ++c) {
        const double v = std::round(static_cast<double>(spec.translations[k][j][c]) * spec.traRate);
        // Written as a negated range so that NaN fails too, and tested before the cast, which is
        // undefined for values out of range.
        if (!(v >= -32768.0 && v <= 32767.0)) throw std::invalid_argument(spec.label + ": a translation does not fit 16 bits");
        PutMotionU16(b, traAt + 6 * (k * traBones + j) + 2 * c, static_cast<uint16_t>(static_cast<int16_t>(v)));
      }
    }
  }
  for (std::size_t j = 0; j < traBones; ++j) PutMotionU16(b, traBoneAt + 2 * j, spec.traBones[j]);
  return b;
}

}  // namespace tools
