/*
 * Blends the lake's light, sky, cloud, haze, sun and fog between seven keys of the day and hands
 * the results to child processes. OnCreate builds the children and fills the key table through the
 * public setters. On each enabled frame Entry turns the sky cameras, lets SetSpan store the
 * current key and blend factor in m_nDay and m_fPar, and then pushes the colours. The getters read
 * those two members, so SetSpan has to run before them. Fogs are not pushed here; whoever needs
 * one asks its getter.
 */
#include "weatherproc.h"

#include <cmath>
#include <cstdio>

#include "stage/union/process/lightsetproc.h"
#include "stage/union/process/cloudproc.h"
#include "stage/union/process/rainproc.h"
#include "stage/union/process/skyproc.h"
#include "stage/union/process/sunproc.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/calc.h"
#include "system/random.h"
#include "system_davi/gamework.h"

// Used as the z part of the sun's radius vector beside a y of 300, so 33 leans the path by about 6
// degrees and -100 by about 18.
const float WeatherProc::s_fMonth[9] = {0.0f, 33.0f, 66.0f, 0.0f, -33.0f, -66.0f, -100.0f, -66.0f, -33.0f};

namespace {

// Hours must rise from key to key, since SetSpan searches them from the back. The closing 24 gives
// the evening span an end at 86,400 seconds.
constexpr std::uint8_t kKeyHours[WeatherProc::kNumKeys] = {0, 6, 9, 12, 16, 18, 24};

// What the getters answer for the water's depths, whatever the table holds.
const FOG kUnderWaterFog{70.0f, 255.0f, -5.0f, -266.0f, COLOR(10, 40, 40, 128)};
const FOG kWaterSurface2Fog{50.0f, 255.0f, -1.0f, -200.0f, COLOR(10, 40, 40, 128)};

// One key of a look table as authored: light and sky colours without the
// fixed alpha 128, cloud, haze and sun with theirs, fogs without their max
// (255) and colour alpha (128).
struct Rgb {
  std::uint8_t r, g, b;
};
struct Rgba {
  std::uint8_t r, g, b, a;
};
struct FogRow {
  float min, fnear, ffar;
  Rgb col;
};
// The other two water fogs have no column because ApplyTable takes them from the constants above.
struct KeyRow {
  Rgb ambient;
  Rgb diffuse[4];
  Rgb sora;
  Rgba kumo, moya, sun;
  FogRow ground, surface1;
};
using Table = KeyRow[WeatherProc::kNumKeys];

// Grey shorthands: G(40) is 40, 40, 40 and gets its alpha of 128 in Col, while G(128, 28) carries
// its own alpha of 28.
constexpr Rgb G(std::uint8_t v) { return {v, v, v}; }
constexpr Rgba G(std::uint8_t v, std::uint8_t a) { return {v, v, v, a}; }

// Clear weather. Keys 0 and 6 match, so midnight is seamless.
constexpr KeyRow kClearMidnight{G(0), {G(0), G(0), G(0), G(0)}, G(0), G(0, 128), G(0, 128), G(0, 128),
                                {30, -1, -10000, G(0)}, {30, -1, -10000, G(0)}};
// Rows follow kKeyHours, so the third is 9:00 and the fourth noon. At 10:30 the sky lies halfway
// between {80, 80, 110} and {90, 110, 230}, which gives 85, 95, 170.
constexpr Table kClear = {
    kClearMidnight,
    {G(15), {G(40), G(45), G(20), G(10)}, {100, 100, 140}, G(128, 28), G(120, 110), {110, 128, 128, 90},
     {30, -10, -11000, {160, 160, 180}}, {60, -1, -20000, {110, 110, 120}}},
    {G(25), {G(50), G(45), G(25), G(15)}, {80, 80, 110}, G(128, 68), G(120, 80), G(128, 128),
     {30, -100, -15000, {130, 130, 150}}, {30, -10, -10000, G(66)}},
    {{38, 38, 35}, {G(60), {43, 45, 47}, G(0), {25, 25, 35}}, {90, 110, 230}, {128, 90, 65, 128}, G(120, 110),
     G(128, 128), {50, -1000, -18000, {110, 110, 150}}, {30, -60, -12000, {60, 60, 70}}},
    {G(30), {{55, 55, 45}, G(25), G(10), G(10)}, {80, 80, 140}, {128, 75, 50, 128}, G(60, 80), G(128, 128),
     {30, -1000, -15000, {70, 70, 80}}, {30, -60, -10000, {40, 40, 50}}},
    {{25, 20, 20}, {{100, 60, 40}, G(20), G(40), G(15)}, {70, 70, 130}, {100, 48, 13, 128}, {60, 35, 2, 120},
     {128, 110, 40, 128}, {30, -100, -20000, {60, 40, 40}}, {30, -30, -10000, {30, 18, 8}}},
    kClearMidnight,
};

// Cloudy: no sun at any hour (colour and alpha 0).
constexpr KeyRow kCloudyMidnight{G(0), {G(0), G(0), G(0), G(0)}, G(0), G(0, 128), G(0, 128), G(0, 0),
                                 {45, -1, -10000, G(0)}, {45, -1, -10000, G(0)}};
constexpr Table kCloudy = {
    kCloudyMidnight,
    {G(35), {G(30), G(35), G(5), G(0)}, G(120), G(120, 28), G(120, 120), G(0, 0), {45, -10, -10000, G(198)},
     {45, -1, -20000, G(100)}},
    {G(35), {G(35), G(35), G(10), G(0)}, G(110), G(110, 68), G(120, 80), G(0, 0), {45, -100, -15000, G(198)},
     {45, -10, -10000, G(100)}},
    {G(35), {G(40), G(35), G(15), G(0)}, G(100), G(100, 128), G(120, 110), G(0, 0), {45, -1000, -10000, G(160)},
     {50, -60, -10000, G(80)}},
    {G(30), {G(30), G(30), G(10), G(0)}, G(90), G(50, 128), G(50, 80), G(0, 0), {45, -1000, -15000, G(140)},
     {45, -60, -10000, G(70)}},
    {G(30), {G(25), G(25), G(5), G(0)}, G(80), G(30, 128), G(0, 100), G(0, 0), {45, -100, -20000, G(80)},
     {45, -30, -10000, G(50)}},
    kCloudyMidnight,
};

// Rain: no sun either; thin clouds.
constexpr KeyRow kRainMidnight{G(0), {G(0), G(0), G(0), G(0)}, G(0), G(0, 128), G(0, 128), G(0, 0),
                               {60, -1, -8000, G(0)}, {60, -1, -10000, G(0)}};
// The ground fog keeps its minimum of 60 and its far value of -8000 in all rows, so through the
// day only its near value and colour move.
constexpr Table kRain = {
    kRainMidnight,
    {G(32), {G(30), G(35), G(10), G(0)}, G(100), G(60, 30), G(120, 120), G(0, 0), {60, -10, -8000, G(130)},
     {60, -1, -16000, G(120)}},
    {G(35), {G(35), G(35), G(10), G(0)}, G(100), G(70, 40), G(120, 80), G(0, 0), {60, -10, -8000, G(130)},
     {60, -1, -17000, G(120)}},
    {G(35), {G(35), G(35), G(15), G(0)}, G(90), G(60, 60), G(120, 110), G(0, 0), {60, -10, -8000, G(130)},
     {60, -1, -18000, G(120)}},
    {G(25), {G(25), G(30), G(10), G(0)}, G(90), G(50, 80), G(60, 80), G(0, 0), {60, -10, -8000, G(110)},
     {60, -1, -17000, G(100)}},
    {G(20), {G(20), G(30), G(5), G(0)}, G(80), G(40, 80), G(0, 100), G(0, 0), {60, -10, -8000, G(50)},
     {60, -1, -16000, G(60)}},
    kRainMidnight,
};

// The special-light night: one look at every hour.
constexpr KeyRow kNight{{30, 30, 40},      {{10, 10, 5}, {5, 5, 15}, G(5), G(0)}, {0, 0, 10},
                        {20, 20, 27, 30},  {30, 30, 20, 80},                      G(0, 0),
                        {0, -100, -8000, {10, 10, 0}}, {60, -1, -20000, {30, 30, 20}}};
// Blending two equal keys gives the same key back for any m_fPar, so the clock has no effect on
// this look.
constexpr Table kDark = {kNight, kNight, kNight, kNight, kNight, kNight, kNight};

COLOR Col(Rgb c) { return COLOR(c.r, c.g, c.b, 128); }
COLOR Col(Rgba c) { return COLOR(c.r, c.g, c.b, c.a); }

// Every colour and fog of all seven keys, through the setters, in the
// authored order (ambient, diffuse key by key, sky, cloud, haze, sun, then
// the four fogs), each for keys 0 to 6.
void ApplyTable(WeatherProc* w, const Table& t) {
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) w->SetDayAmbientColor(k, Col(t[k].ambient));
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) {
    for (int i = 0; i < 4; ++i) w->SetDayDiffuseColor(k, i, Col(t[k].diffuse[i]));
  }
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) w->SetSoraColor(k, Col(t[k].sora));
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) w->SetKumoColor(k, Col(t[k].kumo));
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) w->SetMoyaColor(k, Col(t[k].moya));
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) w->SetSunColor(k, Col(t[k].sun));
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) {
    const FogRow& f = t[k].ground;
    w->SetGroundFog(k, f.min, 255.0f, f.fnear, f.ffar, Col(f.col));
  }
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) {
    const FOG& f = kUnderWaterFog;
    // The same values go into all seven keys, so even a blend of them would not change with the
    // hour.
    w->SetUnderWaterFog(k, f.m_fMin, f.m_fMax, f.m_fNear, f.m_fFar, f.m_Color);
  }
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) {
    const FogRow& f = t[k].surface1;
    w->SetWaterSurface1Fog(k, f.min, 255.0f, f.fnear, f.ffar, Col(f.col));
  }
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) {
    const FOG& f = kWaterSurface2Fog;
    w->SetWaterSurface2Fog(k, f.m_fMin, f.m_fMax, f.m_fNear, f.m_fFar, f.m_Color);
  }
}

