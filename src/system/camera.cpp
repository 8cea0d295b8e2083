#include "camera.h"

Camera* Camera::m_lpRootCamera = nullptr;
