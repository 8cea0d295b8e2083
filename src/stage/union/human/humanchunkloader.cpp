/*
 * Loads the angler's chunk files by row number: a constant table gives the file name, label count
 * and label list of a row, and one loader instance holds one ChunkLoad2 slot per row. A caller
 * runs Create, asks for a row with LoadChunkData, then calls CheckLoadChunkData until it answers
 * true, and takes the load with GetChunkLoadPtr. Loads held outside the slots can use the same
 * table through the overloads that take a ChunkLoad2. The instance counts as alive only while the
 * heap epoch recorded at its creation is current, so callers fetch it through GetHumanChunkLoader
 * and must not keep the pointer across a heap change.
 */
#include "stage/union/human/humanchunkloader.h"

#include <cstdio>

namespace {

// Label lists, one per row; a label's position is its index in the
// angler's tables.
// rows 0, 3
const CHUNKLABEL kRow0[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"HAIR01", CT_MESH}, {"HAIR02", CT_MESH},
    {"CAP", CT_MESH}, {"SUNGLASS", CT_MESH}, {"RHANDH", CT_MESH}, {"LHANDH", CT_MESH},
};
// row 1
const CHUNKLABEL kRow1[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"RHANDH", CT_MESH}, {"LHANDH", CT_MESH},
    {"SUNGLASS", CT_MESH},
};
// row 2
const CHUNKLABEL kRow2[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"HAIR01", CT_MESH}, {"CAP", CT_MESH},
    {"SUNGLASS", CT_MESH}, {"RHANDH", CT_MESH}, {"LHANDH", CT_MESH},
};
// row 4
const CHUNKLABEL kRow4[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"BODY", CT_MESH},
    {"FACE", CT_MESH}, {"TAIL", CT_MESH}, {"CAP", CT_MESH}, {"HAIR1", CT_MESH}, {"HAIR2", CT_MESH},
    {"RHANDH", CT_MESH}, {"LHANDH", CT_MESH},
};
// row 5
const CHUNKLABEL kRow5[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"HAIR1", CT_MESH}, {"HAIR2", CT_MESH},
    {"CAP", CT_MESH}, {"SUNGLASS", CT_MESH}, {"RHANDH", CT_MESH}, {"LHANDH", CT_MESH},
};
// row 6
const CHUNKLABEL kRow6[] = {
    {"MOT_WALK", CT_MOTION}, {"MOT_RUN", CT_MOTION}, {"BOA_001", CT_MOTION}, {"BOA_002", CT_MOTION},
    {"BOA_003", CT_MOTION}, {"BOA_004", CT_MOTION}, {"BOA_005", CT_MOTION}, {"BOA_006", CT_MOTION},
    {"BOA_007", CT_MOTION}, {"ELE001", CT_MOTION}, {"ELE002", CT_MOTION}, {"ELE003", CT_MOTION},
    {"ELE004", CT_MOTION}, {"STR001", CT_MOTION}, {"STR002", CT_MOTION}, {"STA001", CT_MOTION},
    {"STA002", CT_MOTION}, {"STA003", CT_MOTION}, {"STA004", CT_MOTION}, {"CAS001", CT_MOTION},
    {"CAS002", CT_MOTION}, {"CAS003", CT_MOTION}, {"CAS004", CT_MOTION}, {"CAS005", CT_MOTION},
    {"CAS006", CT_MOTION}, {"CAS012", CT_MOTION}, {"CAT004", CT_MOTION}, {"CAT005", CT_MOTION},
    {"CAT006", CT_MOTION}, {"CAT007", CT_MOTION}, {"FIG001", CT_MOTION}, {"FIG006", CT_MOTION},
    {"FIG007", CT_MOTION}, {"FIG014", CT_MOTION}, {"FIG015", CT_MOTION}, {"ROL001", CT_MOTION},
    {"ROL006A", CT_MOTION}, {"ROL007A", CT_MOTION}, {"ROL012A", CT_MOTION}, {"ROL013A", CT_MOTION},
    {"DOW001", CT_MOTION}, {"DOW002", CT_MOTION}, {"DOW008", CT_MOTION}, {"DOW009", CT_MOTION},
    {"DOW014", CT_MOTION}, {"DOW015", CT_MOTION}, {"MIS001", CT_MOTION}, {"MIS002", CT_MOTION},
    {"RAN001", CT_MOTION}, {"RAN002", CT_MOTION}, {"RAN003", CT_MOTION}, {"RAN004", CT_MOTION},
    {"UP001", CT_MOTION}, {"UP002", CT_MOTION}, {"LND01", CT_MOTION}, {"LND02", CT_MOTION},
    {"RMI001", CT_MOTION}, {"RMI002", CT_MOTION}, {"LIV001", CT_MOTION}, {"LIV002", CT_MOTION},
    {"LIV003", CT_MOTION}, {"LIV004", CT_MOTION}, {"TOU001", CT_MOTION}, {"TOU002", CT_MOTION},
    {"W_DEMO", CT_MOTION}, {"L_DEMO", CT_MOTION}, {"R_WALK", CT_MOTION}, {"R_RUN", CT_MOTION},
    {"R_BOA001", CT_MOTION}, {"R_BOA005", CT_MOTION}, {"R_BOA006", CT_MOTION}, {"R_BOA007", CT_MOTION},
    {"R_ELE001", CT_MOTION}, {"R_STR001", CT_MOTION}, {"R_STR002", CT_MOTION}, {"R_STA001", CT_MOTION},
    {"R_STA002", CT_MOTION}, {"R_STA003", CT_MOTION}, {"R_STA004", CT_MOTION}, {"R_CAS001", CT_MOTION},
    {"R_CAS002", CT_MOTION}, {"R_CAS003", CT_MOTION}, {"R_CAS004", CT_MOTION}, {"R_CAS005", CT_MOTION},
    {"R_CAS006", CT_MOTION}, {"R_CAS012", CT_MOTION}, {"R_CAT004", CT_MOTION}, {"R_FIG001", CT_MOTION},
    {"R_ROL001", CT_MOTION}, {"R_DOW001", CT_MOTION}, {"R_MIS001", CT_MOTION}, {"R_MIS002", CT_MOTION},
    {"R_RAN001", CT_MOTION}, {"R_RAN002", CT_MOTION}, {"R_RAN003", CT_MOTION}, {"R_RAN004", CT_MOTION},
    {"R_UP001", CT_MOTION}, {"R_UP002", CT_MOTION}, {"R_LND01", CT_MOTION}, {"R_LND02", CT_MOTION},
    {"R_RMI01", CT_MOTION}, {"R_RMI02", CT_MOTION}, {"R_LIV001", CT_MOTION}, {"R_LIV002", CT_MOTION},
    {"R_LIV003", CT_MOTION}, {"R_LIV004", CT_MOTION}, {"R_TOU001", CT_MOTION}, {"R_TOU002", CT_MOTION},
    {"R_W_DEMO", CT_MOTION}, {"R_L_DEMO", CT_MOTION}, {"L_WALK", CT_MOTION}, {"L_RUN", CT_MOTION},
    {"L_BOA001", CT_MOTION}, {"L_BOA005", CT_MOTION}, {"L_BOA006", CT_MOTION}, {"L_BOA007", CT_MOTION},
    {"L_ELE001", CT_MOTION}, {"L_STR001", CT_MOTION}, {"L_STR002", CT_MOTION}, {"L_STA001", CT_MOTION},
    {"L_STA002", CT_MOTION}, {"L_STA003", CT_MOTION}, {"L_STA004", CT_MOTION}, {"L_CAS001", CT_MOTION},
    {"L_CAS002", CT_MOTION}, {"L_CAS003", CT_MOTION}, {"L_CAS004", CT_MOTION}, {"L_CAS005", CT_MOTION},
    {"L_CAS006", CT_MOTION}, {"L_CAS012", CT_MOTION}, {"L_CAT004", CT_MOTION}, {"L_FIG001", CT_MOTION},
    {"L_ROL001", CT_MOTION}, {"L_DOW001", CT_MOTION}, {"L_MIS001", CT_MOTION}, {"L_MIS002", CT_MOTION},
    {"L_RAN001", CT_MOTION}, {"L_RAN002", CT_MOTION}, {"L_RAN003", CT_MOTION}, {"L_RAN004", CT_MOTION},
    {"L_UP001", CT_MOTION}, {"L_UP002", CT_MOTION}, {"L_LND01", CT_MOTION}, {"L_LND02", CT_MOTION},
    {"L_RMI01", CT_MOTION}, {"L_RMI02", CT_MOTION}, {"L_LIV001", CT_MOTION}, {"L_LIV002", CT_MOTION},
    {"L_LIV003", CT_MOTION}, {"L_LIV004", CT_MOTION}, {"L_TOU001", CT_MOTION}, {"L_TOU002", CT_MOTION},
    {"L_W_DEMO", CT_MOTION}, {"L_L_DEMO", CT_MOTION},
};
// row 7
const CHUNKLABEL kRow7[] = {
    {"MOT_WALK", CT_MOTION}, {"BOA_001W", CT_MOTION}, {"BOA_002W", CT_MOTION}, {"BOA_003W", CT_MOTION},
    {"BOA_004W", CT_MOTION}, {"BOA_005W", CT_MOTION}, {"BOA_006W", CT_MOTION}, {"BOA_007W", CT_MOTION},
    {"ELE001", CT_MOTION}, {"ELE002", CT_MOTION}, {"ELE003", CT_MOTION}, {"ELE004", CT_MOTION},
    {"STR001", CT_MOTION}, {"STR002", CT_MOTION}, {"STA001", CT_MOTION}, {"STA002", CT_MOTION},
    {"STA003", CT_MOTION}, {"STA004", CT_MOTION}, {"CAS001", CT_MOTION}, {"CAS002", CT_MOTION},
    {"CAS003", CT_MOTION}, {"CAS004", CT_MOTION}, {"CAS005", CT_MOTION}, {"CAS006", CT_MOTION},
    {"CAS012", CT_MOTION}, {"CAT004", CT_MOTION}, {"CAT005", CT_MOTION}, {"CAT006", CT_MOTION},
    {"FIG001", CT_MOTION}, {"FIG006", CT_MOTION}, {"FIG007", CT_MOTION}, {"FIG014", CT_MOTION},
    {"FIG015", CT_MOTION}, {"ROL001", CT_MOTION}, {"ROL006A", CT_MOTION}, {"ROL007A", CT_MOTION},
    {"ROL012A", CT_MOTION}, {"ROL013A", CT_MOTION}, {"DOW001", CT_MOTION}, {"DOW002", CT_MOTION},
    {"DOW008", CT_MOTION}, {"DOW009", CT_MOTION}, {"DOW014", CT_MOTION}, {"DOW015", CT_MOTION},
    {"MIS001W", CT_MOTION}, {"MIS002W", CT_MOTION}, {"UP001W", CT_MOTION}, {"UP002W", CT_MOTION},
    {"LND01W", CT_MOTION}, {"LND02W", CT_MOTION}, {"RAN01W", CT_MOTION}, {"RAN02W", CT_MOTION},
    {"RAN03W", CT_MOTION}, {"RAN04W", CT_MOTION}, {"RAN05W", CT_MOTION}, {"RMI01W", CT_MOTION},
    {"RMI02W", CT_MOTION}, {"LIV001", CT_MOTION}, {"LIV002", CT_MOTION}, {"LIV003", CT_MOTION},
    {"LIV004", CT_MOTION}, {"TOU001", CT_MOTION}, {"TOU002", CT_MOTION}, {"W_DEMO", CT_MOTION},
    {"L_DEMO", CT_MOTION}, {"R_WALK", CT_MOTION}, {"R_BOA01W", CT_MOTION}, {"R_BOA05W", CT_MOTION},
    {"R_BOA06W", CT_MOTION}, {"R_BOA07W", CT_MOTION}, {"R_ELE001", CT_MOTION}, {"R_STR001", CT_MOTION},
    {"R_STR002", CT_MOTION}, {"R_STA001", CT_MOTION}, {"R_STA002", CT_MOTION}, {"R_STA003", CT_MOTION},
    {"R_STA004", CT_MOTION}, {"R_CAS001", CT_MOTION}, {"R_CAS002", CT_MOTION}, {"R_CAS003", CT_MOTION},
    {"R_CAS004", CT_MOTION}, {"R_CAS005", CT_MOTION}, {"R_CAS006", CT_MOTION}, {"R_CAS012", CT_MOTION},
    {"R_CAT004", CT_MOTION}, {"R_FIG001", CT_MOTION}, {"R_ROL001", CT_MOTION}, {"R_DOW001", CT_MOTION},
    {"R_MIS001", CT_MOTION}, {"R_MIS002", CT_MOTION}, {"R_UP001W", CT_MOTION}, {"R_UP002W", CT_MOTION},
    {"R_LND01W", CT_MOTION}, {"R_LND02W", CT_MOTION}, {"R_RAN01W", CT_MOTION}, {"R_RAN02W", CT_MOTION},
    {"R_RAN03W", CT_MOTION}, {"R_RAN04W", CT_MOTION}, {"R_RAN05W", CT_MOTION}, {"R_RMI01W", CT_MOTION},
    {"R_RMI02W", CT_MOTION}, {"R_LIV001", CT_MOTION}, {"R_LIV002", CT_MOTION}, {"R_LIV003", CT_MOTION},
    {"R_LIV004", CT_MOTION}, {"R_TOU001", CT_MOTION}, {"R_TOU002", CT_MOTION}, {"R_W_DEMO", CT_MOTION},
    {"R_L_DEMO", CT_MOTION}, {"L_WALK", CT_MOTION}, {"L_BOA01W", CT_MOTION}, {"L_BOA05W", CT_MOTION},
    {"L_BOA06W", CT_MOTION}, {"L_BOA07W", CT_MOTION}, {"L_ELE001", CT_MOTION}, {"L_STR001", CT_MOTION},
    {"L_STR002", CT_MOTION}, {"L_STA001", CT_MOTION}, {"L_STA002", CT_MOTION}, {"L_STA003", CT_MOTION},
    {"L_STA004", CT_MOTION}, {"L_CAS001", CT_MOTION}, {"L_CAS002", CT_MOTION}, {"L_CAS003", CT_MOTION},
    {"L_CAS004", CT_MOTION}, {"L_CAS005", CT_MOTION}, {"L_CAS006", CT_MOTION}, {"L_CAS012", CT_MOTION},
    {"L_CAT004", CT_MOTION}, {"L_FIG001", CT_MOTION}, {"L_ROL001", CT_MOTION}, {"L_DOW001", CT_MOTION},
    {"L_MIS001", CT_MOTION}, {"L_MIS002", CT_MOTION}, {"L_UP001W", CT_MOTION}, {"L_UP002W", CT_MOTION},
    {"L_LND01W", CT_MOTION}, {"L_LND02W", CT_MOTION}, {"L_RAN01W", CT_MOTION}, {"L_RAN02W", CT_MOTION},
    {"L_RAN03W", CT_MOTION}, {"L_RAN04W", CT_MOTION}, {"L_RAN05W", CT_MOTION}, {"L_RMI01W", CT_MOTION},
    {"L_RMI02W", CT_MOTION}, {"L_LIV001", CT_MOTION}, {"L_LIV002", CT_MOTION}, {"L_LIV003", CT_MOTION},
    {"L_LIV004", CT_MOTION}, {"L_TOU001", CT_MOTION}, {"L_TOU002", CT_MOTION}, {"L_W_DEMO", CT_MOTION},
    {"L_L_DEMO", CT_MOTION}, {"T_WALK", CT_MOTION}, {"T_BOA01W", CT_MOTION}, {"T_BOA05W", CT_MOTION},
    {"T_BOA06W", CT_MOTION}, {"T_BOA07W", CT_MOTION}, {"T_ELE001", CT_MOTION}, {"T_STR001", CT_MOTION},
    {"T_STR002", CT_MOTION}, {"T_STA001", CT_MOTION}, {"T_STA002", CT_MOTION}, {"T_STA003", CT_MOTION},
    {"T_STA004", CT_MOTION}, {"T_CAS001", CT_MOTION}, {"T_CAS002", CT_MOTION}, {"T_CAS003", CT_MOTION},
    {"T_CAS004", CT_MOTION}, {"T_CAS005", CT_MOTION}, {"T_CAS006", CT_MOTION}, {"T_CAS012", CT_MOTION},
    {"T_CAT004", CT_MOTION}, {"T_FIG001", CT_MOTION}, {"T_ROL001", CT_MOTION}, {"T_DOW001", CT_MOTION},
    {"T_MIS001", CT_MOTION}, {"T_MIS002", CT_MOTION}, {"T_UP001W", CT_MOTION}, {"T_UP002W", CT_MOTION},
    {"T_LND01W", CT_MOTION}, {"T_LND02W", CT_MOTION}, {"T_RAN01W", CT_MOTION}, {"T_RAN02W", CT_MOTION},
    {"T_RAN03W", CT_MOTION}, {"T_RAN04W", CT_MOTION}, {"T_RAN05W", CT_MOTION}, {"T_RMI01W", CT_MOTION},
    {"T_RMI02W", CT_MOTION}, {"T_LIV001", CT_MOTION}, {"T_LIV002", CT_MOTION}, {"T_LIV003", CT_MOTION},
    {"T_LIV004", CT_MOTION}, {"T_TOU001", CT_MOTION}, {"T_TOU002", CT_MOTION}, {"T_W_DEMO", CT_MOTION},
    {"T_L_DEMO", CT_MOTION},
};
// row 8
const CHUNKLABEL kRow8[] = {
    {"NOR001", CT_MOTION}, {"NOR002", CT_MOTION}, {"MUS001", CT_MOTION}, {"MUS002", CT_MOTION},
    {"RUS001", CT_MOTION}, {"RUS002", CT_MOTION}, {"GRA001", CT_MOTION}, {"GRA002", CT_MOTION},
    {"R_NOR001", CT_MOTION}, {"R_NOR002", CT_MOTION}, {"R_MUS001", CT_MOTION}, {"R_MUS002", CT_MOTION},
    {"R_RUS001", CT_MOTION}, {"R_RUS002", CT_MOTION}, {"R_GRA001", CT_MOTION}, {"R_GRA002", CT_MOTION},
    {"L_NOR001", CT_MOTION}, {"L_NOR002", CT_MOTION}, {"L_MUS001", CT_MOTION}, {"L_MUS002", CT_MOTION},
    {"L_RUS001", CT_MOTION}, {"L_RUS002", CT_MOTION}, {"L_GRA001", CT_MOTION}, {"L_GRA002", CT_MOTION},
};
// row 9
const CHUNKLABEL kRow9[] = {
    {"BOY001", CT_MOTION}, {"BOY002", CT_MOTION}, {"WHI001", CT_MOTION}, {"WHI002", CT_MOTION},
    {"R_BOY001", CT_MOTION}, {"R_BOY002", CT_MOTION}, {"R_WHI001", CT_MOTION}, {"R_WHI002", CT_MOTION},
    {"L_BOY001", CT_MOTION}, {"L_BOY002", CT_MOTION}, {"L_WHI001", CT_MOTION}, {"L_WHI002", CT_MOTION},
    {"T_BOY001", CT_MOTION}, {"T_BOY002", CT_MOTION}, {"T_WHI001", CT_MOTION}, {"T_WHI002", CT_MOTION},
};
// row 10
const CHUNKLABEL kRow10[] = {
    {"RANDWN", CT_MOTION}, {"RANAMA", CT_MOTION}, {"RANSEM", CT_MOTION}, {"RANPRO", CT_MOTION},
    {"DEMO_A", CT_MOTION}, {"DEMOPM", CT_MOTION}, {"DEMO2", CT_MOTION}, {"DEMO4", CT_MOTION},
    {"DEMO5", CT_MOTION}, {"DEMO6", CT_MOTION}, {"DEMO7", CT_MOTION}, {"DEMO0", CT_MOTION},
    {"R_RANDWN", CT_MOTION}, {"R_RANAMA", CT_MOTION}, {"R_RANSEM", CT_MOTION}, {"R_RANPRO", CT_MOTION},
    {"R_DEMO_A", CT_MOTION}, {"R_DEMOPM", CT_MOTION}, {"R_DEMO2", CT_MOTION}, {"R_DEMO4", CT_MOTION},
    {"R_DEMO5", CT_MOTION}, {"R_DEMO6", CT_MOTION}, {"R_DEMO7", CT_MOTION}, {"R_DEMO0", CT_MOTION},
    {"L_RANDWN", CT_MOTION}, {"L_RANAMA", CT_MOTION}, {"L_RANSEM", CT_MOTION}, {"L_RANPRO", CT_MOTION},
    {"L_DEMO_A", CT_MOTION}, {"L_DEMOPM", CT_MOTION}, {"L_DEMO2", CT_MOTION}, {"L_DEMO4", CT_MOTION},
    {"L_DEMO5", CT_MOTION}, {"L_DEMO6", CT_MOTION}, {"L_DEMO7", CT_MOTION}, {"L_DEMO0", CT_MOTION},
};
// row 11
const CHUNKLABEL kRow11[] = {
    {"RANDWN", CT_MOTION}, {"RANAMA", CT_MOTION}, {"RANSEM", CT_MOTION}, {"RANPRO", CT_MOTION},
    {"DEMO_A", CT_MOTION}, {"DEMOPM", CT_MOTION}, {"DEMO2", CT_MOTION}, {"DEMO4", CT_MOTION},
    {"DEMO5", CT_MOTION}, {"DEMO6", CT_MOTION}, {"DEMO7", CT_MOTION}, {"DEMO0", CT_MOTION},
    {"R_RANDWN", CT_MOTION}, {"R_RANAMA", CT_MOTION}, {"R_RANSEM", CT_MOTION}, {"R_RANPRO", CT_MOTION},
    {"R_DEMO_A", CT_MOTION}, {"R_DEMOPM", CT_MOTION}, {"R_DEMO2", CT_MOTION}, {"R_DEMO4", CT_MOTION},
    {"R_DEMO5", CT_MOTION}, {"R_DEMO6", CT_MOTION}, {"R_DEMO7", CT_MOTION}, {"R_DEMO0", CT_MOTION},
    {"L_RANDWN", CT_MOTION}, {"L_RANAMA", CT_MOTION}, {"L_RANSEM", CT_MOTION}, {"L_RANPRO", CT_MOTION},
    {"L_DEMO_A", CT_MOTION}, {"L_DEMOPM", CT_MOTION}, {"L_DEMO2", CT_MOTION}, {"L_DEMO4", CT_MOTION},
    {"L_DEMO5", CT_MOTION}, {"L_DEMO6", CT_MOTION}, {"L_DEMO7", CT_MOTION}, {"L_DEMO0", CT_MOTION},
    {"T_RANDWN", CT_MOTION}, {"T_RANAMA", CT_MOTION}, {"T_RANSEM", CT_MOTION}, {"T_RANPRO", CT_MOTION},
    {"T_DEMO_A", CT_MOTION}, {"T_DEMOPM", CT_MOTION}, {"T_DEMO2", CT_MOTION}, {"T_DEMO4", CT_MOTION},
    {"T_DEMO5", CT_MOTION}, {"T_DEMO6", CT_MOTION}, {"T_DEMO7", CT_MOTION}, {"T_DEMO0", CT_MOTION},
};
// row 12
const CHUNKLABEL kRow12[] = {
    {"JIF", CT_JOINTINFO}, {"BASE", CT_MOTION}, {"FACE_BDB", CT_JOINTINFO}, {"F_DEMO_A", CT_MOTION},
    {"F_WINK", CT_MOTION}, {"F_WINK2", CT_MOTION}, {"F_BASE", CT_MOTION}, {"F_001", CT_MOTION},
    {"F_TOU01", CT_MOTION}, {"F_TOU02", CT_MOTION}, {"F_W_DEMO", CT_MOTION}, {"F_L_DEMO", CT_MOTION},
    {"F_AMA", CT_MOTION}, {"F_SEMI", CT_MOTION}, {"F_PRO", CT_MOTION}, {"F_RNKDWN", CT_MOTION},
    {"F_NORMAL", CT_MOTION}, {"F_MUSCLE", CT_MOTION}, {"F_RUSSIA", CT_MOTION}, {"F_MIS001", CT_MOTION},
    {"F_MIS002", CT_MOTION}, {"F_UP001", CT_MOTION}, {"F_UP002", CT_MOTION}, {"F_RAN001", CT_MOTION},
    {"F_RAN002", CT_MOTION}, {"F_RAN003", CT_MOTION}, {"F_RAN004", CT_MOTION}, {"F_RMIS01", CT_MOTION},
    {"F_RMIS02", CT_MOTION}, {"F_LAND01", CT_MOTION}, {"F_LAND02", CT_MOTION}, {"F_LAND03", CT_MOTION},
    {"F_LAND04", CT_MOTION}, {"F_LIVD01", CT_MOTION}, {"F_LIVD02", CT_MOTION}, {"F_LIVD03", CT_MOTION},
    {"F_LIVD04", CT_MOTION}, {"RHND_BDB", CT_JOINTINFO}, {"R_BASE", CT_MOTION}, {"LHND_BDB", CT_JOINTINFO},
    {"L_BASE", CT_MOTION},
};
// row 13
const CHUNKLABEL kRow13[] = {
    {"JIF", CT_JOINTINFO}, {"BASE", CT_MOTION}, {"FACE_BDB", CT_JOINTINFO}, {"F_BASE", CT_MOTION},
    {"F_DEMO_A", CT_MOTION}, {"F_WINK", CT_MOTION}, {"F_WINK2", CT_MOTION}, {"F_001", CT_MOTION},
    {"F_TOU01", CT_MOTION}, {"F_TOU02", CT_MOTION}, {"F_W_DEMO", CT_MOTION}, {"F_L_DEMO", CT_MOTION},
    {"F_AMA", CT_MOTION}, {"F_SEMI", CT_MOTION}, {"F_PRO", CT_MOTION}, {"F_RNKDWN", CT_MOTION},
    {"F_BOY", CT_MOTION}, {"F_WHI", CT_MOTION}, {"F_MIS001", CT_MOTION}, {"F_MIS002", CT_MOTION},
    {"F_UP001", CT_MOTION}, {"F_UP002", CT_MOTION}, {"F_RAN001", CT_MOTION}, {"F_RAN002", CT_MOTION},
    {"F_RAN003", CT_MOTION}, {"F_RAN004", CT_MOTION}, {"F_RAN005", CT_MOTION}, {"F_RMIS01", CT_MOTION},
    {"F_RMIS02", CT_MOTION}, {"F_LAND01", CT_MOTION}, {"F_LAND02", CT_MOTION}, {"F_LAND03", CT_MOTION},
    {"F_LAND04", CT_MOTION}, {"F_LIVD01", CT_MOTION}, {"F_LIVD02", CT_MOTION}, {"F_LIVD03", CT_MOTION},
    {"F_LIVD04", CT_MOTION}, {"RHND_BDB", CT_JOINTINFO}, {"R_BASE", CT_MOTION}, {"LHND_BDB", CT_JOINTINFO},
    {"L_BASE", CT_MOTION}, {"TAIL_BDB", CT_JOINTINFO}, {"T_BASE", CT_MOTION},
};
// row 14
const CHUNKLABEL kRow14[] = {
    {"JIF", CT_JOINTINFO}, {"CAS001", CT_MOTION}, {"CAS002", CT_MOTION}, {"CAS003", CT_MOTION},
    {"CAS004", CT_MOTION}, {"CAS005", CT_MOTION}, {"CAS006", CT_MOTION}, {"CAS012", CT_MOTION},
    {"ROL001", CT_MOTION}, {"CAT004", CT_MOTION}, {"CAT005", CT_MOTION}, {"CAT006", CT_MOTION},
    {"CAT007", CT_MOTION}, {"CAT008", CT_MOTION}, {"CAT009", CT_MOTION}, {"MIS001", CT_MOTION},
    {"MIS002", CT_MOTION}, {"MIS02R", CT_MOTION}, {"RAN001", CT_MOTION}, {"RAN002", CT_MOTION},
    {"RAN003", CT_MOTION}, {"RAN004", CT_MOTION}, {"RANW03", CT_MOTION}, {"RANW04", CT_MOTION},
    {"NOR001", CT_MOTION}, {"NOR002", CT_MOTION}, {"RUS001", CT_MOTION}, {"RUS002", CT_MOTION},
    {"GRA001", CT_MOTION}, {"GRA002", CT_MOTION}, {"BOY001", CT_MOTION}, {"BOY002", CT_MOTION},
    {"WHI001", CT_MOTION}, {"WHI002", CT_MOTION}, {"UP001", CT_MOTION}, {"UP002", CT_MOTION},
    {"RMI001", CT_MOTION}, {"RMI002", CT_MOTION}, {"ACT001", CT_MOTION}, {"ACT002", CT_MOTION},
    {"ACT004", CT_MOTION}, {"ACT005", CT_MOTION}, {"RODNEW", CT_MOTION}, {"ROD001", CT_MOTION},
    {"BASE", CT_MOTION}, {"RODOPR", CT_MOTION}, {"RODOPR2", CT_MOTION}, {"RODOPR4", CT_MOTION},
};
// rows 15, 21, 27, 32, 45, 51, 57, 62
const CHUNKLABEL kRow15[] = {
    {"TEX1", CT_TEX}, {"PAL1", CT_TEX},
};
// rows 16, 22, 28, 33, 46, 52, 58, 63
const CHUNKLABEL kRow16[] = {
    {"TEX2", CT_TEX}, {"PAL2", CT_TEX},
};
// rows 17, 23, 29, 34, 47, 53, 59, 64
const CHUNKLABEL kRow17[] = {
    {"TEX3", CT_TEX}, {"PAL3", CT_TEX},
};
// rows 18, 24, 30, 35, 48, 54, 60, 65
const CHUNKLABEL kRow18[] = {
    {"TEX4", CT_TEX}, {"PAL4", CT_TEX},
};
// rows 19, 25, 31, 36, 49, 55, 61, 66
const CHUNKLABEL kRow19[] = {
    {"TEX5", CT_TEX}, {"PAL5", CT_TEX},
};
// rows 20, 50
const CHUNKLABEL kRow20[] = {
    {"TEX05", CT_TEX}, {"PAL05", CT_TEX},
};
// rows 26, 56
const CHUNKLABEL kRow26[] = {
    {"TEX11", CT_TEX}, {"PAL11", CT_TEX},
};
// row 37
const CHUNKLABEL kRow37[] = {
    {"BROD", CT_MESH}, {"SROD", CT_MESH}, {"BREEL", CT_MESH}, {"BHANDLE", CT_MESH}, {"BHANDLE2", CT_MESH},
    {"SREEL", CT_MESH}, {"SHANDLE", CT_MESH}, {"SHANDLE2", CT_MESH}, {"JTEX", CT_TEX}, {"JPAL", CT_TEX},
    {"JMODEL", CT_MESH},
};
// row 38
const CHUNKLABEL kRow38[] = {
    {"BROD", CT_MESH}, {"SROD", CT_MESH},
};
// row 39
const CHUNKLABEL kRow39[] = {
    {"WINTTEX", CT_TEX}, {"WINTPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"RHANDH", CT_MESH}, {"LHANDH", CT_MESH},
    {"SUNGLASS", CT_MESH},
};
// row 40
const CHUNKLABEL kRow40[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"HAIR01", CT_MESH}, {"HAIR02", CT_MESH},
    {"CAP", CT_MESH}, {"SUNGLASS", CT_MESH}, {"RHAND", CT_MESH}, {"LHAND", CT_MESH},
};
// row 41
const CHUNKLABEL kRow41[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"RHAND", CT_MESH}, {"LHAND", CT_MESH},
    {"SUNGLASS", CT_MESH},
};
// row 42
const CHUNKLABEL kRow42[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"HAIR01", CT_MESH}, {"CAP", CT_MESH},
    {"SUNGLASS", CT_MESH}, {"RHAND", CT_MESH}, {"LHAND", CT_MESH},
};
// row 43
const CHUNKLABEL kRow43[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"BODY", CT_MESH},
    {"FACE", CT_MESH}, {"TAIL", CT_MESH}, {"CAP", CT_MESH}, {"HAIR1", CT_MESH}, {"HAIR2", CT_MESH},
    {"RHAND", CT_MESH}, {"LHAND", CT_MESH},
};
// row 44
const CHUNKLABEL kRow44[] = {
    {"BODYTEX", CT_TEX}, {"BODYPAL", CT_TEX}, {"ATEX", CT_TEX}, {"APAL", CT_TEX}, {"ENVTEX", CT_TEX},
    {"ENVPAL", CT_TEX}, {"BODY", CT_MESH}, {"FACE", CT_MESH}, {"HAIR1", CT_MESH}, {"HAIR2", CT_MESH},
    {"CAP", CT_MESH}, {"SUNGLASS", CT_MESH}, {"RHAND", CT_MESH}, {"LHAND", CT_MESH},
};
// rows 67, 68
const CHUNKLABEL kRow67[] = {
    {"SHADOW", CT_MESH},
};

}  // namespace

