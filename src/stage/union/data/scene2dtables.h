#pragma once
// The compiled 2D scenes of the program's own screens, each described with
// its pool size and track count for the players' checks. Values are in the
// players' units (docs/2d.md): compact form, translation y up, scale 256 =
// 1.0, alpha in the low byte of the rotation value's y.
#include "stage/union/process/scenesfproc.h"

// The lost-all-lures notice: backing plate (track 0) and message (track 1),
// 24 frames: 14 of nothing, then 10 of rising alpha.
extern const SceneS2 gta_lost;

// The name entry's panels, 35 frames each: the keyboard box (2 halves),
// frame (4), line (6), name plate (2) and title (4).
extern const SceneS2 nae_name_entry_box;
extern const SceneS2 nae_name_entry_frame;
extern const SceneS2 nae_name_entry_line;
extern const SceneS2 nae_name_entry_plate;
extern const SceneS2 nae_name_entry_title;