// Truncates instead of rounding: 40 toward 45 at 0.5 is 42.5 and gives 42. A NaN fails the first
// comparison and ends as 0.
std::uint8_t BlendByte(std::uint8_t a, std::uint8_t b, float t) {
  const float fa = static_cast<float>(a);
  const float v = fa + t * (static_cast<float>(b) - fa);
  // Between a and b for t in 0..1; guarded anyway so no value leaves a byte.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(static_cast<unsigned int>(v));
}

float BlendFloat(float a, float b, float t) { return a + t * (b - a); }

// Writes through all five pointers without a test, so callers of the fog getters must pass every
// one of them.
void PutFog(const FOG& f, float* min, float* max, float* fnear, float* ffar, COLOR* rgb) {
  *min = f.m_fMin;
  *max = f.m_fMax;
  *fnear = f.m_fNear;
  *ffar = f.m_fFar;
  *rgb = f.m_Color;
}

}  // namespace

// The position in this list is the label the code asks for by number: 8 and 9 for the flare, 19
// for the star mesh, 20 and 21 for the moon, 22 and 23 for the stars' image and palette. Inserting
// or moving an entry shifts those numbers.
const CHUNKLABEL kWeatherChunkLabel[kNumWeatherChunkLabels] = {
    {"MOYAMESH", CT_MESH}, {"CLOUDM1", CT_MESH},  {"CLOUDM2", CT_MESH},  {"CLOUDM3", CT_MESH},
    {"CLOUDM4", CT_MESH},  {"MOYATEX", CT_TEX},   {"MOYAPAL", CT_PAL},   {"SUNTEX", CT_TEX},
    {"FLARETEX", CT_TEX},  {"SUNPAL", CT_PAL},    {"CLOUDTEX", CT_TEX},  {"CLOUDPAL", CT_PAL},
    {"RAINMESH", CT_MESH}, {"GRAINM0", CT_MESH},  {"GRAINM1", CT_MESH},  {"RAINTEX", CT_TEX},
    {"RAINPAL", CT_PAL},   {"GRAINTEX", CT_TEX},  {"GRAINPAL", CT_PAL},  {"STARMESH", CT_MESH},
    {"MOONTEX", CT_TEX},   {"MOONPAL", CT_PAL},   {"STARTEX", CT_TEX},   {"STARPAL", CT_PAL},
};

