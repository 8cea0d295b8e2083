#pragma once
// The frame state leaf classes reach for while they fill the display list:
// the one display list, the scratchpad packet builder, the page drawn next
// and the vblank job thread. Core owns all four (core.h); a class that needs
// only these includes this header, not the program's spine, so that nothing
// below the core depends on the start-up, the stage loop or the card.
class DisplayList;
class ScratchPad;

// Which frame-buffer page is drawn next: 0 or 1.
int GetCurrentPage();
// The one display list; null until the application makes it.
DisplayList* GetDL();
// The scratchpad packet builder; null until the application makes it.
ScratchPad* GetSPR();
void SetSPR(ScratchPad* lpScratchPad);
// The vblank job thread; -255 until it is created.
int GetVblankJobThreadID();
