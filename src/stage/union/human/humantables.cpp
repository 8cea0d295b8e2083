// The angler's static tables: motion rows by name (resolved once against the
// chunk table into label indices), their rates, the reeling poses, the part
// rows of every model, the faces and the voices.
#include <string>

#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/humantables.h"

namespace {

// Per row: the man's body label and hand stem, the woman's body label and
// hand (and plait) stem.
struct MotionNames {
  const char* manBody;
  // A stem, not a full label: the table builder puts "L_" or "R_" before it, so row 19's "CAS001"
  // is looked up as "L_CAS001" and "R_CAS001". Rows may share a stem; the reeling rows 26 to 30
  // all use the hands of "ROL001".
  const char* manHand;
  const char* womanBody;
  // Gets the same side prefixes, and "T_" as well for the plait. Row 2 thus gives "L_BOA01W",
  // "R_BOA01W" and "T_BOA01W", while its body label is spelled "BOA_001W".
  const char* womanHand;
};

// The position in this list is the motion row number used by the settings, the pose tables and the
// faces, so an entry put in or taken out in the middle shifts the meaning of them all. A list that
// is too short still compiles and leaves null names, which cannot be turned into the strings the
// lookup needs. A name may stand in several rows, each with its own rate.
const MotionNames kMotionNames[kHumanMotionRows] = {
    {"MOT_WALK", "WALK", "MOT_WALK", "WALK"},   {"MOT_RUN", "RUN", "MOT_WALK", "WALK"},
    {"BOA_001", "BOA001", "BOA_001W", "BOA01W"}, {"BOA_002", "BOA001", "BOA_002W", "BOA01W"},
    {"BOA_003", "BOA001", "BOA_003W", "BOA01W"}, {"BOA_004", "BOA001", "BOA_004W", "BOA01W"},
    {"BOA_005", "BOA005", "BOA_005W", "BOA05W"}, {"BOA_006", "BOA006", "BOA_006W", "BOA06W"},
    {"BOA_007", "BOA007", "BOA_007W", "BOA07W"}, {"ELE001", "ELE001", "ELE001", "ELE001"},
    {"ELE002", "ELE001", "ELE002", "ELE001"},   {"ELE003", "ELE001", "ELE003", "ELE001"},
    {"ELE004", "ELE001", "ELE004", "ELE001"},   {"STR001", "STR001", "STR001", "STR001"},
    {"STR002", "STR002", "STR002", "STR002"},   {"STA001", "STA001", "STA001", "STA001"},
    {"STA002", "STA002", "STA002", "STA002"},   {"STA003", "STA003", "STA003", "STA003"},
    {"STA004", "STA004", "STA004", "STA004"},   {"CAS001", "CAS001", "CAS001", "CAS001"},
    {"CAS002", "CAS002", "CAS002", "CAS002"},   {"CAS003", "CAS003", "CAS003", "CAS003"},
    {"CAS004", "CAS004", "CAS004", "CAS004"},   {"CAS005", "CAS005", "CAS005", "CAS005"},
    {"CAS006", "CAS006", "CAS006", "CAS006"},   {"CAS012", "CAS012", "CAS012", "CAS012"},
    {"ROL001", "ROL001", "ROL001", "ROL001"},   {"ROL006A", "ROL001", "ROL006A", "ROL001"},
    {"ROL007A", "ROL001", "ROL007A", "ROL001"}, {"ROL012A", "ROL001", "ROL012A", "ROL001"},
    {"ROL013A", "ROL001", "ROL013A", "ROL001"}, {"CAT004", "CAT004", "CAT004", "CAT004"},
    {"CAT005", "CAT004", "CAT005", "CAT004"},   {"CAT006", "CAT004", "CAT006", "CAT004"},
    {"CAT007", "CAT004", "CAT004", "CAT004"},   {"CAT005", "CAT004", "CAT005", "CAT004"},
    {"CAT006", "CAT004", "CAT006", "CAT004"},   {"FIG001", "FIG001", "FIG001", "FIG001"},
    {"FIG006", "FIG001", "FIG006", "FIG001"},   {"FIG007", "FIG001", "FIG007", "FIG001"},
    {"FIG014", "FIG001", "FIG014", "FIG001"},   {"FIG015", "FIG001", "FIG015", "FIG001"},
    {"DOW001", "DOW001", "DOW001", "DOW001"},   {"DOW002", "DOW001", "DOW002", "DOW001"},
    {"DOW008", "DOW001", "DOW008", "DOW001"},   {"DOW009", "DOW001", "DOW009", "DOW001"},
    {"DOW014", "DOW001", "DOW014", "DOW001"},   {"DOW015", "DOW001", "DOW015", "DOW001"},
    {"TOU001", "TOU001", "TOU001", "TOU001"},   {"TOU002", "TOU002", "TOU002", "TOU002"},
    {"W_DEMO", "W_DEMO", "W_DEMO", "W_DEMO"},   {"L_DEMO", "L_DEMO", "L_DEMO", "L_DEMO"},
    {"MIS001", "MIS001", "MIS001W", "MIS001"},  {"MIS002", "MIS002", "MIS002W", "MIS002"},
    {"UP001", "UP001", "UP001W", "UP001W"},     {"UP002", "UP002", "UP002W", "UP002W"},
    {"LND01", "LND01", "LND01W", "LND01W"},     {"LND02", "LND02", "LND02W", "LND02W"},
    {"RMI001", "RMI01", "RMI01W", "RMI01W"},    {"RMI002", "RMI02", "RMI02W", "RMI02W"},
    {"RAN001", "RAN001", "RAN01W", "RAN01W"},   {"RAN002", "RAN002", "RAN02W", "RAN02W"},
    {"RAN003", "RAN003", "RAN03W", "RAN03W"},   {"RAN004", "RAN004", "RAN05W", "RAN05W"},
    {"RAN003", "RAN003", "RAN04W", "RAN04W"},   {"LIV001", "LIV001", "LIV001", "LIV001"},
    {"LIV002", "LIV002", "LIV002", "LIV002"},   {"LIV003", "LIV003", "LIV003", "LIV003"},
    {"LIV004", "LIV004", "LIV004", "LIV004"},   {"NOR001", "NOR001", "BOY001", "BOY001"},
    {"NOR002", "NOR002", "BOY001", "BOY001"},   {"GRA001", "GRA001", "BOY001", "BOY001"},
    {"GRA002", "GRA002", "BOY001", "BOY001"},   {"RUS001", "RUS001", "BOY001", "BOY001"},
    {"RUS002", "RUS002", "BOY001", "BOY001"},   {"GRA001", "GRA001", "BOY001", "BOY001"},
    {"GRA002", "GRA002", "BOY001", "BOY001"},   {"NOR001", "NOR001", "BOY001", "BOY001"},
    {"NOR001", "NOR001", "BOY002", "BOY002"},   {"NOR001", "NOR001", "WHI001", "WHI001"},
    {"NOR001", "NOR001", "WHI002", "WHI002"},   {"RANDWN", "RANDWN", "RANDWN", "RANDWN"},
    {"RANAMA", "RANAMA", "RANAMA", "RANAMA"},   {"RANSEM", "RANSEM", "RANSEM", "RANSEM"},
    {"RANPRO", "RANPRO", "RANPRO", "RANPRO"},   {"DEMO_A", "DEMO_A", "DEMO_A", "DEMO_A"},
    {"DEMOPM", "DEMOPM", "DEMOPM", "DEMOPM"},   {"DEMO2", "DEMO2", "DEMO2", "DEMO2"},
    {"DEMO4", "DEMO4", "DEMO4", "DEMO4"},       {"DEMO5", "DEMO5", "DEMO5", "DEMO5"},
    {"DEMO6", "DEMO6", "DEMO6", "DEMO6"},       {"DEMO7", "DEMO7", "DEMO7", "DEMO7"},
    {"DEMO0", "DEMO0", "DEMO0", "DEMO0"},
};

// Linear search by exact name through the labels of one chunk row. The index returned has meaning
// only within that chunk, so it must be used with the same chunk row it was looked up in. The
// chunk row itself is not range-checked.
uint16_t FindLabel(int chunkRow, const std::string& name) {
  const HumanChunkLabel& r = s_aHumanChunkLabelTbl[chunkRow];
  for (int i = 0; i < r.m_nNumChunkData; ++i) {
    // The first of several equal names wins. The cast keeps the index whole as long as a chunk has
    // no more than 0xFFFF labels.
    if (name == r.m_pChunkLabel[i].m_lpszLabelName) return static_cast<uint16_t>(i);
  }
  // A misspelt or absent name gives no message here; it shows only as this value in the finished
  // table.
  return 0xFFFF;
}

// Holds the resolved label indices for both sexes, with the columns in channel order: body, left
// hand, right hand, tail. The constructor does all the name lookups, so later reads are plain
// array accesses.
struct MotionTables {
  // One row more than there are motions, to make room for the end row at index 93.
  uint16_t man[kHumanMotionRows + 1][4];
  uint16_t woman[kHumanMotionRows + 1][4];
  MotionTables() {
    for (int row = 0; row < kHumanMotionRows; ++row) {
      const MotionNames& n = kMotionNames[row];
      // Man and woman have separate motion chunks, and the chunk also changes with the row: row 80
      // resolves in chunk rows 8 and 9, row 81 in 10 and 11.
      const int manRow = HumanMotionChunkRow(row, false), womanRow = HumanMotionChunkRow(row, true);
      man[row][0] = FindLabel(manRow, n.manBody);
      man[row][1] = FindLabel(manRow, std::string("L_") + n.manHand);
      man[row][2] = FindLabel(manRow, std::string("R_") + n.manHand);
      // Zero is an ordinary label index, not the 0xFFFF mark, so a test for 0xFFFF alone does not
      // tell that this column is unused for the man.
      man[row][3] = 0;  // the man has no plait
      woman[row][0] = FindLabel(womanRow, n.womanBody);
      woman[row][1] = FindLabel(womanRow, std::string("L_") + n.womanHand);
      woman[row][2] = FindLabel(womanRow, std::string("R_") + n.womanHand);
      woman[row][3] = FindLabel(womanRow, std::string("T_") + n.womanHand);
    }
    // Fills the row after the last motion in both tables with the value that also marks a label
    // not found.
    for (int c = 0; c < 4; ++c) man[kHumanMotionRows][c] = woman[kHumanMotionRows][c] = 0xFFFF;
  }
};

// The tables are built on the first call and live until the program ends, so pointers into them
// stay valid. That first call comes from the two table pointers below, during static
// initialization; the chunk label table must already hold its data by then.
const MotionTables& Tables() {
  static const MotionTables t;
  return t;
}

// One face for both sexes. The labels differ by sex, but the play code and the setting row are
// shared. The setting is a motion row number: "F_TOU01" has 48, the row of "TOU001", and so takes
// that row's rate of 0.25.
struct FaceRow {
  const char* man;
  const char* woman;
  O3D_CODE code;
  int setting;
};
// Indexed by face number. Faces made for one sex only, 10 to 14 and 23, give "F_BASE" to the
// other, so any face number resolves to a name for either sex. Face 0 is the only one with the
// stop code; the others play once or repeat.
const FaceRow kFaces[kHumanFaces] = {
    {"F_BASE", "F_BASE", O3D_STOP_MOTION, 13},       {"F_DEMO_A", "F_DEMO_A", O3D_PLAY_MOTION, 85},
    {"F_WINK", "F_WINK", O3D_PLAY_MOTION, 13},       {"F_001", "F_001", O3D_PLAY_MOTION, 13},
    {"F_TOU01", "F_TOU01", O3D_PLAY_MOTION, 48},     {"F_TOU02", "F_TOU02", O3D_PLAY_MOTION, 49},
    {"F_AMA", "F_AMA", O3D_PLAY_MOTION, 82},         {"F_SEMI", "F_SEMI", O3D_PLAY_MOTION, 83},
    {"F_PRO", "F_PRO", O3D_PLAY_MOTION, 84},         {"F_RNKDWN", "F_RNKDWN", O3D_PLAY_MOTION, 81},
    {"F_NORMAL", "F_BASE", O3D_PLAY_MOTION, 70},     {"F_MUSCLE", "F_BASE", O3D_PLAY_MOTION, 72},
    {"F_RUSSIA", "F_BASE", O3D_PLAY_MOTION, 74},     {"F_BASE", "F_WHI", O3D_PLAY_MOTION, 78},
    {"F_BASE", "F_BOY", O3D_PLAY_MOTION, 80},        {"F_MIS001", "F_MIS001", O3D_PLAY_MOTION, 52},
    {"F_MIS002", "F_MIS002", O3D_PLAY_MOTION, 53},   {"F_UP001", "F_UP001", O3D_REPEAT_MOTION, 54},
    {"F_UP002", "F_UP002", O3D_REPEAT_MOTION, 55},   {"F_RAN001", "F_RAN001", O3D_PLAY_MOTION, 60},
    {"F_RAN002", "F_RAN002", O3D_PLAY_MOTION, 61},   {"F_RAN003", "F_RAN003", O3D_PLAY_MOTION, 62},
    {"F_RAN004", "F_RAN004", O3D_PLAY_MOTION, 63},   {"F_BASE", "F_RAN005", O3D_PLAY_MOTION, 64},
    {"F_RMIS01", "F_RMIS01", O3D_PLAY_MOTION, 58},   {"F_RMIS02", "F_RMIS02", O3D_PLAY_MOTION, 59},
    {"F_LAND01", "F_LAND01", O3D_REPEAT_MOTION, 56}, {"F_LAND02", "F_LAND02", O3D_REPEAT_MOTION, 56},
    {"F_LAND03", "F_LAND03", O3D_REPEAT_MOTION, 56}, {"F_LAND04", "F_LAND04", O3D_REPEAT_MOTION, 57},
    {"F_LIVD01", "F_LIVD01", O3D_PLAY_MOTION, 65},   {"F_LIVD02", "F_LIVD02", O3D_PLAY_MOTION, 66},
    {"F_LIVD03", "F_LIVD03", O3D_PLAY_MOTION, 67},   {"F_LIVD04", "F_LIVD04", O3D_PLAY_MOTION, 68},
    {"F_W_DEMO", "F_W_DEMO", O3D_REPEAT_MOTION, 50}, {"F_L_DEMO", "F_L_DEMO", O3D_REPEAT_MOTION, 51},
    {"F_WINK2", "F_WINK2", O3D_PLAY_MOTION, 13},
};

// Body chunk labels: rows 0, 3 and 40 (models 0 and 3), 1, 39 and 41
// (model 1), 2 and 42 (model 2), 4 and 43 (model 4), 5 and 44 (model 5)
// share their layouts. Joint chunk labels (rows 12, 13): "JIF" 0, "BASE"
// 1, "FACE_BDB" 2, "RHND_BDB" 37, "R_BASE" 38, "LHND_BDB" 39, "L_BASE" 40,
// "TAIL_BDB" 41, "T_BASE" 42; "F_BASE" 6 for the man, 3 for the woman.
constexpr unsigned int kEnd = kObj3dEndAlpha;
// Stands in the third column of the rows that name a joint pair in columns seven and eight. Rows
// with 0 there have 0, 0 as their pair.
constexpr unsigned int kSkin = 0x800;  // the vertex-weight format of our skinned parts

// Sets all ten fields, since the reader of a part list gets no count and has to stop at this row.
#define END_ROW {kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, -1, -1}
// Row order matters: rows 0 to 3 are body, left hand, right hand and hair or plait, as in the
// motion table columns, and row 4 is the face, matching kFaceChannel. This is why model 1 keeps
// its unbuilt row 3: without it the face would move to place 3. The joint pairs show the order,
// for example 39, 40 for the left hand and 37, 38 for the right.
const Obj3dData g_aPlayer1Data[] = {
    {128, 0x2120, kSkin, 6, 0, 1, 0, 1, 0, 6},    {128, 0x3120, kSkin, 13, 0, 1, 39, 40, 23, 6},
    {128, 0x3120, kSkin, 12, 0, 1, 37, 38, 31, 6}, {128, 0x1128, 0, 8, 2, 3, 0, 0, 33, 6},
    {128, 0x3120, kSkin, 7, 2, 3, 2, 6, 33, 6},    {128, 0x1128, 0, 9, 2, 3, 0, 0, 33, 6},
    END_ROW};
// Model 1 has no hair: its part 3 row is never built.
const Obj3dData g_aPlayer3Data[] = {
    {128, 0x2120, kSkin, 6, 0, 1, 0, 1, 0, 6},   {128, 0x3120, kSkin, 9, 0, 1, 39, 40, 23, 6},
    {128, 0x3120, kSkin, 8, 0, 1, 37, 38, 31, 6}, {128, 0x1128, 0, 10, 2, 3, 0, 0, 33, 6},
    {128, 0x3120, kSkin, 7, 2, 3, 2, 6, 33, 6},   END_ROW};
// Ends after the face, so this model has five parts where the first list has six.
const Obj3dData g_aPlayer5Data[] = {
    {128, 0x2120, kSkin, 6, 0, 1, 0, 1, 0, 6},    {128, 0x3120, kSkin, 12, 0, 1, 39, 40, 23, 6},
    {128, 0x3120, kSkin, 11, 0, 1, 37, 38, 31, 6}, {128, 0x1128, 0, 8, 2, 3, 0, 0, 33, 6},
    {128, 0x3120, kSkin, 7, 2, 3, 2, 6, 33, 6},    END_ROW};
// The only list with a skinned row 3: the plait takes the "TAIL_BDB" and "T_BASE" joints, 41 and
// 42. The face row has 3 as its base joint, not 6, because "F_BASE" sits elsewhere in the woman's
// joint chunk.
const Obj3dData g_aPlayer2Data[] = {
    {128, 0x2120, kSkin, 4, 0, 1, 0, 1, 0, 7},     {128, 0x3120, kSkin, 11, 0, 1, 39, 40, 23, 7},
    {128, 0x3120, kSkin, 10, 0, 1, 37, 38, 31, 7}, {128, 0x3128, kSkin, 6, 2, 3, 41, 42, 33, 7},
    {128, 0x3120, kSkin, 5, 2, 3, 2, 3, 33, 7},    {128, 0x1120, 0, 7, 2, 3, 0, 0, 33, 0},
    END_ROW};
// Row 3 is rigid here, without the tail joints, though this is a woman's list too; its face row
// likewise uses the woman's "F_BASE", 3.
const Obj3dData g_aPlayer6Data[] = {
    {128, 0x2120, kSkin, 6, 0, 1, 0, 1, 0, 7},     {128, 0x3120, kSkin, 13, 0, 1, 39, 40, 23, 7},
    {128, 0x3120, kSkin, 12, 0, 1, 37, 38, 31, 7}, {128, 0x1128, 0, 8, 2, 3, 0, 0, 33, 7},
    {128, 0x3120, kSkin, 7, 2, 3, 2, 3, 33, 7},    {128, 0x1128, 0, 9, 2, 3, 0, 0, 33, 7},
    END_ROW};

// Accessories: row 0 the sunglasses (environment-mapped, "ENVTEX" 4 and
// "ENVPAL" 5 in the joint fields), row 1 the cap; model 4's are its hair.
const Obj3dData g_aPartsData[] = {{128, 0x1128, 0x20000, 11, 2, 3, 4, 5, 33, 6},
                                  {128, 0x1128, 0, 10, 2, 3, 0, 0, 33, 6}, END_ROW};
// Sunglasses only. Their fourth-column number, 10, also stands in this model's unbuilt row 3.
const Obj3dData g_aPartsData3[] = {{128, 0x1128, 0x20000, 10, 2, 3, 4, 5, 33, 6}, END_ROW};
const Obj3dData g_aPartsData5[] = {{128, 0x1128, 0x20000, 10, 2, 3, 4, 5, 33, 6},
                                   {128, 0x1128, 0, 9, 2, 3, 0, 0, 33, 6}, END_ROW};
// No row here has the 0x20000 mark, so the joint fields stay 0 and no environment texture is
// named.
const Obj3dData g_aPartsData2[] = {{128, 0x1128, 0, 8, 2, 3, 0, 0, 33, 7}, {128, 0x1128, 0, 9, 2, 3, 0, 0, 33, 7},
                                   END_ROW};
const Obj3dData g_aPartsData6[] = {{128, 0x1128, 0x20000, 11, 2, 3, 4, 5, 33, 7},
                                   {128, 0x1128, 0, 10, 2, 3, 0, 0, 33, 7}, END_ROW};
#undef END_ROW

}  // namespace