// Only stores its arguments; the children and the key table come in OnCreate.
WeatherProc::WeatherProc(ChunkLoad* lpChunkLoad, BankCameraOperatorProc* lpBankCameraOP, Camera* lpWeatherCamera,
                         Camera* lpSkyCamera, Camera* lpRainCamera, Camera* lpWaterCamera, bool bLightEnable)
    : m_lpChunkLoad(lpChunkLoad),
      m_lpBankCameraOP(lpBankCameraOP),
      m_lpWeatherCamera(lpWeatherCamera),
      m_lpSkyCamera(lpSkyCamera),
      m_lpRainCamera(lpRainCamera),
      m_lpWaterCamera(lpWaterCamera),
      m_bLightEnable(bLightEnable),
      m_inGameWork(*GameWork::Instance()) {
  SetProcessName("WeatherProc");
}

WeatherProc* WeatherProc::CreateWeatherProc(Process* lpProcess, ChunkLoad* lpChunkLoad,
                                            BankCameraOperatorProc* lpBankCameraOP, Camera* lpWeatherCamera,
                                            Camera* lpSkyCamera, Camera* lpRainCamera, Camera* lpWaterCamera,
                                            bool bLightEnable) {
  WeatherProc* p = new WeatherProc(lpChunkLoad, lpBankCameraOP, lpWeatherCamera, lpSkyCamera, lpRainCamera,
                                   lpWaterCamera, bLightEnable);
  p->Create(lpProcess, PRI_LOW, PP_TAIL);
  return p;
}

