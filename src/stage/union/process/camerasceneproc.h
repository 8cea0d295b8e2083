#pragma once
// Plays the scenes' camera paths ("CAMSCENE.CHK", camerascenechunk.h) as
// the scenes do: a scene makes one under its root, adds the cameras or
// camera operators that play a path, and the process loads the file and
// then plays one step of every path each picture:
//   - AddCamera:   CameraEx::PlaySceneBin (fixed keys);
//   - AddBank:     BankCamera::PlaySceneZ (keys with roll);
//   - AddOperator: CameraOperatorProc::PlaySceneBin (the head plays, the
//                  other cameras of the operator follow it), optionally
//                  followed by an animated move to a resting view.
// A looping path starts again when it ends; a path played once stops at its
// end (IsEnded), and the scene takes the camera on from there. A missing or
// damaged path (or a file that cannot be read) is never played: its camera
// keeps the pose the scene gave it, one warning line says why, and the path
// counts as ended at once, so a scene waiting for it goes on.
//
// A camera the scene draws nothing with (a scene with no 3D set) can be
// made here (MakeCamera): not on the camera list, so it draws nothing, but
// its view is rebuilt after every step, as a listed one's is by the
// drawing step.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class BankCamera;
class CameraEx;
class CameraOperatorProc;
class ViewPort;
namespace camerascene {
class CameraSceneLoad;
}

class CameraSceneProc : public Process {
 public:
  static constexpr int kMaxTracks = 4;
  // The scenes' play rates: a step advances rate × 60 / 30 keys, so the
  // slow rate moves a tenth of a key a picture (an eight-key loop in about
  // 80 pictures), the quick one a fifth.
  static constexpr float kSlowRate = 0.05f;
  static constexpr float kQuickRate = 0.1f;

  // An operator's path played once may end in an animated move to a
  // resting view (SetFrame, then DrawPosition, DrawLookPos and DrawFovy);
  // the track ends when the operator's CheckBusy says the move is done.
  struct Settle {
    POINT3D pos;
    POINT3D look;
    float fovy;    // radians
    float frames;  // pictures the move takes
  };

  // Made under lpParent at normal priority, at the tail: it plays after
  // the scene's own processes have placed their cameras.
  static CameraSceneProc* Create(Process* lpParent);
  // For a scene with no 3D set: one camera of its own per path (a bank
  // camera for a path with roll), each looping its path at kSlowRate.
  // nScene2 < 0: one path only.
  static CameraSceneProc* PlayOnOwnCameras(Process* lpParent, int nScene, int nScene2 = -1);
  // The same through a camera operator of its own (a child process) whose
  // head is a camera of its own: the path plays once at kSlowRate, then
  // the operator settles to `settle`.
  static CameraSceneProc* PlayOnOwnOperator(Process* lpParent, int nScene, const Settle& settle);
  ~CameraSceneProc() override;

  // Paths to play, by scene number (camerascene::SCENE); false when the
  // table of tracks is full or the target is null.
  bool AddCamera(int nScene, CameraEx* lpCamera, float fRate, bool bLoop);
  bool AddBank(int nScene, BankCamera* lpCamera, float fRate, bool bLoop);
  bool AddOperator(int nScene, CameraOperatorProc* lpOperator, float fRate, bool bLoop,
                   const Settle* lpSettle = nullptr);
  // A look-at camera of its own, off the camera list, with its own
  // full-screen viewport; it goes with the process. Null once kMaxTracks
  // cameras are made.
  CameraEx* MakeCamera(const POINT3D& pos, const POINT3D& look);
  BankCamera* MakeBankCamera(const POINT3D& pos, const POINT3D& look);

  bool OnCreate() override;
  bool OnIdle() override;

  // The camera made for track i by PlayOnOwnCameras (null otherwise).
  CameraEx* GetOwnCamera(int i) const { return i >= 0 && i < m_nOwnCameras ? m_apOwnCamera[i] : nullptr; }

  // Whether the file is in (or failed) and the tables were looked up.
  bool IsReady() const { return m_bReady; }
  // Whether track i has a table that passed the check.
  bool IsPlaying(int i) const;
  // Whether track i will not move its camera again: played once to its
  // end, or it has no table.
  bool IsEnded(int i) const;
  // Steps track i has played.
  int GetSteps(int i) const;
  int GetTrackNum() const { return m_nTracks; }

 private:
  enum KIND : uint8_t { KIND_CAMERA = 0, KIND_BANK, KIND_OPERATOR };
  struct Track {
    KIND kind = KIND_CAMERA;
    int scene = 0;
    void* target = nullptr;
    float rate = 0.0f;
    bool loop = false;
    void* table = nullptr;
    bool ended = false;
    int steps = 0;
    bool hasSettle = false;
    bool settling = false;
    Settle settle{};
  };
  Track* Add(KIND kind, int nScene, void* target, float fRate, bool bLoop);
  void Play(Track& t);
  // The track's path from the file once the load has ended; none when the
  // file failed (which it has said once) or the path is refused.
  void Resolve(Track& t) const;

  camerascene::CameraSceneLoad* m_lpLoad = nullptr;
  bool m_bReady = false;
  bool m_bLoaded = false;  // ended with the file read and linked
  Track m_aTrack[kMaxTracks];
  int m_nTracks = 0;
  // The cameras made here, off the list, and their viewport (made with the
  // first of them).
  ViewPort* OwnView();
  template <class CAMERA>
  CAMERA* MakeOwn(const POINT3D& pos, const POINT3D& look);
  ViewPort* m_lpOwnView = nullptr;
  CameraEx* m_apOwnCamera[kMaxTracks] = {};
  int m_nOwnCameras = 0;
};
