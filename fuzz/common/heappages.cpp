// Linked into every fuzz target. Each input builds engine state and clears
// the heap, often twice; a clear normally gives the used part's whole pages
// back to the system (the main program's memory stays small between
// stages), which costs a fuzz target a page fault for every page the next
// input touches again: up to a quarter of a target's time. Here a clear
// writes zeros instead, so the heap reads the same and its pages stay.
#include "system/heap.h"

namespace {

const bool kHeapPagesKeptForFuzzing = (Heap::SetKeepPages(true), true);

}  // namespace
