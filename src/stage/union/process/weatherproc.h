#pragma once
// The lake's look for the time of day and the weather. It holds seven hour
// keys of colours and fogs (hours 0, 6, 9, 12, 16, 18, 24), filled once at
// creation from the game state's weather (and the night table over it for
// the special light in free fishing), and every enabled frame it finds
// where the game clock stands between two keys and blends them: byte
// channels as A + t·(B − A) in float, truncated; fog floats unrounded.
//
// Span k runs from key k (exclusive) to key k+1 (inclusive): 06:00:00 is
// span 0 at 1, 06:00:01 span 1 at 1/10,800; only 00:00:00 is span 0 at 0.
// Before the first enabled frame the getters answer key 1 (span 1, t 0),
// and they always answer from the last enabled frame, never the clock.
//
// Children, made in OnCreate in this order: the sky (sky and water
// cameras), the clouds and haze (weather and water cameras), the sun (its
// path, which the light reads), the rain (only in rain with one player),
// and, with bLightEnable and an operator camera, the light-setting
// process. Each enabled frame they get the blended colours: lights, sky,
// clouds (all eight) and haze. Enable shows and hides the sky box, the
// clouds and haze, the rain and the sun's per-frame work together. A clear
// special-light night (free fishing) also gets fifty stars and a moon on
// the weather camera (CreateDarkModel); a star whose random direction is
// zero is left out, the draws still taken.
//
// Refused rather than read out of range: keys outside 0..6, diffuse
// numbers outside 0..3 (ignored, or a zero colour from the getter), a month
// outside the table (the sun takes September's tilt), and key hours that do
// not rise (the span's parameter is clamped to 0..1 instead of dividing by
// zero or reading key 7).
#include <cstdint>

#include "stage/union/classes/chunkload.h"
#include "system/effect/billboardfield.h"
#include "system/material.h"
#include "system/matrix.h"
#include "system/mesh.h"
#include "system/orientationmeshframe.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/type.h"

class BankCameraOperatorProc;
class Camera;
class ChunkLoad;
class GameWork;
class CloudProc;
class LightSetProc;
class RainProc;
class SkyProc;
class SunProc;

struct FOG {
  float m_fMin = 0.0f;
  float m_fMax = 0.0f;
  float m_fNear = 0.0f;
  float m_fFar = 0.0f;
  COLOR m_Color;
};

// One hour key; every colour 0 until a table fills it.
struct WeatherColor {
  std::uint8_t m_uchHour = 0;
  COLOR m_ambient;
  COLOR m_diffuse[4];
  COLOR m_SoraColor;
  COLOR m_KumoColor;
  COLOR m_MoyaColor;
  COLOR m_SunColor;
  FOG m_Ground;
  FOG m_UnderWater;
  FOG WaterSurface1;
  FOG WaterSurface2;
};

// The weather chunk's file and labels: the processes read its blocks by
// these indices (haze and cloud meshes 0-4, the haze's image and palette
// 5-6, the sun's image 7, the flare's 8 and their palette 9, the clouds'
// image and palette 10-11, the rain's streak and splash meshes 12-14 and
// images 15-18, the star mesh 19, the moon's and stars' images 20-23).
inline constexpr const char* kWeatherChunkFile = "WEATHER.CHK";
inline constexpr int kNumWeatherChunkLabels = 24;
extern const CHUNKLABEL kWeatherChunkLabel[kNumWeatherChunkLabels];

class WeatherProc : public Process {
 public:
  static constexpr int kNumKeys = 7;
  // The sun's path shift along z by month (MONTH_KIND order).
  static const float s_fMonth[9];

  WeatherProc(ChunkLoad* lpChunkLoad, BankCameraOperatorProc* lpBankCameraOP, Camera* lpWeatherCamera,
              Camera* lpSkyCamera, Camera* lpRainCamera, Camera* lpWaterCamera, bool bLightEnable);
  ~WeatherProc() override;

  // New process under lpProcess at PRI_LOW, tail.
  static WeatherProc* CreateWeatherProc(Process* lpProcess, ChunkLoad* lpChunkLoad,
                                        BankCameraOperatorProc* lpBankCameraOP, Camera* lpWeatherCamera,
                                        Camera* lpSkyCamera, Camera* lpRainCamera, Camera* lpWaterCamera,
                                        bool bLightEnable);

  // Per-frame work runs only while enabled; passed on to the sun.
  void Enable(bool enable);