// The position of a row here is the number that callers pass as i, so inserting or moving a row
// renumbers the ones after it. The counts are typed by hand and must equal the length of the list
// beside them: kRow1 has six textures and five meshes, hence 11. Several rows share one list, so
// an edit to kRow15 reaches eight files. Label numbers need not follow file numbers: ROD06.CHK in
// row 21 is searched for TEX1 and PAL1. Rows 45 to 66 repeat the lists of rows 15 to 36 in order,
// 30 rows further on.
const HumanChunkLabel s_aHumanChunkLabelTbl[kHumanChunkNum] = {
    {"JUMAN.CHK", 14, kRow0},
    {"HUMAN2.CHK", 11, kRow1},
    {"JUMAN3.CHK", 13, kRow2},
    {"HUMAN.CHK", 14, kRow0},
    {"WOMAN.CHK", 12, kRow4},
    {"WOMAN2.CHK", 14, kRow5},
    {"MAN_MOT.CHK", 154, kRow6},
    {"WMAN_MOT.CHK", 197, kRow7},
    {"SEL_MOT.CHK", 24, kRow8},
    {"WSEL_MOT.CHK", 16, kRow9},
    {"RAN_MOT.CHK", 36, kRow10},
    {"WRAN_MOT.CHK", 48, kRow11},
    {"MAN_JNT.CHK", 41, kRow12},
    {"WMAN_JNT.CHK", 43, kRow13},
    {"ROD_MOT.CHK", 48, kRow14},
    {"ROD00.CHK", 2, kRow15},
    {"ROD01.CHK", 2, kRow16},
    {"ROD02.CHK", 2, kRow17},
    {"ROD03.CHK", 2, kRow18},
    {"ROD04.CHK", 2, kRow19},
    {"JROD05.CHK", 2, kRow20},
    {"ROD06.CHK", 2, kRow15},
    {"ROD07.CHK", 2, kRow16},
    {"ROD08.CHK", 2, kRow17},
    {"ROD09.CHK", 2, kRow18},
    {"ROD10.CHK", 2, kRow19},
    {"JROD11.CHK", 2, kRow26},
    {"REEL00.CHK", 2, kRow15},
    {"REEL01.CHK", 2, kRow16},
    {"REEL02.CHK", 2, kRow17},
    {"REEL03.CHK", 2, kRow18},
    {"REEL04.CHK", 2, kRow19},
    {"REEL05.CHK", 2, kRow15},
    {"REEL06.CHK", 2, kRow16},
    {"REEL07.CHK", 2, kRow17},
    {"REEL08.CHK", 2, kRow18},
    {"REEL09.CHK", 2, kRow19},
    {"RMDL.CHK", 11, kRow37},
    {"JSPMDL.CHK", 2, kRow38},
    {"HUMAN22.CHK", 11, kRow39},
    {"JUMANVS.CHK", 14, kRow40},
    {"HUMANVS2.CHK", 11, kRow41},
    {"JUMANVS3.CHK", 13, kRow42},
    {"WOMANVS.CHK", 12, kRow43},
    {"WOMANVS2.CHK", 14, kRow44},
    {"LROD00.CHK", 2, kRow15},
    {"LROD01.CHK", 2, kRow16},
    {"LROD02.CHK", 2, kRow17},
    {"LROD03.CHK", 2, kRow18},
    {"LROD04.CHK", 2, kRow19},
    {"LJROD05.CHK", 2, kRow20},
    {"LROD06.CHK", 2, kRow15},
    {"LROD07.CHK", 2, kRow16},
    {"LROD08.CHK", 2, kRow17},
    {"LROD09.CHK", 2, kRow18},
    {"LROD10.CHK", 2, kRow19},
    {"LJROD11.CHK", 2, kRow26},
    {"LREEL00.CHK", 2, kRow15},
    {"LREEL01.CHK", 2, kRow16},
    {"LREEL02.CHK", 2, kRow17},
    {"LREEL03.CHK", 2, kRow18},
    {"LREEL04.CHK", 2, kRow19},
    {"LREEL05.CHK", 2, kRow15},
    {"LREEL06.CHK", 2, kRow16},
    {"LREEL07.CHK", 2, kRow17},
    {"LREEL08.CHK", 2, kRow18},
    {"LREEL09.CHK", 2, kRow19},
    {"EFFECTM.CHK", 1, kRow67},
    {"EFFECTW.CHK", 1, kRow67},
};