// Picks the chunk that holds a motion row; the woman's chunk is the man's plus one. Rows 0 to 68
// give 6 or 7, rows 69 to 80 give 8 or 9, and rows from 81 up give 10 or 11. The higher limit has
// to be tested first, or rows past 80 would be caught by the test for 69. The row is not
// range-checked.
int HumanMotionChunkRow(int row, bool woman) {
  if (row >= 81) return woman ? 11 : 10;
  if (row >= 69) return woman ? 9 : 8;
  return woman ? 7 : 6;
}

// Points at row 0, so g_aManMotionTbl[19][1] is the index of "L_CAS001". It is set at run time
// during static initialization, so static initializers in other source files must not count on it.
const uint16_t (*g_aManMotionTbl)[4] = Tables().man;
const uint16_t (*g_aWomanMotionTbl)[4] = Tables().woman;

// Rate and blend speed in motion row order, shared by man and woman. The rows used by the pose
// tables below, 27 to 30, 38 to 41 and 44 to 47, all have {1, 0.2}, so the four poses of a blend
// run at one rate. Row 3 is the only one with a rate of 0.
const HumanMotionSetting g_aMotionSettingTbl[kHumanMotionRows] = {
    {1, 0.2f},         {1, 0.2f},         {0.25f, 1},        {0, 0.2f},         {0.25f, 1},
    {0.25f, 1},        {1.0f / 3, 1},     {0.5f, 1},         {1.0f / 3, 1},     {1.0f / 6, 0.2f},
    {1.0f / 6, 0.2f},  {1.0f / 6, 0.2f},  {1.0f / 6, 0.2f},  {1.0f / 6, 1},     {0.5f, 0.2f},
    {1.0f / 3, 0.2f},  {1.0f / 3, 0.2f},  {1.0f / 3, 0.2f},  {1.0f / 3, 0.2f},  {0.5f, 1},
    {0.5f, 1},         {0.5f, 1},         {0.75f, 1},        {0.5f, 1},         {0.5f, 1},
    {0.5f, 1},         {1.0f / 6, 0.2f},  {1, 0.2f},         {1, 0.2f},         {1, 0.2f},
    {1, 0.2f},         {2.5f, 1},         {2.5f, 1},         {2.5f, 1},         {1.5f, 1},
    {1.5f, 1},         {1.5f, 1},         {1.0f / 6, 0.2f},  {1, 0.2f},         {1, 0.2f},
    {1, 0.2f},         {1, 0.2f},         {0.5f, 1},         {0.5f, 1},         {1, 0.2f},
    {1, 0.2f},         {1, 0.2f},         {1, 0.2f},         {0.25f, 0.2f},     {0.25f, 0.2f},
    {0.5f, 1},         {0.5f, 1},         {0.5f, 1},         {0.5f, 1},         {1.0f / 3, 1},
    {1.0f / 3, 1},     {1.0f / 6, 1},     {1.0f / 6, 1},     {1.0f / 3, 1},     {1.0f / 3, 1},
    {1.0f / 3, 1},     {1.0f / 3, 1},     {0.5f, 1},         {0.25f, 1},        {0.5f, 1},
    {1.0f / 3, 1},     {1.0f / 3, 1},     {1.0f / 3, 1},     {1.0f / 3, 1},     {1.0f / 3, 1},
    {1, 1},            {1.0f / 3, 1},     {1, 1},            {1.0f / 3, 1},     {1, 1},
    {1.0f / 3, 1},     {1, 1},            {1.0f / 3, 1},     {1, 1},            {1.0f / 3, 1},
    {1, 1},            {0.25f, 1},        {0.25f, 1},        {0.25f, 1},        {0.25f, 1},
    {1, 1},            {0.75f, 1},        {1, 1},            {1, 1},            {1, 1},
    {1, 1},            {1, 1},            {1.0f / 6, 1},
};

