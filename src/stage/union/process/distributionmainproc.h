#pragma once
// The fish placement of the fishing scene lives in the scene's overlay;
// this program holds only its structure points (places in the lake where
// fish gather: a centre, a radius and a height), which the fish bodies keep
// and swim towards, and the two placement tables of the first arcade stage,
// built at program start-up. Nothing in this program reads the tables.
#include "system/type.h"

class DistributionMainProc {
 public:
  struct StructurePoint {
    StructurePoint(const POINT3D& Core, float Radius, float Height)
        : m_StructureCore(Core), m_fStructureRadius(Radius), m_fStructureHeight(Height) {}
    POINT3D m_StructureCore;
    float m_fStructureRadius;
    float m_fStructureHeight;
  };
};

extern const POINT3D Arcade1FishPosiTblkari[10];
extern const DistributionMainProc::StructurePoint Arcade1FishPosiTbl[10];