// The single instance, or null. The pointer can outlive the heap its object was allocated in, so
// test it through GetHumanChunkLoader and not directly.
HumanChunkLoader* HumanChunkLoader::s_pRoot = nullptr;
// Heap epoch at the moment s_pRoot was allocated. The starting 0 does no harm if the heap's own
// epoch is also 0, because s_pRoot is null then and the getter still answers null.
uint32_t HumanChunkLoader::s_nHeapEpoch = 0;
// One byte per table row, with the same index as the slots. Being static, the counters outlast the
// instance; the constructor is what brings them back to 0. A byte holds at most 255 and wraps to 0
// on the next increment.
unsigned char HumanChunkLoader::s_ucHumanCounter[kHumanChunkNum] = {};
// Static like the counters but reset at the other end of the loader's life: Destroy clears it
// after deleting a live instance, while Create and the constructor leave it as it is.
unsigned char HumanChunkLoader::s_ucSubMotionFlg = 0;

// Answers the live instance or null. A pointer from an earlier epoch refers to memory that went
// with the old heap, so it is reported as null and not handed out. Create and Destroy both decide
// through this test, which keeps them from touching a stale object.
HumanChunkLoader* GetHumanChunkLoader() {
  return HumanChunkLoader::s_nHeapEpoch == Heap::Epoch() ? HumanChunkLoader::s_pRoot : nullptr;
}

