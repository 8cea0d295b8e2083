#pragma once
// The record a scene's path animation keeps per animated sprite: the
// texture, surface and sprite frame it owns. The process itself lives in
// the scene overlays; this program only declares the record, which the
// overlays keep in arrays held by orvane::auto_array_ptr (one array delete
// releases every record, and each record its handles, frame first).
#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"

class PathAnimeProc {
 public:
  struct Surface_t {
    orvane::auto_shared_ptr<Texture> m_smpTexture;
    orvane::auto_shared_ptr<Surface> m_smpSurface;
    orvane::auto_shared_ptr<SurfaceFrame> m_smpSurfaceF;
  };
};
