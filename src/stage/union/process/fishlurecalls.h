#pragma once
// The lure operations a fish body calls while it approaches, bites and
// holds the lure. The fish depends on the lure only through these.
//
// Some of them belong to parts of the lure operator that are built beside
// the fish (its setters and getters, its model life cycle, its hook
// placement). Each call here uses the lure's own operation when the lure
// has it, and otherwise does the least that operation does on the lure's
// members, so the fish works the same before and after those parts exist
// and switches to them without an edit. Every call needs a lure; callers
// check for null.
#include <concepts>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/orientationmeshframe.h"

namespace fishlure {

template <class L>
void EnableLure(L* l, bool b) {
  if constexpr (requires { l->EnableLure(b); }) {
    l->EnableLure(b);
  } else {
    // Shown and hidden only while no lure change runs, as Enable.
    if (!l->IsEnableSetLure()) return;
    if (l->m_smpMeshFrame != nullptr) l->m_smpMeshFrame->Enable(b);
    for (unsigned int i = 0; i < 3 && i < l->m_nLureHookNum; ++i) {
      if (l->m_asmpHookMeshFrame[i] != nullptr) l->m_asmpHookMeshFrame[i]->Enable(b);
    }
  }
}

template <class L>
LineUpdateProc* GetLineUpdateProc(L* l) {
  if constexpr (requires { l->GetLineUpdateProc(); }) {
    return l->GetLineUpdateProc();
  } else {
    return l->m_lpLineUpdateProc;
  }
}

template <class L>
LureMotion* GetLureMotion(L* l) {
  if constexpr (requires { l->GetLureMotion(); }) {
    return l->GetLureMotion();
  } else {
    return l->m_smpLureMotion.get();
  }
}

template <class L>
void SetLureMotionState(L* l, LureOperatorProc::LURE_MOTION_STATE s) {
  if constexpr (requires { l->SetLureMotionState(s); }) {
    l->SetLureMotionState(s);
  } else {
    if (l->m_smpLureMotion != nullptr) l->m_nSaveLureMotionState = s;
    l->m_nLureMotionState = s;
  }
}

template <class L>
void SetSaveLureMotionState(L* l, LureOperatorProc::LURE_MOTION_STATE s) {
  if constexpr (requires { l->SetSaveLureMotionState(s); }) {
    l->SetSaveLureMotionState(s);
  } else {
    l->m_nSaveLureMotionState = s;
  }
}

template <class L>
void SetLureRotationState(L* l, LureOperatorProc::LURE_ROTATION_STATE s) {
  if constexpr (requires { l->SetLureRotationState(s); }) {
    l->SetLureRotationState(s);
  } else {
    l->m_nLureRotationState = s;
  }
}

template <class L>
void SetLureRotationMatrix(L* l, const Matrix& m) {
  if constexpr (requires { l->SetLureRotationMatrix(m); }) {
    l->SetLureRotationMatrix(m);
  } else {
    if (l->m_smpMeshFrame != nullptr) l->m_smpMeshFrame->SetMatrix(&m);
    l->m_RotationMatrix = m;
  }
}

// The lure's centre, front and back points in the world. Without a model
// the three are the lure's position.
enum class LurePoint { kFront, kCenter, kBack };
template <class L>
POINT3D GetLurePoint(L* l, LurePoint which) {
  if constexpr (requires { l->GetLureFrontPos(); }) {
    switch (which) {
      case LurePoint::kFront: return l->GetLureFrontPos();
      case LurePoint::kBack: return l->GetLureBackPos();
      default: return l->GetLureCenterPos();
    }
  } else {
    LureModelCreator* mc = l->m_smpLureModelCreator.get();
    if (mc == nullptr) {
      return l->m_smpMeshFrame != nullptr ? l->m_smpMeshFrame->t : POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const POINT3D model = which == LurePoint::kFront  ? mc->GetLureFrontPos()
                          : which == LurePoint::kBack ? mc->GetLureBackPos()
                                                      : mc->GetLureCenterPos();
    return l->CalcPositionbyLureMatrix(model);
  }
}

// The hooks follow the lure (nothing until the lure places its hooks).
template <class L>
void CalcHookPosition(L* l) {
  if constexpr (requires { l->CalcHookPosition(); }) l->CalcHookPosition();
}

}  // namespace fishlure