// Runs from Create only when no live loader exists, so a repeated Create during the same epoch
// does not lose the counts.
HumanChunkLoader::HumanChunkLoader() {
  // The reference is needed: with a plain copy the loop would zero a temporary and leave the
  // static array unchanged.
  for (unsigned char& c : s_ucHumanCounter) c = 0;
}

// The loader owns what its slots hold, including loads put there by ExchangeChunkData, and
// releases them here. A load handed out by ExchangeChunkData is no longer in a slot and stays with
// its caller. This runs only for a live instance, since Destroy does not delete a stale one.
HumanChunkLoader::~HumanChunkLoader() {
  // Iterates by reference to the pointer so that the null written below lands in the slot itself.
  for (ChunkLoad2*& load : m_apChunkLoad) {
    // Empty slots are not skipped, so ChunkLoad2::Destroy receives null for rows that were not
    // loaded and has to accept it; DestroyChunkData relies on the same thing.
    ChunkLoad2::Destroy(load);
    load = nullptr;
  }
}

// Makes the instance if there is none in the current epoch. Calling it twice is harmless: the
// second call keeps the existing loader with its loads and counters. After a heap change the old
// pointer is simply overwritten, because deleting it would run the destructor on memory that is
// gone.
void HumanChunkLoader::Create() {
  if (GetHumanChunkLoader() != nullptr) return;
  s_pRoot = new HumanChunkLoader();
  // Ties the instance to the heap it was just allocated from. Without this line the getter would
  // compare against an older epoch, report null, and the next Create would allocate a second
  // loader over the first.
  s_nHeapEpoch = Heap::Epoch();
}

