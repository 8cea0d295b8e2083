/*
 * Defines two constant tables of ten underwater places, one of bare points and one of centres with
 * a radius and a height.
 */
#include "stage/union/process/distributionmainproc.h"

const POINT3D Arcade1FishPosiTblkari[10] = {
    {-1.03f, -17.04f, -139.68f, 1.0f}, {64.15f, -25.9f, -139.67f, 1.0f}, {-55.3f, -11.79f, -178.03f, 1.0f},
    {-99.76f, -17.28f, -102.0f, 1.0f}, {-13.4f, -34.24f, -76.68f, 1.0f}, {-46.44f, -45.38f, -46.34f, 1.0f},
    {-71.74f, -32.37f, -21.35f, 1.0f}, {26.0f, -23.5f, -161.5f, 1.0f},   {-120.3f, -5.0f, -194.7f, 1.0f},
    {98.0f, -24.0f, -177.66f, 1.0f},
};

// Row for row, x and z equal those of Arcade1FishPosiTblkari and y is 0 to 9 lower; row 0 goes
// from -17.04 to -25.04. Only row 0 has a radius of 40.
const DistributionMainProc::StructurePoint Arcade1FishPosiTbl[10] = {
    {POINT3D(-1.03f, -25.04f, -139.68f, 1.0f), 40.0f, 20.0f},
    {POINT3D(64.15f, -30.9f, -139.67f, 1.0f), 20.0f, 20.0f},
    {POINT3D(-55.3f, -20.79f, -178.03f, 1.0f), 20.0f, 20.0f},
    {POINT3D(-99.76f, -20.28f, -102.0f, 1.0f), 20.0f, 20.0f},
    {POINT3D(-13.4f, -35.24f, -76.68f, 1.0f), 20.0f, 20.0f},
    {POINT3D(-46.44f, -45.38f, -46.34f, 1.0f), 20.0f, 20.0f},
    {POINT3D(-71.74f, -35.37f, -21.35f, 1.0f), 20.0f, 20.0f},
    {POINT3D(26.0f, -30.5f, -161.5f, 1.0f), 20.0f, 20.0f},
    {POINT3D(-120.3f, -10.0f, -194.7f, 1.0f), 20.0f, 20.0f},
    {POINT3D(98.0f, -30.0f, -177.66f, 1.0f), 20.0f, 20.0f},
};
