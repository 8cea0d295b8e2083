#pragma once
// Look-ups over the angler's static tables (humantables.cpp).
#include "stage/union/human/obj3d.h"

// The chunk row whose labels motion-table row `row` indexes: the general
// motions (6 man, 7 woman) for rows 0..68, the select motions (8, 9) for
// 69..80, the ranking and demo motions (10, 11) for 81..92.
int HumanMotionChunkRow(int row, bool woman);
// Face n's label index in the joint chunk (12 man, 13 woman), its code
// after the motion and its setting row; 0xFFFF / stop / 13 past 36.
unsigned int HumanFaceLabel(int n, bool woman);
O3D_CODE HumanFaceCode(int n);
int HumanFaceSettingRow(int n);