// Ends the loader's life, and may be called with none alive. A live instance is deleted together
// with the loads in its slots; for a stale one only the pointer is dropped, so neither the
// destructor nor ChunkLoad2::Destroy sees memory from the old heap.
void HumanChunkLoader::Destroy() {
  // Taken through the getter and not from s_pRoot, because only the getter can tell a live
  // instance from a stale pointer.
  HumanChunkLoader* root = GetHumanChunkLoader();
  if (root == nullptr) {
    s_pRoot = nullptr;  // a stale instance went with the heap
    return;
  }
  // The destructor releases the loads still in the slots, so pointers obtained earlier from
  // GetChunkLoadPtr are dead after this line.
  delete root;
  // The epoch still matches at this point, so without the null the getter would go on handing out
  // the deleted object.
  s_pRoot = nullptr;
  s_ucSubMotionFlg = 0;
}

// The range check shared by the methods that index the table or the slots. Row 0 is the first
// valid one and kHumanChunkNum itself is already outside. A bad row prints one message to stderr,
// with what naming the operation, and the callers turn the false into doing nothing, false or
// null. It must run before the index is used, which is why it stands first in their conditions or
// just after a null test.
bool HumanChunkLoader::RowOk(int i, const char* what) {
  if (i >= 0 && i < kHumanChunkNum) return true;
  // Printed on each bad call, so polling with a wrong row repeats the message. For row -1 and
  // "load" it reads "load: row -1 is not in the table", followed by the valid range.
  std::fprintf(stderr, "angler chunk loader: %s: row %d is not in the table (0..%d)\n", what, i,
               kHumanChunkNum - 1);
  return false;
}