// Children are tested for null because some exist only in certain set-ups, such as the rain. The
// light process is not told: while this process is disabled Entry pushes nothing, so the lights
// keep the last colours they were given.
void WeatherProc::Enable(bool enable) {
  m_bEnable = enable;
  if (m_lpSkyProc != nullptr) m_lpSkyProc->Enable(enable);
  if (m_lpSunProc != nullptr) m_lpSunProc->Enable(enable);
  if (m_lpCloudProc != nullptr) m_lpCloudProc->Enable(enable);
  if (m_lpRainProc != nullptr) m_lpRainProc->Enable(enable);
}

// ---- key setters -----------------------------------------------------------

void WeatherProc::SetDayTime(int nDay, unsigned char uchHour) {
  // Like all the key setters, ignores a key outside the table without a message, so a wrong index
  // shows only as a look that does not change.
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_uchHour = uchHour;
}
void WeatherProc::SetDayAmbientColor(int nDay, COLOR Ambient) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_ambient = Ambient;
}
void WeatherProc::SetDayDiffuseColor(int nDay, int nID, COLOR diffuse) {
  // The light number is checked as well, because the array holds four diffuse colours per key.
  if (KeyOK(nDay) && nID >= 0 && nID < 4) m_WeatherColor[nDay].m_diffuse[nID] = diffuse;
}
void WeatherProc::SetSoraColor(int nDay, COLOR rgba) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_SoraColor = rgba;
}
void WeatherProc::SetKumoColor(int nDay, COLOR rgba) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_KumoColor = rgba;
}
void WeatherProc::SetMoyaColor(int nDay, COLOR rgba) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_MoyaColor = rgba;
}
void WeatherProc::SetSunColor(int nDay, COLOR rgba) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_SunColor = rgba;
}
void WeatherProc::SetGroundFog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_Ground = FOG{min, max, fnear, ffar, rgb};
}
void WeatherProc::SetUnderWaterFog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].m_UnderWater = FOG{min, max, fnear, ffar, rgb};
}
void WeatherProc::SetWaterSurface1Fog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].WaterSurface1 = FOG{min, max, fnear, ffar, rgb};
}
void WeatherProc::SetWaterSurface2Fog(int nDay, float min, float max, float fnear, float ffar, COLOR rgb) {
  if (KeyOK(nDay)) m_WeatherColor[nDay].WaterSurface2 = FOG{min, max, fnear, ffar, rgb};
}

// ---- tables ----------------------------------------------------------------

void WeatherProc::SetDayTimeSeason() {
  // The hours are kept apart from the looks. They must be in place before the first SetSpan, which
  // takes both ends of its span from them.
  for (int k = 0; k < kNumKeys; ++k) SetDayTime(k, kKeyHours[k]);
}
// Each of these four replaces all colours and fogs of all keys but leaves the hours alone, so one
// look can be put over another without calling SetDayTimeSeason again.
void WeatherProc::SetClearWeather() { ApplyTable(this, kClear); }
void WeatherProc::SetCloudyWeather() { ApplyTable(this, kCloudy); }
void WeatherProc::SetRainWeather() { ApplyTable(this, kRain); }
void WeatherProc::SetDarkWeather() { ApplyTable(this, kDark); }

// ---- blend -----------------------------------------------------------------

void WeatherProc::SetSpan(std::uint32_t totalSeconds) {
  // The last key strictly before the clock; key 0 at midnight itself.
  int day = kNumKeys - 1;
  std::uint32_t start = 0;
  for (; day >= 0; --day) {
    start = 3600u * m_WeatherColor[day].m_uchHour;
    // With the strict comparison, noon exactly still belongs to the span from 9:00 and gets a
    // factor of 1. That is the same look as key 3 with a factor of 0, so nothing jumps at a key.
    if (start < totalSeconds) break;
  }
  // At 0 seconds no key lies before the clock and the loop runs out at -1, which must not be used
  // as an index.
  if (day < 0) {
    day = 0;
    start = 3600u * m_WeatherColor[0].m_uchHour;
  }
  // Key 6 never starts a span with the authored hours; with others it would
  // blend toward a key past the table.
  if (day > kNumKeys - 2) {
    day = kNumKeys - 2;
    start = 3600u * m_WeatherColor[day].m_uchHour;
  }
  const std::uint32_t end = 3600u * m_WeatherColor[day + 1].m_uchHour;
  m_nDay = day;
  // An empty or reversed span would divide by zero or wrap the unsigned subtraction below. The
  // clock standing on the span's start, as at midnight, also ends here and shows the first key
  // unblended.
  if (end <= start || totalSeconds <= start) {
    m_fPar = totalSeconds >= end && end > start ? 1.0f : 0.0f;
    return;
  }
  const float par = static_cast<float>(totalSeconds - start) / static_cast<float>(end - start);
  // A clock past the span's end holds the last key instead of running beyond it, which also keeps
  // BlendFloat within its two ends.
  m_fPar = par > 1.0f ? 1.0f : par;
}