// Motion rows of the four blended poses. The order is not ascending and is the same in all three
// tables: fighting is reeling plus 11 and crouched fighting is reeling plus 17, as in 28, 39 and
// 45. A change of order in one table has to be made in the others as well.
const uint16_t g_ReelingMotionTbl[4] = {28, 29, 27, 30};
const uint16_t g_FightingMotionTbl[4] = {39, 40, 38, 41};
const uint16_t g_CrouchFightingMotionTbl[4] = {45, 46, 44, 47};

// Indexed by model number, which the digits in the list names do not follow: model 1 takes
// g_aPlayer3Data and model 4 takes g_aPlayer2Data. Models 0 and 3 share one list, so an edit to it
// changes both.
const Obj3dData* const g_apPlayerDataPtrTbl[kHumanModels] = {g_aPlayer1Data, g_aPlayer3Data, g_aPlayer5Data,
                                                             g_aPlayer1Data, g_aPlayer2Data, g_aPlayer6Data};
// Must keep the same model order as the part table above, since both lists of a model draw on the
// same body chunk.
const Obj3dData* const g_apPartsPtrTbl[kHumanModels] = {g_aPartsData, g_aPartsData3, g_aPartsData5,
                                                        g_aPartsData,  g_aPartsData2, g_aPartsData6};