// Asks for a row and puts a new load in its slot. A row whose slot is already filled is left
// alone, whether or not its load has finished, so repeated requests are harmless; to read the file
// again, call DestroyChunkData first. This only sets the load up: CheckLoadChunkData is what calls
// its LoadChunkData and reports the result.
void HumanChunkLoader::LoadChunkData(int i) {
  // The order of the two tests matters: the slot is read only once RowOk has accepted i.
  if (!RowOk(i, "load") || m_apChunkLoad[i] != nullptr) return;
  m_apChunkLoad[i] = ChunkLoad2::Create();
  // Hands over to the overload below, which fills in the file name and labels. If Create gave
  // null, that overload returns at once and the slot stays null, so a later request for the row
  // tries again.
  LoadChunkData(m_apChunkLoad[i], i);
}

// More than a query, despite being a check: it calls the load's own LoadChunkData, so the caller
// has to keep calling it while it waits. False covers three cases that the caller cannot tell
// apart: a row outside the table, a row that was not requested, and a load that answered false.
// Waiting for true on a row without a prior LoadChunkData would therefore not end.
bool HumanChunkLoader::CheckLoadChunkData(int i) {
  if (!RowOk(i, "check") || m_apChunkLoad[i] == nullptr) return false;
  return m_apChunkLoad[i]->LoadChunkData();
}