  // Blended colours of the current span (see the table in the source).
  void GetAmbientColor(COLOR* rgb) const;
  void GetDiffuseColor(int nNo, COLOR* rgb) const;
  void GetSoraColor(COLOR* rgba) const;
  void GetKumoColor(COLOR* rgba) const;
  void GetMoyaColor(COLOR* rgba) const;
  void GetSunColor(COLOR* rgba) const;
  // The blended ground fog, or the fixed under-water fog while the game
  // camera is below the water surface (y < 0).
  void GetGroundFog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const;
  // Fixed: (70, 255, −5, −266; 10, 40, 40, 128).
  void GetUnderWaterFog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const;
  void GetWaterSurface1Fog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const;
  // Fixed: (50, 255, −1, −200; 10, 40, 40, 128).
  void GetWaterSurface2Fog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const;

  // Key setters: nDay 0 to 6, nID 0 to 3; others ignored.
  void SetDayTime(int nDay, unsigned char uchHour);
  void SetDayAmbientColor(int nDay, COLOR Ambient);
  void SetDayDiffuseColor(int nDay, int nID, COLOR diffuse);
  void SetSoraColor(int nDay, COLOR rgba);
  void SetKumoColor(int nDay, COLOR rgba);
  void SetMoyaColor(int nDay, COLOR rgba);
  void SetSunColor(int nDay, COLOR rgba);
  void SetGroundFog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb);
  void SetUnderWaterFog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb);
  void SetWaterSurface1Fog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb);
  void SetWaterSurface2Fog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb);

  // The tables: key hours, then one look each.
  void SetDayTimeSeason();
  void SetClearWeather();
  void SetCloudyWeather();
  void SetRainWeather();
  void SetDarkWeather();
  // The stars and the moon (weather chunk: star mesh 19, images 22-23; moon
  // images 20-21), replacing any made before.
  void CreateDarkModel();
  // A star's matrix for its four draws: its direction (x, y, z) scaled to
  // fScale, facing the origin, the mesh at 0.04. False (out untouched) for
  // a zero direction.
  static bool StarMatrix(float fScale, float x, float y, float z, Matrix* out);

  // Finds the span for a time of day (seconds since midnight) and sets
  // m_nDay and m_fPar; what Entry does with the clock.
  void SetSpan(std::uint32_t totalSeconds);

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  // Turns the sky cameras, blends for the clock and pushes the colours;
  // always true.
  bool Entry();

  bool m_bEnable = false;
  ChunkLoad* m_lpChunkLoad;
  BankCameraOperatorProc* m_lpBankCameraOP;
  Camera* m_lpWeatherCamera;
  Camera* m_lpSkyCamera;
  Camera* m_lpRainCamera;
  Camera* m_lpWaterCamera;
  bool m_bLightEnable;
  LightSetProc* m_lpLightSetProc = nullptr;
  SunProc* m_lpSunProc = nullptr;
  SkyProc* m_lpSkyProc = nullptr;
  CloudProc* m_lpCloudProc = nullptr;
  RainProc* m_lpRainProc = nullptr;
  GameWork& m_inGameWork;
  int m_nDay = 1;
  float m_fPar = 0.0f;
  WeatherColor m_WeatherColor[kNumKeys];
  int m_nMonth = 0;
  bool m_bSpecialLightFlg = false;
  static constexpr int kNumStars = 50;
  orvane::auto_shared_ptr<TextureImage> m_smpStarTexImage;
  orvane::auto_shared_ptr<TextureImage> m_smpStarPalImage;
  orvane::auto_shared_ptr<Texture> m_smpStarTexture;
  orvane::auto_shared_ptr<Material> m_smpStarMaterial;
  orvane::auto_shared_ptr<Mesh> m_smpStarMesh;
  orvane::auto_shared_ptr<MatrixMeshFrame> m_smpStarMeshFrame[kNumStars];
  orvane::auto_shared_ptr<TextureImage> m_smpMoonTTI;
  orvane::auto_shared_ptr<TextureImage> m_smpMoonPTI;
  orvane::auto_shared_ptr<Texture> m_smpMoonTexture;
  orvane::auto_shared_ptr<Material> m_smpMoonMaterial;
  orvane::auto_shared_ptr<BillBoardField> m_smpMoonBBF;

 private:
  COLOR BlendRGB(COLOR WeatherColor::*field) const;  // alpha 128
  COLOR BlendRGBA(COLOR WeatherColor::*field) const;
  FOG BlendFog(FOG WeatherColor::*field) const;
  static bool KeyOK(int nDay) { return nDay >= 0 && nDay < kNumKeys; }
};