// The pointer to member lets one routine serve several fields. The alpha is set to 128 whatever
// the keys hold.
COLOR WeatherProc::BlendRGB(COLOR WeatherColor::*field) const {
  COLOR c = BlendRGBA(field);
  c.a = 128;
  return c;
}

COLOR WeatherProc::BlendRGBA(COLOR WeatherColor::*field) const {
  // The key after m_nDay exists because SetSpan never stores more than kNumKeys - 2.
  const COLOR& a = m_WeatherColor[m_nDay].*field;
  const COLOR& b = m_WeatherColor[m_nDay + 1].*field;
  return COLOR(BlendByte(a.r, b.r, m_fPar), BlendByte(a.g, b.g, m_fPar), BlendByte(a.b, b.b, m_fPar),
               BlendByte(a.a, b.a, m_fPar));
}

// Limits and colour share the one factor, so they move together; the colour's alpha is fixed at
// 128, not blended.
FOG WeatherProc::BlendFog(FOG WeatherColor::*field) const {
  const FOG& a = m_WeatherColor[m_nDay].*field;
  const FOG& b = m_WeatherColor[m_nDay + 1].*field;
  FOG f;
  f.m_fMin = BlendFloat(a.m_fMin, b.m_fMin, m_fPar);
  f.m_fMax = BlendFloat(a.m_fMax, b.m_fMax, m_fPar);
  f.m_fNear = BlendFloat(a.m_fNear, b.m_fNear, m_fPar);
  f.m_fFar = BlendFloat(a.m_fFar, b.m_fFar, m_fPar);
  f.m_Color = COLOR(BlendByte(a.m_Color.r, b.m_Color.r, m_fPar), BlendByte(a.m_Color.g, b.m_Color.g, m_fPar),
                    BlendByte(a.m_Color.b, b.m_Color.b, m_fPar), 128);
  return f;
}

void WeatherProc::GetAmbientColor(COLOR* rgb) const { *rgb = BlendRGB(&WeatherColor::m_ambient); }

void WeatherProc::GetDiffuseColor(int nNo, COLOR* rgb) const {
  // A light number out of range answers black with alpha 128, so the caller's colour is written in
  // either case.
  if (nNo < 0 || nNo >= 4) {
    *rgb = COLOR(0, 0, 0, 128);
    return;
  }
  // Written out here because a pointer to member cannot name a single element of the m_diffuse
  // array.
  const COLOR& a = m_WeatherColor[m_nDay].m_diffuse[nNo];
  const COLOR& b = m_WeatherColor[m_nDay + 1].m_diffuse[nNo];
  *rgb = COLOR(BlendByte(a.r, b.r, m_fPar), BlendByte(a.g, b.g, m_fPar), BlendByte(a.b, b.b, m_fPar), 128);
}

// The sky goes through BlendRGB and is opaque by rule, while cloud, haze and sun also blend their
// alpha. In clear weather the cloud alpha goes from 28 at 6:00 to 68 at 9:00, so it is 48 at 7:30.
void WeatherProc::GetSoraColor(COLOR* rgba) const { *rgba = BlendRGB(&WeatherColor::m_SoraColor); }
void WeatherProc::GetKumoColor(COLOR* rgba) const { *rgba = BlendRGBA(&WeatherColor::m_KumoColor); }
void WeatherProc::GetMoyaColor(COLOR* rgba) const { *rgba = BlendRGBA(&WeatherColor::m_MoyaColor); }
void WeatherProc::GetSunColor(COLOR* rgba) const { *rgba = BlendRGBA(&WeatherColor::m_SunColor); }

void WeatherProc::GetGroundFog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const {
  // Below the water's surface at y 0 the camera gets the underwater fog, whatever the hour. A
  // height of exactly 0 counts as above, and so does having no camera operator.
  if (m_lpBankCameraOP != nullptr && m_lpBankCameraOP->GetPosition().y < 0.0f) {
    GetUnderWaterFog(min, max, fnear, ffar, rgb);
    return;
  }
  PutFog(BlendFog(&WeatherColor::m_Ground), min, max, fnear, ffar, rgb);
}

void WeatherProc::GetUnderWaterFog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const {
  PutFog(kUnderWaterFog, min, max, fnear, ffar, rgb);
}