// Describes table row i to a load, which may be one from a slot or one the caller holds; no slot
// is touched here. For i = 1 the load is given "HUMAN2.CHK", 11 and kRow1. A null load is tested
// first, so it returns silently even when the row is bad too.
void HumanChunkLoader::LoadChunkData(ChunkLoad2* pLoad, int i) {
  if (pLoad == nullptr || !RowOk(i, "load")) return;
  const HumanChunkLabel& row = s_aHumanChunkLabelTbl[i];
  // The name and the label list are constants with static lifetime, so the load may keep the
  // pointers without copying. The order of the labels carries meaning, as their index is the
  // position in the angler's tables: "SUNGLASS" is 10 in kRow1 but 11 in kRow0.
  pLoad->SetChunkLoadInfo(row.m_pchChunkFileName, row.m_nNumChunkData, row.m_pChunkLabel);
}

// The counterpart of CheckLoadChunkData for a load the caller holds, with a buffer supplied by the
// caller. The row number is ignored and not checked: which file is read depends on what
// LoadChunkData(pLoad, i) set before. Buffer and size are passed on as given, without a test for
// null or zero here. A null load answers false.
bool HumanChunkLoader::CheckLoadChunkData2(ChunkLoad2* pLoad, int /*i*/, unsigned char* pBuffer,
                                           uint32_t bufferSize) {
  return pLoad != nullptr && pLoad->LoadChunkData(pBuffer, bufferSize);
}

