#pragma once
// The seam between the stage sequence and the stages: the stage manager asks
// this table for the stage of a number, and the table, filled in by
// src/stage/stagetable.cpp, is the one place that knows every stage class.
// The manager therefore includes no stage but the base class, and a new
// stage is one row in that table.
//
// A row does not hand out an object: it runs a whole visit. The stage lives
// on the caller's stack for exactly that visit (its destructor tears the
// stage's engine state down before the manager empties the heaps), and a
// stage object made by `new` would come out of the engine heap and move its
// high-water mark.
#include "stage/stage/stage.h"

class StageManager;

// Constructs the stage, drives it through manager.Visit and destroys it.
using StageVisit = void (*)(StageManager& manager);

// The visit for a stage number; null for EXITAPP_STAGE and for a number
// that is not a stage.
StageVisit StageVisitFor(STAGE_NO stageNo);