// Unlike the ground fog, this one does not look at the camera's height and follows the clock above
// and below the surface.
void WeatherProc::GetWaterSurface1Fog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const {
  PutFog(BlendFog(&WeatherColor::WaterSurface1), min, max, fnear, ffar, rgb);
}

void WeatherProc::GetWaterSurface2Fog(float* min, float* max, float* fnear, float* ffar, COLOR* rgb) const {
  PutFog(kWaterSurface2Fog, min, max, fnear, ffar, rgb);
}

// ---- process ---------------------------------------------------------------

bool WeatherProc::OnCreate() {
  // The special light counts only in free fishing. The flag brings the dark look in any weather,
  // but stars and moon only when the weather is clear.
  if (m_inGameWork.m_nGameMode == FREEFISHING_MODE && m_inGameWork.m_bSpecialLight != 0) {
    m_bSpecialLightFlg = true;
  }
  m_nMonth = m_inGameWork.m_nMonth;
  float tilt = 0.0f;
  // Checked before indexing; a month outside the table leaves the tilt at 0, the value that entry
  // 0 also has.
  if (m_nMonth >= 0 && m_nMonth < MONTH_KIND_MAX) {
    tilt = s_fMonth[m_nMonth];
  } else {
    std::fprintf(stderr, "weather: month %d is not in the table: the sun takes September's path\n", m_nMonth);
  }
  const int nWeather = m_inGameWork.m_nWeather;

  m_lpSkyProc = SkyProc::CreateSkyProc(this, m_lpSkyCamera, m_lpWaterCamera);
  // Stars and moon before the clouds: they stand first on the weather camera.
  if (m_bSpecialLightFlg && nWeather == WEATHER_CLEAR) CreateDarkModel();
  m_lpCloudProc = CloudProc::CreateCloudProc(this, m_lpChunkLoad, m_lpWeatherCamera, m_lpWaterCamera);

  CameraEx* mainCamera = nullptr;
  if (m_lpBankCameraOP != nullptr && m_lpBankCameraOP->m_CameraTbl.size() > 0) {
    // The last camera in the operator's table serves as the main one, for the sun here and as a
    // condition for the lights further down.
    mainCamera = m_lpBankCameraOP->m_CameraTbl[m_lpBankCameraOP->m_CameraTbl.size() - 1];
  } else {
    std::fprintf(stderr, "weather: the camera operator has no camera: no lights\n");
  }
  m_lpSunProc = SunProc::CreateSunProc(this, m_lpChunkLoad, m_lpWeatherCamera, mainCamera);
  Process::SendMessage(m_lpSunProc);
  // A pitch of -23 degrees and no yaw, the same in every month.
  m_lpSunProc->SetSunMtx(POINT2D(-23.0f, 0.0f));
  // The month changes only z, so the vector also grows a little with the tilt: 66 makes it about
  // 307 long instead of 300.
  m_lpSunProc->SetSunRotPos(POINT3D(0.0f, 300.0f, tilt, 1.0f));
  // With any player count but one, the sun process is switched off unless the weather is clear.
  // With one player it stays on, and in cloudy or rainy weather the table's black sun with alpha 0
  // takes effect instead.
  if (m_inGameWork.GetPlayerInfoTableNum() != 1) {
    if (nWeather != WEATHER_CLEAR) m_lpSunProc->Enable(false);
  } else if (nWeather == WEATHER_RAIN) {
    // No rain for two: a split screen has no rain camera of its own.
    m_lpRainProc = RainProc::CreateRainProc(this, m_lpChunkLoad, m_lpRainCamera);
  }

  // Made after the sun because it is handed the sun process, whose position it reads.
  if (m_bLightEnable && mainCamera != nullptr) {
    m_lpLightSetProc = LightSetProc::CreateLightSetProc(this, m_lpBankCameraOP, PRI_LOW, PP_TAIL);
    m_lpLightSetProc->m_lpSunProc = m_lpSunProc;
  }

  SetDayTimeSeason();
  // Clear weather is also the fallback for a value that is neither cloudy nor rain.
  switch (nWeather) {
    case WEATHER_CLOUDY:
      SetCloudyWeather();
      break;
    case WEATHER_RAIN:
      SetRainWeather();
      break;
    default:
      SetClearWeather();
      break;
  }
  // Has to follow the switch, because it overwrites the look chosen there; in the other order the
  // weather's table would win.
  if (m_bSpecialLightFlg) SetDarkWeather();
  return true;
}

