/*
 * Works out, for lure models 0 to 48, what each numbered block of the model's chunk file is: its
 * name, its chunk type, its role for an appended part and the labels used by default for the
 * colours. Everything is built in one pass on first use and only read afterwards. The appended
 * parts' own tables are asked first, and what they do not claim is sorted by its place relative to
 * the body's skeleton and last motion. The public calls check the model number and then hand out
 * entries of, or pointers into, that one static object.
 */
#include "stage/union/classes/lurechunklabel.h"

#include <cstdio>

#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lureappendmotion.h"
#include "system_davi/gamekind.h"

namespace lurechunk {

// The label of the body's skeleton, which also divides the file: labels from 1 up to it are images
// unless a part claims them, and the body's motions start right after it. Model 4 has its skeleton
// at 9 and its first motion at 10.
const uint32_t s_nLureJointInfo_LABEL[kModelNum] = {
    5, 7, 5, 7, 9, 5, 12, 8, 10, 8, 10, 5, 5, 8, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
};

// Kinds: normal stay, normal, falling, landing, to landing, pick up, bottom
// contact, structure contact, action, zurubiki.
const LURE_MOTION_TBL s_LureMotionTbl[kModelNum][kMotionKindNum] = {
    {{6, 1.0f / 3.0f}, {7, 1.5f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}},  // 0
    {{8, 1.0f / 3.0f}, {9, 1.5f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}},  // 1
    {{6, 1.0f / 3.0f}, {7, 1.5f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 3.0f}, {10, 3.0f}},  // 2
    {{8, 1.0f / 3.0f}, {9, 1.5f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {11, 3.0f}, {12, 3.0f}},  // 3
    {{10, 1.0f / 2.0f}, {11, 1.0f / 2.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}},  // 4
    {{6, 1.0f / 3.0f}, {7, 2.0f}, {8, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.5f}, {10, 3.0f / 4.0f}, {11, 1.0f}, {0, 1.0f}},  // 5
    {{13, 1.0f / 3.0f}, {14, 2.0f}, {15, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {16, 1.5f}, {17, 3.0f / 4.0f}, {18, 1.0f}, {0, 1.0f}},  // 6
    {{9, 1.0f / 3.0f}, {10, 2.0f}, {11, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {12, 1.5f}, {13, 3.0f / 4.0f}, {14, 1.0f}, {0, 1.0f}},  // 7
    {{11, 1.0f / 3.0f}, {12, 2.0f}, {13, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {14, 1.5f}, {15, 3.0f / 4.0f}, {16, 1.0f}, {0, 1.0f}},  // 8
    {{9, 1.0f / 3.0f}, {10, 2.0f}, {11, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {12, 1.5f}, {13, 3.0f / 4.0f}, {14, 1.0f}, {0, 1.0f}},  // 9
    {{11, 1.0f / 3.0f}, {12, 2.0f}, {13, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {14, 1.5f}, {15, 3.0f / 4.0f}, {16, 1.0f}, {0, 1.0f}},  // 10
    {{6, 1.0f}, {7, 1.0f}, {8, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f}, {10, 1.0f}, {0, 1.0f}, {0, 1.0f}},  // 11
    {{6, 1.0f / 3.0f}, {7, 3.0f}, {8, 1.0f / 2.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.5f}, {10, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}},  // 12
    {{9, 1.0f / 3.0f}, {10, 3.0f}, {11, 1.0f / 2.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {12, 1.5f}, {13, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}},  // 13
    {{11, 1.0f / 3.0f}, {12, 3.0f}, {13, 1.0f / 2.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {14, 1.5f}, {15, 3.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}},  // 14
    {{6, 1.0f}, {7, 1.0f}, {8, 1.0f / 2.0f}, {9, 1.0f / 6.0f}, {10, 1.0f}, {11, 1.0f}, {0, 1.0f}, {12, 1.0f}, {0, 1.0f}, {13, 1.0f / 2.0f}},  // 15
    {{6, 1.0f}, {7, 1.0f}, {8, 1.0f / 3.0f}, {9, 1.0f / 6.0f}, {10, 1.0f}, {11, 1.0f}, {0, 1.0f}, {12, 1.0f}, {0, 1.0f}, {13, 1.0f / 2.0f}},  // 16
    {{6, 1.0f}, {7, 1.0f}, {8, 1.0f}, {6, 1.0f}, {9, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f}},  // 17
    {{6, 1.0f}, {7, 1.0f}, {8, 3.0f / 4.0f}, {9, 1.0f / 6.0f}, {10, 1.0f / 4.0f}, {0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {11, 1.0f}, {12, 1.0f}},  // 18
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 19
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 20
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 21
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 6.0f}, {8, 1.0f / 6.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 22
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 6.0f}, {8, 1.0f / 6.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 23
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 2.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 24
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 2.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 4.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 25
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 2.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 26
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 2.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 6.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 27
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 2.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 6.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 28
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 3.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 2.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 29
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 3.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 6.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 30
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 3.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 2.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 31
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 3.0f}, {8, 1.0f / 6.0f}, {9, 1.0f / 6.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 32
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 6.0f}, {9, 1.0f / 6.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 33
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 34
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 35
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 36
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 37
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 38
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 39
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 40
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 41
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 42
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {9, 1.0f / 3.0f}, {6, 1.0f}},  // 43
    {{6, 1.0f}, {6, 1.0f}, {7, 3.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 4.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 44
    {{6, 1.0f}, {6, 1.0f}, {7, 3.0f / 4.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 4.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 45
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 2.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 4.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 46
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 3.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 4.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 47
    {{6, 1.0f}, {6, 1.0f}, {7, 1.0f / 3.0f}, {8, 1.0f / 4.0f}, {9, 1.0f / 4.0f}, {6, 1.0f}, {0, 1.0f}, {0, 1.0f}, {10, 1.0f / 3.0f}, {6, 1.0f}},  // 48
};

namespace {

// Valid labels run from 0 to this number less one. The count must reach the last label a part
// uses: model 16 has 36 because the second blade's last motion is label 35. It must not exceed
// kMaxLabelNum, the width of the arrays filled from it.
const unsigned int kLabelNum[kModelNum] = {
    17, 19, 19, 21, 18, 22, 29, 25, 27, 25, 27, 26, 20, 23, 25, 24, 36, 20, 13, 13, 13, 13, 13, 13, 15,
    14, 15, 14, 14, 16, 16, 16, 16, 16, 17, 16, 17, 16, 16, 15, 14, 15, 14, 14, 17, 16, 17, 16, 16,
};

// The code in a model's block names: the hard baits' file codes, the soft
// baits' bait and rig codes.
const char* const kHardCode[19] = {"POP", "LPOP", "PEN", "LPEN", "SWI", "FMIN", "LFMI", "SUSM", "LSUS", "SMIN",
                                   "LSMI", "VIB", "SCRA", "MCRA", "DCRA", "BUZ", "SPIN", "METL", "RUBJ"};
// Soft baits start at model 19 and run through the five baits for one rig before the next rig
// begins. Model 31 is 12 past 19: 12 % 5 = 2 picks "PD" and 12 / 5 = 2 picks "TX", giving "PDTX".
const char* const kBaitCode[5] = {"SW", "GR", "PD", "CR", "TU"};
const char* const kRigCode[6] = {"NS", "JH", "TX", "CA", "SP", "DS"};

// prefix and a three-digit number.
void Number(char* out, const char* prefix, int n) {
  // Cutting the prefix to five characters and the number to three digits keeps the name to eight,
  // well inside the 16 bytes: "POP" and 3 give "POP003".
  std::snprintf(out, 16, "%.5s%03u", prefix, static_cast<unsigned int>(n) % 1000u);
}

// The roles the appended-part tables give the labels of model m.
void PartRoles(unsigned int m, PartLabelRole (&role)[kMaxLabelNum], uint8_t (&shape)[kMaxLabelNum]) {
  // Turns the model back into a lure kind and rig. Hard baits use the even kind of their pair and
  // rig 0; model 31 gives kind 38 + 2 * 2 = 42 and rig 2.
  const auto kind = static_cast<LURE_KIND>(m < 19 ? m * 2 : 38 + (m - 19) % 5 * 2);
  const auto rig = static_cast<RIG_KIND>(m < 19 ? 0 : (m - 19) / 5);
  auto set = [&](uint32_t label, PartLabelRole r, uint8_t s) {
    // Label 0 is the body mesh in a file and an empty entry in the part tables, so it never gets a
    // role. A later call replaces an earlier one, so a skeleton or motion found below wins over a
    // role from the part records.
    if (label != 0 && label < kMaxLabelNum) role[label] = r, shape[label] = s;
  };
  const LureAppendModelCreator::PART_RECORD* records[LureAppendModelCreator::kPartNum];
  LureAppendModelCreator::PART_SHAPE shapes[LureAppendModelCreator::kPartNum];
  LureAppendModelCreator::GetPartRecords(kind, rig, records, shapes);
  for (unsigned int n = 0; n < LureAppendModelCreator::kPartNum; ++n) {
    if (records[n] == nullptr) continue;
    for (unsigned int c = 0; c < 8; ++c) {
      set(records[n]->m_label[c], c % 2 == 0 ? PartLabelRole::kTexture : PartLabelRole::kPalette, 0);
    }
    set(records[n]->m_label[8], PartLabelRole::kMesh, shapes[n]);
  }
  // The parts that move: hooks (where the lure has a hook row), the
  // popper's tail, the buzz bait's propeller, the spinner bait's blades.
  for (unsigned int p = 0; p < LURE_APPEND_KIND_NUM; ++p) {
    const auto part = static_cast<LURE_APPEND_KIND>(p);
    // Without this test the propeller's and blades' fixed labels, 15 to 35, would be marked in
    // every model, since their lookups ignore the lure.
    if (!LureAppendMotion::HasMovingPart(part, kind)) continue;
    set(LureAppendMotion::GetJointInfoLabel(part, kind), PartLabelRole::kJointInfo, 0);
    // Rows name the same motion many times, as hook row 0 does with label 15; marking it again
    // changes nothing.
    for (unsigned int k = 0; k < LHMK_MAX_NUM; ++k) {
      const LURE_APPEND_MOTION_TBL* e = LureAppendMotion::GetMotionEntry(part, kind, static_cast<LURE_APPEND_MOTION_KIND>(k));
      if (e != nullptr) set(e->m_mdata_label, PartLabelRole::kMotion, 0);
    }
  }
}

// Each label entry is given a pointer into names, so the two are kept together in one object that
// is never copied.
struct Tables {
  char names[kModelNum][kMaxLabelNum][16];  // 8 characters used
  CHUNKLABEL labels[kModelNum][kMaxLabelNum];
  uint32_t defaults[kModelNum][kDefaultLabelNum];
  PartLabelRole roles[kModelNum][kMaxLabelNum];
  uint8_t shapes[kModelNum][kMaxLabelNum];

  // The initialisers clear all the arrays first. Default entries that are not assigned below, such
  // as d[0] and d[11], therefore stay 0.
  Tables() : names(), labels(), defaults(), roles(), shapes() {
    for (unsigned int m = 0; m < kModelNum; ++m) {
      // Has to run before the label loop, which reads the roles to decide each block's type.
      PartRoles(m, roles[m], shapes[m]);
      char code[8];
      if (m < 19) {
        std::snprintf(code, sizeof code, "%s", kHardCode[m]);
      } else {
        std::snprintf(code, sizeof code, "%s%s", kBaitCode[(m - 19) % 5], kRigCode[(m - 19) / 5]);
      }
      const unsigned int joint = s_nLureJointInfo_LABEL[m];
      const unsigned int lastMotion = static_cast<unsigned int>(LureLastMotionLabel(m));
      // Two separate counters number the blocks: own for meshes, skeletons and motions together,
      // image for textures and palettes together.
      int own = 0, image = 0;
      uint32_t bodyImages[kMaxLabelNum];
      unsigned int bodyImageNum = 0;
      for (unsigned int i = 0; i < kLabelNum[m]; ++i) {
        CHUNKTYPE kind = CT_MESH;
        bool isImage = false;
        const PartLabelRole role = roles[m][i];
        if (i != 0 && role != PartLabelRole::kNone) {
          // The part tables decide: a part's mesh may sit among the body's
          // images, its skeleton and motions among the stand-in blocks.
          isImage = role == PartLabelRole::kTexture || role == PartLabelRole::kPalette;
          kind = role == PartLabelRole::kJointInfo ? CT_JOINTINFO : role == PartLabelRole::kMotion ? CT_MOTION : CT_MESH;
        } else if (i == 0) {
          kind = CT_MESH;
        } else if (i < joint) {
          isImage = true;
        } else if (i == joint) {
          kind = CT_JOINTINFO;
        } else if (i <= lastMotion) {
          // Everything between the skeleton and the highest label in the motion table counts as a
          // body motion. Model 5 has them at 6 to 11.
          kind = CT_MOTION;
        } else {
          // The appended parts: a mesh, then its texture and palette.
          const unsigned int k = (i - lastMotion - 1) % 3;
          // Labels after the body's motions go in threes. With lastMotion 11, label 12 gives 0, a
          // mesh; 13 and 14 give 1 and 2, its images; and 15 would begin the next three.
          isImage = k != 0;
        }
        char* n = names[m][i];
        // Collected in label order, because the default colours below pick images by their
        // position here. A part's mesh in this range is skipped, which keeps the pairs aligned.
        if (isImage && i < joint) bodyImages[bodyImageNum++] = i;
        if (isImage) {
          // Images alternate texture and palette, numbered by pair.
          const bool pal = role == PartLabelRole::kPalette || (role != PartLabelRole::kTexture && image % 2 != 0);
          // A known role decides between the two prefixes; otherwise an odd count means palette.
          // Counts 0 and 1 become TEX001 and PAL001, 2 and 3 become TEX002 and PAL002.
          Number(n, pal ? "PAL" : "TEX", image / 2 + 1);
          ++image;
          // Palettes get the same chunk type as textures; only the name tells them apart.
          kind = CT_TEX;
        } else {
          // Images do not use up numbers here, so in model 0 the mesh at label 0 is POP001 and the
          // skeleton at label 5 is POP002.
          Number(n, code, ++own);
        }
        labels[m][i] = CHUNKLABEL{n, kind};
      }
      // Model 0's list names its first nine kinds outright: after the
      // skeleton come three motions, "POP003" to "POP005", the last of
      // which no motion-table row plays. The popper's hook row reads that
      // same block as the hook's mesh; a kind only documents a label (the
      // loaders never read it), so the list keeps the model's own word and
      // the stand-in file still holds the hook's mesh there.
      if (m == 0) labels[m][8].m_nType = CT_MOTION;
      // Colour pairs: the natural colour first, the second colour next, the
      // environment maps after them when the model has room, else the
      // colour's own texture.
      // The pairs are the images below the joint that no part's mesh
      // takes.
      uint32_t* d = defaults[m];
      // An odd image left over is dropped by the division.
      const uint32_t pairs = bodyImageNum / 2;
      d[1] = 1, d[2] = 2;                               // natural
      d[5] = 3, d[6] = 4;                               // second colour
      // The pair count guards the reads, as bodyImages holds nothing past bodyImageNum. With eight
      // images at labels 1 to 8, d[3] and d[4] become 5 and 6; with four they fall back to 1 and
      // 2.
      d[3] = pairs >= 3 ? bodyImages[4] : 1, d[4] = pairs >= 3 ? bodyImages[5] : 2;  // natural's environment map
      // Needs a fourth pair, 7 and 8 in the same example. With fewer, the second colour shares
      // whatever d[3] and d[4] hold.
      d[7] = pairs >= 4 ? bodyImages[6] : d[3], d[8] = pairs >= 4 ? bodyImages[7] : d[4];  // second colour's
      // The special variants point at the same four labels as the plain colours.
      d[9] = 1, d[10] = 2, d[13] = 3, d[14] = 4;        // special variants
      d[17] = (m == 15 || m == 16 || m == 18) ? 22 : 6;
    }
  }
};

// Built on the first call, not at program start, so it does not depend on the order in which
// source files initialise. The constructor must not call anything that comes back here, since the
// static would still be under construction.
const Tables& TheTables() {
  static const Tables t;
  return t;
}

}  // namespace

// Takes the highest label in the row, not the one in the last column: model 12 ends in 0 but
// answers 10. It reads only the constant table, so the Tables constructor can call it. A model out
// of range gives 0.
int32_t LureLastMotionLabel(unsigned int model) {
  if (model >= kModelNum) return 0;
  int32_t last = 0;
  for (const LURE_MOTION_TBL& e : s_LureMotionTbl[model]) last = e.m_nLabel > last ? e.m_nLabel : last;
  return last;
}

// The shape is cleared before the range check, so a caller gets 0 even when the label is refused.
// The label is checked against the model's own count, not the array width. A nonzero shape comes
// only from a part's mesh.
PartLabelRole LurePartLabelRole(unsigned int model, unsigned int label, uint8_t* shape) {
  if (shape != nullptr) *shape = 0;
  if (model >= kModelNum || label >= kLabelNum[model]) return PartLabelRole::kNone;
  if (shape != nullptr) *shape = TheTables().shapes[model][label];
  return TheTables().roles[model][label];
}

unsigned int LureChunkLabelNum(unsigned int model) { return model < kModelNum ? kLabelNum[model] : 0; }

// The answer points into the static tables and must not be freed; it is null for a model out of
// range.
const uint32_t* LureChunkDefaultLabel(unsigned int model) {
  return model < kModelNum ? TheTables().defaults[model] : nullptr;
}

// The list carries no end mark, so LureChunkLabelNum gives the number of entries to read; those
// after it are blank.
const CHUNKLABEL* LureChunkLabelList(unsigned int model) {
  return model < kModelNum ? TheTables().labels[model] : nullptr;
}

}  // namespace lurechunk
