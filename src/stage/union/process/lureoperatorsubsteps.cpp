// Empty sub-steps of the frame step (the appended parts, the motion pass,
// the surface and the preview) until their own file defines them.
#include "stage/union/process/lureoperatorproc.h"

void LureOperatorProc::ControlLureSelect() {}
void LureOperatorProc::CalcTransRotMotionPass(float) {}
void LureOperatorProc::SetLureHitObstacleSE() {}
void LureOperatorProc::CheckLureOverWaterSurface() {}
void LureOperatorProc::CalcHookPosition() {}
void LureOperatorProc::CalcHookRotation() {}
void LureOperatorProc::CalcDoubleSwisherPropellerRotation() {}
void LureOperatorProc::SetLureSoundEffect() {}
void LureOperatorProc::SetLureEffect() {}