WeatherProc::~WeatherProc() {
  // Moon, then stars, each object before what it draws with.
  m_smpMoonBBF.reset();
  m_smpMoonMaterial.reset();
  m_smpMoonTexture.reset();
  m_smpMoonPTI.reset();
  m_smpMoonTTI.reset();
  for (int i = kNumStars - 1; i >= 0; --i) m_smpStarMeshFrame[i].reset();
  m_smpStarMesh.reset();
  m_smpStarMaterial.reset();
  m_smpStarTexture.reset();
  m_smpStarPalImage.reset();
  m_smpStarTexImage.reset();
}

// Puts a star at distance fScale in the direction (x, y, z) and turns it to face the origin. For
// (0, 0, 5) and 30 the position is (0, 0, 30), look (0, 0, -1), wing (-1, 0, 0) and up (0, 1, 0).
// Only the direction of the input counts, not its length.
bool WeatherProc::StarMatrix(float fScale, float x, float y, float z, Matrix* out) {
  const float len = std::sqrt(x * x + y * y + z * z);
  // A zero vector has no direction and would divide by zero. The negated test also catches NaN,
  // and out is left untouched on failure.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  const POINT3D pos(x / len * fScale, y / len * fScale, z / len * fScale, 1.0f);
  // look: from the star toward the origin; wing = up × look; up = look × wing.
  const float lx = -x / len, ly = -y / len, lz = -z / len;
  const float wx = lz, wy = 0.0f, wz = -lx;  // (0, 1, 0) × look
  const float ux = ly * wz - lz * wy, uy = lz * wx - lx * wz, uz = lx * wy - ly * wx;
  const float rows[3][3] = {{wx, wy, wz}, {ux, uy, uz}, {lx, ly, lz}};
  // Must come first: the loops fill only the upper three by three and the lines after them the
  // position in row 3, so the fourth column keeps what this call sets.
  out->InitMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->m_element[r][c] = 0.04f * rows[r][c];
  out->m_element[3][0] = pos.x;
  out->m_element[3][1] = pos.y;
  out->m_element[3][2] = pos.z;
  return true;
}

// Stars and moon are independent: missing images for one leave it out while the other is still
// made.
void WeatherProc::CreateDarkModel() {
  // Stars.
  m_smpStarTexImage = WeatherTextureImage(m_lpChunkLoad, 22, "the stars' image");
  m_smpStarPalImage = WeatherTextureImage(m_lpChunkLoad, 23, "the stars' palette");
  if (m_smpStarTexImage.get() != nullptr && m_smpStarPalImage.get() != nullptr) {
    m_smpStarTexture = Texture::Create(m_smpStarTexImage.get(), m_smpStarPalImage.get());
    Material* m = Material::Create();
    m_smpStarMaterial = m;
    m->SetTexture(m_smpStarTexture.get());
    m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusBilinear);
    m->m_nStatus = static_cast<uint16_t>(m->m_nStatus & ~Material::kStatusMipMap);
    m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusSourceAlpha);
    m->m_nStatus = static_cast<uint16_t>(m->m_nStatus & ~Material::kStatusAlphaTest);
    // With additive blending and a low alpha of 32, a star only brightens the sky a little.
    m->m_color = COLOR(128, 128, 96, 32);
    m->m_nAlphaMode = ALPHA_ADD;
    m->m_nZMode = ZMODE_KEEP;
    m->m_bModifiedDL = 1;
    m_smpStarMesh = WeatherMesh(m_lpChunkLoad, 19, m, 6, "the star");
  }
  for (int j = 0; j < kNumStars; ++j) {
    // Emptied first, because the continues below would otherwise leave an old frame in the slot.
    m_smpStarMeshFrame[j].reset();
    // The four draws are taken for every star, so one left out does not
    // move the others.
    const float fScale = static_cast<float>(MaxRand(15) + 25);
    // x and z are centred around 0, but y is not shifted and stays at 0 or above, so no star is
    // placed below the horizon.
    const float x = static_cast<float>(MaxRand(20)) - 10.0f;
    const float y = static_cast<float>(MaxRand(5));
    const float z = static_cast<float>(MaxRand(20)) - 10.0f;
    Matrix mtx;
    // A draw with x, y and z all 0 has no direction; StarMatrix refuses it and the night has one
    // star fewer.
    if (m_smpStarMesh.get() == nullptr || !StarMatrix(fScale, x, y, z, &mtx)) continue;
    MatrixMeshFrame* f = MatrixMeshFrame::Create(m_lpWeatherCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    if (f == nullptr) continue;
    m_smpStarMeshFrame[j] = f;
    // All the stars point at this one mesh, which is why the destructor drops the frames before
    // the mesh.
    f->m_lpMesh = m_smpStarMesh.get();
    f->m_bWorldCull = 0;
    f->SetMatrix(&mtx);
  }
  // Moon.
  m_smpMoonTTI = WeatherTextureImage(m_lpChunkLoad, 20, "the moon's image");
  m_smpMoonPTI = WeatherTextureImage(m_lpChunkLoad, 21, "the moon's palette");
  // Drawn before the early return, so the random sequence moves on by the same amount whether or
  // not the moon's images are there.
  const unsigned int nDeadMoon = MaxRand(1000);
  if (m_smpMoonTTI.get() == nullptr || m_smpMoonPTI.get() == nullptr || m_lpWeatherCamera == nullptr) return;
  m_smpMoonTexture = Texture::Create(m_smpMoonTTI.get(), m_smpMoonPTI.get());
  Material* m = Material::Create();
  m_smpMoonMaterial = m;
  m->SetTexture(m_smpMoonTexture.get());
  // The moon is drawn without the depth test; the stars' material above leaves that flag as it
  // was.
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus & ~Material::kStatusZTest);
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusBilinear);
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus & ~Material::kStatusMipMap);
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusSourceAlpha);
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus & ~Material::kStatusAlphaTest);
  m->m_color = COLOR(128, 128, 112, 128);
  // One night in a thousand the moon rises red.
  if (nDeadMoon == 4) m->m_color = COLOR(128, 60, 55, 128);
  m->m_nAlphaMode = ALPHA_MUL;
  m->m_nZMode = ZMODE_KEEP;
  m->m_bModifiedDL = 1;
  BillBoardField* f = BillBoardField::Create(1, m_lpWeatherCamera, m, nullptr, 1, 1, false);
  if (f == nullptr) return;
  m_smpMoonBBF = f;
  f->CreateObjectAll();
  POINT2D size(90.0f, 90.0f);
  // A fixed place, about 17 degrees up and 522 away, so the moon does not travel with the clock.
  POINT3D at(0.0f, 150.0f, 500.0f, 1.0f);
  f->SetSize(0, &size);
  f->SetPosition(0, &at);
  f->EnableAll(true);
}

