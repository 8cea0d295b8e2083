#pragma once
// A small looping image-unit movie shown in a 2D screen as a sprite, while
// the scene goes on: the whole movie file is loaded into memory and handed
// to a movie texture image, which the frame loop decodes one picture at a
// time; a sprite on the process's own camera draws it. At the movie's end
// the file is loaded again and played anew, until the scene destroys the
// process. The sprite is shown once the movie image has had five frames to
// decode its first picture; a reload does not hide it.
//
// Names longer than 259 characters are refused (Create gives null,
// ResetMovieFile keeps the playing movie). A file that cannot be opened or
// read is given up with one message and the process shows nothing more;
// the original waited on it for ever.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class Camera;
class ClipRegion;
class MovieTextureImage;
class Surface;
class SurfaceFrame;
class SysFile;
class Texture;
class ViewPort;

class IpuMovieProc : public Process {
 public:
  enum IPUMOVIELDSTEP : uint8_t {
    IML_OPEN = 0,
    IML_OPENIDLE = 1,
    IML_READ = 2,
    IML_READIDLE = 3,
    IML_PLAY = 4,
    IML_ENABLE = 5,
    IML_PLAYIDLE = 6,
    IML_RESET = 7,
    MOVLDSTEP_NUM = 8,
  };
  static constexpr int kMaxFileName = 260;  // with its terminator

  // Null for a missing or too long name.
  static IpuMovieProc* Create(Process* pParent, const char* pszFileName, uint16_t wWidth, uint16_t wHeight);

  IpuMovieProc(const char* pszFileName, uint16_t wWidth, uint16_t wHeight);
  ~IpuMovieProc() override;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  bool Entry();

  bool IsLoadMovie() const { return m_nStep == IML_PLAYIDLE; }
  void SetFrameRate(float fFrameRate);
  void SetPosition(const POINT3D& pos);
  void SetAlpha(uint8_t byAlpha);
  void Enable(bool bEnable);
  // Loads and plays another movie; false (nothing changes) for a name that
  // is missing or too long.
  bool ResetMovieFile(const char* pszFileName);
  void Stop();

  IPUMOVIELDSTEP GetStep() const { return m_nStep; }
  MovieTextureImage* GetMovieTextureImage() const { return m_pMovieTI; }
  SurfaceFrame* GetSurfaceFrame() const { return m_pMovieSF; }
  Camera* GetCamera() const { return m_pCam; }
  const char* GetFileName() const { return m_szFileName; }

 private:
  void GiveUp(const char* why);

  char m_szFileName[kMaxFileName];
  uint16_t m_wWidth;
  uint16_t m_wHeight;
  IPUMOVIELDSTEP m_nStep;
  int m_nWaitTimer;
  MovieTextureImage* m_pMovieTI;
  Texture* m_pMovieTexture;
  Surface* m_pMovieSurface;
  SurfaceFrame* m_pMovieSF;
  uint8_t* m_pBuf;
  SysFile* m_pSysFile;
  Camera* m_pCam;
  ViewPort* m_pViewPort;
  ClipRegion* m_pClipRegion;
  bool m_bGivenUp;
};