// Rows follow HumanVoiceKind and columns the model number, so a rank-down with model 4 gives
// 0x4072. Models 0 and 3 have the same voices throughout. The first two rows differ only for model
// 5, which is why the busy test has a row of its own.
const int g_aHumanVoiceTbl[HV_KINDS][kHumanModels] = {
    {0xD000, 0x4074, 0x407C, 0xD000, 0x406A, 0xD00A}, {0xD000, 0x4074, 0x407C, 0xD000, 0x406A, 0x4086},
    {0x4067, 0x407A, 0x4083, 0x4067, 0x4072, 0x4097}, {0xD006, 0x407B, 0x4084, 0xD006, 0x4073, 0x4098},
    {0xD004, 0x4078, 0x4081, 0xD004, 0xD008, 0xD00E}, {0xD005, 0x4079, 0x4082, 0xD005, 0x4071, 0xD00F},
    {0xD003, 0x4077, 0x4080, 0xD003, 0x406E, 0xD00D},
};

// Searches by name on every call, unlike the motion labels, which are resolved once. A number out
// of range and a name not in the chunk both give 0xFFFF, so the caller has one value to test.
unsigned int HumanFaceLabel(int n, bool woman) {
  if (n < 0 || n >= kHumanFaces) return 0xFFFF;
  return FindLabel(woman ? 13 : 12, woman ? kFaces[n].woman : kFaces[n].man);
}
// Out of range, the code and the setting row fall back to those of face 0, stop and row 13, while
// the label lookup gives 0xFFFF. The label is therefore the one to check for a bad face number.
O3D_CODE HumanFaceCode(int n) { return (n >= 0 && n < kHumanFaces) ? kFaces[n].code : O3D_STOP_MOTION; }
int HumanFaceSettingRow(int n) { return (n >= 0 && n < kHumanFaces) ? kFaces[n].setting : 13; }
