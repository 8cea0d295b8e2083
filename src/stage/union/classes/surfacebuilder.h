#pragma once
// The record a scene's 2D surface builder keeps per built sprite group:
// the texture, surface and sprite frame it owns, with the kind of frame it
// made. The builder itself lives in the scene overlays; this program only
// declares the record, since the overlays and the shared 2D code exchange
// arrays of it held by orvane::auto_array_ptr (one array delete releases
// every record, and each record its handles).
#include "system/camera.h"
#include "system/multisurfaceframe.h"
#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"
#include "system_davi/primsurfaceframeex.h"

// Which of the three frame handles of a record holds the sprites.
enum SB_SURFACETYPE { SB_SURFACEF = 0, SB_MULTISURFACEF = 1, SB_PRIMSURFACEF = 2 };

class SurfaceBuilder {
 public:
  // One group's pieces. The handles are released in the reverse of their
  // order here (the frames before the surface, the surface before its
  // texture), which is the members' own destruction order; the camera is
  // only looked at.
  struct Surface_t {
    orvane::auto_shared_ptr<Texture> m_smpTexture;
    orvane::auto_shared_ptr<Surface> m_smpSurface;
    orvane::auto_shared_ptr<SurfaceFrame> m_smpSurfaceF;
    orvane::auto_shared_ptr<MultiSurfaceFrame> m_smpMSF;
    orvane::auto_shared_ptr<PrimSurfaceFrameEx> m_smpPrimSF;
    Camera* m_pCamera = nullptr;  // not owned
    SB_SURFACETYPE m_SurfaceType = SB_SURFACEF;
    int m_nObjectNum = 0;
    int m_nObjectTableIdx = 0;
  };
};
