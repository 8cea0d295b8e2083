#pragma once
// The fade table: scenes create fades by camera and rectangle, start them
// with a start and an end alpha and a duration in frames (seconds x 30),
// and destroy them; the drawing pass calls ExecFade once per camera, which
// advances that camera's fades and draws the visible ones.
//
// A fade id is a slot index. Ids outside the table are refused like a slot
// not in use (false, or 255 for GetFadeAlpha), so a stale or made-up id
// never reaches past the table.
#include <cstdint>

class Camera;
class Fade;

enum FADETYPE : unsigned char {
  FADETYPE_MONO = 0,
  FADETYPE_CROSS = 1,
  FADETYPE_GRADATION = 2,
  MAX_NUM_FADETYPE = 3,
};

struct FADEINFO {
  enum : uint16_t { kUse = 1, kExec = 2, kHold = 4 };
  uint16_t m_nStatus;
  FADETYPE m_nFadeType;
  Fade* m_lpObject;
  Camera* m_lpCamera;
  uint8_t m_nAlpha;
  uint8_t m_nEndAlpha;
  float m_fDAlpha;
  uint32_t m_nCount;
};

void InitFade(unsigned int nNum, unsigned char nPsm, unsigned int TexAddress,
              unsigned int nTexSize);
void ExitFade();
int CreateMonoFade(Camera* lpCamera, int x, int y, unsigned short nWidth,
                   unsigned short nHeight);
int CreateCrossFade(Camera* lpCamera, int x, int y, unsigned short nWidth,
                    unsigned short nHeight);
bool DestroyFade(int nFadeID);
void DestroyFadeAll();
bool SetFade(int nFadeID, unsigned char nStartAlpha, unsigned char nEndAlpha, unsigned int nFrame);
bool SetFadeSec(int nFadeID, unsigned char nStartAlpha, unsigned char nEndAlpha, float fSec);
bool StopFade(int nFadeID);
bool IsExistFade(int nFadeID);
bool IsExecFade(int nFadeID);
bool SetFadeColor(int nFadeID, unsigned char r, unsigned char g, unsigned char b);
unsigned char GetFadeAlpha(int nFadeID);
bool SetFadeAlpha(int nFadeID, unsigned char nAlpha);
bool StoreFadeImage(int nFadeID);
// Advances and draws the fades of lpCamera at lpDl; returns the new end.
unsigned int* ExecFade(unsigned int* lpDl, Camera* lpCamera);

// The slot behind an id (null when out of range), for inspection.
const FADEINFO* GetFadeInfo(int nFadeID);
unsigned int GetNumFade();
unsigned int GetMaxNumFade();