bool WeatherProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool WeatherProc::Entry() {
  // While disabled the cameras and the blend stay as they are, so the getters go on answering for
  // the last enabled frame.
  if (!m_bEnable) return true;
  // The sky cameras turn with the game camera; the reflection with its
  // mirror image.
  if (m_lpBankCameraOP != nullptr) {
    // Only the direction is taken over, not the position, so walking along the lake does not bring
    // the sky any nearer.
    const POINT3D look = SubPoint3D(m_lpBankCameraOP->GetLookPos(), m_lpBankCameraOP->GetPosition());
    if (m_lpSkyCamera != nullptr) m_lpSkyCamera->m_look = look;
    if (m_lpWeatherCamera != nullptr) m_lpWeatherCamera->m_look = look;
    // The reflection looks along the same line flipped in y: a look of (0, -5, 10) becomes (0, 5,
    // 10).
    if (m_lpWaterCamera != nullptr) m_lpWaterCamera->m_look = POINT3D(look.x, -look.y, look.z, 1.0f);
  }
  // Has to come before the getters below, or they would blend with the previous frame's key and
  // factor.
  SetSpan(m_inGameWork.m_gametime.GetTotalSeconds());
  if (m_lpLightSetProc != nullptr) {
    COLOR c;
    GetAmbientColor(&c);
    m_lpLightSetProc->SetAmbientColor(c);
    for (int i = 0; i < 4; ++i) {
      GetDiffuseColor(i, &c);
      m_lpLightSetProc->SetDiffuseColor(i, c);
    }
  }
  COLOR c;
  GetSoraColor(&c);
  if (m_lpSkyProc != nullptr) m_lpSkyProc->SetSkyColor(c.r, c.g, c.b, c.a);
  if (m_lpCloudProc != nullptr) {
    GetKumoColor(&c);
    m_lpCloudProc->SetCloudColor(c.r, c.g, c.b, c.a, -1);
    GetMoyaColor(&c);
    m_lpCloudProc->SetMoyaColor(c.r, c.g, c.b, c.a);
  }
  // Billboard, flare and glare share one blended colour, so they redden together toward evening;
  // the glare takes no alpha.
  if (m_lpSunProc != nullptr) {
    GetSunColor(&c);
    m_lpSunProc->SetSunColor(c.r, c.g, c.b, c.a);
    m_lpSunProc->SetLensColor(c.r, c.g, c.b, c.a);
    m_lpSunProc->SetFadeColor(c.r, c.g, c.b);
  }
  // The moon last, after every push.
  if (m_smpMoonBBF.get() != nullptr) m_smpMoonBBF->Update(false);
  return true;
}