// Lends the load in a slot without giving it away: the loader still owns it, and the caller must
// not destroy it. Null means a bad row or an empty slot. A non-null answer does not mean the data
// has arrived; that is known from CheckLoadChunkData. The pointer stops being valid once
// DestroyChunkData or Destroy has run.
ChunkLoad2* HumanChunkLoader::GetChunkLoadPtr(int i) const {
  return RowOk(i, "get") ? m_apChunkLoad[i] : nullptr;
}

// Releases one row and makes it loadable again. Calling it for an empty slot passes null to
// ChunkLoad2::Destroy, and the slot simply stays empty.
void HumanChunkLoader::DestroyChunkData(int i) {
  if (!RowOk(i, "destroy")) return;
  ChunkLoad2::Destroy(m_apChunkLoad[i]);
  // The null marks the slot as free. With the old pointer left in place, LoadChunkData would take
  // the row for loaded and the destructor would destroy the same load a second time.
  m_apChunkLoad[i] = nullptr;
}

// Swaps the load of a row and ownership with it: the table takes load, and the caller takes the
// returned one and must destroy it or put it back. With A in slot 3, exchanging it for B returns
// A, and exchanging again with null returns B and leaves the slot empty. Nothing is created or
// destroyed here.
ChunkLoad2* HumanChunkLoader::ExchangeChunkData(int i, ChunkLoad2* load) {
  // On a bad row the swap does not happen and load stays with the caller. The null returned is the
  // same as for an empty slot, so a caller that may pass a bad row has to check it beforehand to
  // know who owns load.
  if (!RowOk(i, "exchange")) return nullptr;
  ChunkLoad2* was = m_apChunkLoad[i];
  m_apChunkLoad[i] = load;
  return was;
}
