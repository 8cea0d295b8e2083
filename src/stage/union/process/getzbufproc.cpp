#include "stage/union/process/getzbufproc.h"

int GetZbufProc::m_ZBufReadFlag = 0;

void GetZbufProc::ZbufCapture() {
  if (m_ZBufReadFlag == 0) {
    return;
  }
  // Nothing creates the sun's depth block yet, so there is nothing to read.
}

void ZCapture() { GetZbufProc::ZbufCapture(); }
