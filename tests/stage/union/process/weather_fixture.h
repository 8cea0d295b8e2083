#pragma once
// A process tree with a bank camera operator (two cameras, the last the
// main one), the weather's cameras and a fresh game state, for the weather,
// sun and light tests.
#include <gtest/gtest.h>

#include <cstdint>

#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"

class WeatherFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Process::Init();
    Camera::Init();
    GameWork::Instance()->Reset();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_op = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
    for (int i = 0; i < 2; ++i) {
      m_bank[i] = BankCamera::CreateHandle(POINT3D(0, 10, 100, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                           m_view, nullptr);
      m_op->PushCamera(m_bank[i], 1);
    }
    m_weatherCam = NewCamera();
    m_skyCam = NewCamera();
    m_waterCam = NewCamera();
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    Camera::Exit();
    ViewPort::Destroy(m_view);
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);  // the process's first mode, for the next test
    Heap::Clear();
    GameWork::Instance()->Reset();
  }
  Camera* NewCamera() {
    return Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), m_view,
                                nullptr);
  }
  static void SetClock(int h, int m, int s) {
    GameWork::Instance()->m_gametime.SetTime(static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m),
                                             static_cast<std::uint8_t>(s));
  }

  ViewPort* m_view = nullptr;
  BankCameraOperatorProc* m_op = nullptr;
  BankCamera* m_bank[2] = {nullptr, nullptr};
  Camera* m_weatherCam = nullptr;
  Camera* m_skyCam = nullptr;
  Camera* m_waterCam = nullptr;
};
