#pragma once
// The filter table: per-camera full-screen filters (shade, blur) that the
// drawing pass runs after a camera's frames. The table is set up for every
// stage and polled every frame; filter objects themselves are scene code's
// business, and this program creates none, so the pass draws nothing.
#include <cstdint>

#include "heap.h"

class Camera;

enum FILTERTYPE : unsigned char {
  FILTERTYPE_SHADE = 0,
  FILTERTYPE_BLUR = 1,
  MAX_NUM_FILTERTYPE = 2,
};

// What the table needs of a filter: deleting it and running it.
class Filter : public HeapObject {
 public:
  virtual ~Filter() = default;
  virtual void Update() {}
  virtual void SetCamera(Camera*) {}
  // Adds the filter's pass for its camera to the display list.
  virtual void ExecFilter() = 0;
};

struct FILTERINFO {
  uint8_t m_bUseFlag = 0;
  FILTERTYPE m_nType = FILTERTYPE_SHADE;
  Filter* m_lpObject = nullptr;
  Camera* m_lpCamera = nullptr;
  float m_fRate = 0.0f;
};

void InitFilter(unsigned int nNum, unsigned short nScreenWidth, unsigned short nScreenHeight,
                unsigned char nPsm);
void EnableFilter(bool bEnable);
bool IsEnableFilter();
bool IsExistFilter(int nFilterID);
bool DestroyFilter(int nFilterID);
void DestroyFilterAll();
void ExitFilter();
void ExecFilter(Camera* lpCamera);
unsigned int GetMaxFilterNum();
