#pragma once
// The lake world the lake scenes stand on: the cameras in their drawing
// order, the chunk files of the lake and its weather, the lake's collision
// set, its drawn bed and water surface, the game clock and the weather. A
// scene holds one as a member, sets the outing and makes the cameras when
// it is created, polls the loads once a picture, builds when they are in,
// and aims the sky's cameras with its view each picture; what the scene
// adds (angler, lure, fish, the game camera, its own files) it makes itself
// on the cameras this gives.
//
// Order of making (drawing order is creation order): the water camera (at
// the origin, turned with the view mirrored in the water's plane: the sky
// as the water reflects it), the sky camera and the weather camera (at the
// origin, turned with the view: the sky, clouds and sun are infinitely
// far), the lake's camera (one bank camera on a BankCameraOperatorProc, the
// last camera the weather's lights read), the rain camera. The water
// camera is drawn first so that what it leaves on the screen is painted
// over by the sky; its finished picture is captured into a 64 x 64 image
// that the water surface wears as its sphere map, so the water shows the
// weather's sky (its colour through the day, cloud, rain and night) as a
// reflection. The build: the lake set, the bed (a MultiGroundBuilder of the
// lake model's ground table: one background multi-mesh frame on the lake's
// camera holding the bed's lake-bottom mesh, which that frame hands its
// camera's position each picture),
// the water (Water2, 32 x 32 cells over the whole lake at y 0), then the
// clock process (running) and the weather (sky, clouds, sun, rain, the
// light setting on the operator's camera, and the sky box, clouds and haze
// on the water camera). The weather's pieces are made in its first walk
// and shown by ShowWeather after it.
//
// A collision set that cannot be built fails the build (with a message
// naming the scene); a bed that is missing or broken is left out with a
// message and the lake is drawn without it.
//
// Ownership: the lake set, the bed, the water and its reflection image, the
// chunk loads, the viewport and its clip region are this object's and end
// with it (Release, or the destructor). It lives inside the scene's process, on the engine heap: a member added
// here grows every scene that holds one and moves what they allocate after.
// Processes it made are children of the scene's process and must be gone
// before Release: the scene deletes its children first.
#include <span>

#include "system/type.h"
#include "system_davi/gamekind.h"

class BankCamera;
class BankCameraOperatorProc;
class Camera;
class ChunkLoad;
class ClipRegion;
class DrawSortProc;
class FBTextureImage;
class LakeScenery;
class Material;
class Mesh;
class MeshFrame;
class MultiGroundBuilder;
class Process;
class Texture;
struct FOGVALUE;
class TimeManagerProc;
class Topographies;
class ViewPortEx;
class Water2;
class WeatherProc;

class LakeWorld {
 public:
  LakeWorld() = default;
  ~LakeWorld() { Release(); }
  LakeWorld(const LakeWorld&) = delete;
  LakeWorld& operator=(const LakeWorld&) = delete;

  // The outing the lake scenes play in GameWork: nMode on the first lake,
  // the normal clock. The month and the weather stay as the game state
  // holds them (the month's calculation draws the weather); the hour and
  // the clock's speed are each scene's own.
  static void SetOuting(GAMEMODE nMode);
  // The cameras over the whole 640 x 448 authoring screen (one resizable
  // viewport, ViewPortEx, and one clip region, near -1, shared), looking from
  // eye to look; the operator is entered under lpParent. A plain daylight
  // on the lake's camera until the light setting's first frame.
  void MakeCameras(Process* lpParent, const POINT3D& eye, const POINT3D& look);
  // Starts "LAKETOPO.CHK", the lake model and "WEATHER.CHK"
  // (StartLakeLoads, then StartWeatherLoad). A scene with files of its own
  // starts them around the two halves, in the order it wants them made.
  void StartLoads();
  void StartLakeLoads();
  void StartWeatherLoad();
  // One step of every load: the lake's, the scene's lpBefore, the
  // weather's, the scene's lpAfter, the shore's, in that order (the order decides when
  // each file's first read is asked for and where its buffer lands in the
  // heap). True once all are in; false until the world's loads are started.
  // The scene's loads stay the scene's: it ends them itself.
  bool LoadsDone(std::span<ChunkLoad* const> lpBefore = {}, std::span<ChunkLoad* const> lpAfter = {});
  // The lake set, bed and water; false (message prefixed by lpszWho) when
  // the collision set cannot be built.
  bool BuildLake(const char* lpszWho);
  // The shore's scenery as the demo scenes show it: "LKSCENE.CHK" started
  // here (stepped after every other load), then built by BuildShore as
  // copies in multi-mesh frames on the lake's camera
  // (LakeScenery::CreateCopies: a MultiGroundBuilder per model), fogged by
  // StepWater with the weather's ground fog once it shows. A broken file
  // leaves the shore bare with a message prefixed by lpszWho.
  void StartShoreLoad();
  void BuildShore(const char* lpszWho);
  // The running clock and the weather, with lights, under lpParent.
  void BuildWeather(Process* lpParent);
  // The weather's pieces show (once; after its first walk).
  void ShowWeather();
  // The depth sort of the scene's models on the lake's camera, a child of
  // lpParent: far models drawn first, and a model on the other side of the
  // water from the camera before all others (a fish seen from above the
  // water, the angler seen from below it). SortModel registers a model's
  // root frame (null, or past the sort's 64, is left out); a registered
  // frame must live as long as the sort, i.e. as long as the scene.
  void MakeDepthSort(Process* lpParent);
  void SortModel(MeshFrame* lpFrame);
  // The sky and weather cameras turn with the view, the water camera with
  // its mirror image, the rain camera takes it.
  void AimSky(const POINT3D& eye, const POINT3D& look);
  // One step of the lake's surfaces (once a picture): the water's ripple,
  // the bed's scrolling pass, and, once the weather shows, the bed's fog
  // from the weather's ground fog.
  void StepWater();
  // The weather's ground fog (under water when the lake's camera is), for
  // what the scene fogs with the bed; false until the weather shows.
  bool GetGroundFog(FOGVALUE* lpFog) const;
  // Everything this owns, ended; safe to call twice.
  void Release();

  ViewPortEx* GetView() const { return m_lpView; }
  ClipRegion* GetClipRegion() const { return m_lpClipRegion; }
  Camera* GetSkyCamera() const { return m_lpSkyCamera; }
  Camera* GetWeatherCamera() const { return m_lpWeatherCamera; }
  BankCamera* GetMainCamera() const { return m_lpMainCamera; }
  Camera* GetRainCamera() const { return m_lpRainCamera; }
  Camera* GetWaterCamera() const { return m_lpWaterCamera; }
  FBTextureImage* GetReflection() const { return m_lpReflectionImage; }
  BankCameraOperatorProc* GetOperator() const { return m_lpCameraOperator; }
  ChunkLoad* GetWeatherLoad() const { return m_lpWeatherLoad; }
  Topographies* GetLake() const { return m_lpLake; }
  // The bed's mesh and its frame; null when the bed is left out.
  Mesh* GetBedMesh() const;
  MeshFrame* GetBedFrame() const;
  Water2* GetWater() const { return m_lpWater; }
  TimeManagerProc* GetClock() const { return m_lpTime; }
  WeatherProc* GetWeather() const { return m_lpWeather; }
  DrawSortProc* GetDepthSort() const { return m_lpDepthSort; }
  LakeScenery* GetShore() const { return m_lpShore; }
  bool IsWeatherShown() const { return m_bWeatherShown; }

 private:
  ViewPortEx* m_lpView = nullptr;
  ClipRegion* m_lpClipRegion = nullptr;
  Camera* m_lpWaterCamera = nullptr;
  Camera* m_lpSkyCamera = nullptr;
  Camera* m_lpWeatherCamera = nullptr;
  BankCamera* m_lpMainCamera = nullptr;
  Camera* m_lpRainCamera = nullptr;
  BankCameraOperatorProc* m_lpCameraOperator = nullptr;

  ChunkLoad* m_lpTopoLoad = nullptr;
  ChunkLoad* m_lpModelLoad = nullptr;
  ChunkLoad* m_lpWeatherLoad = nullptr;
  ChunkLoad* m_lpShoreLoad = nullptr;

  Topographies* m_lpLake = nullptr;
  MultiGroundBuilder* m_lpGround = nullptr;
  LakeScenery* m_lpShore = nullptr;
  FBTextureImage* m_lpReflectionImage = nullptr;
  Texture* m_lpWaterTexture = nullptr;
  Material* m_lpWaterMaterial = nullptr;
  Water2* m_lpWater = nullptr;

  TimeManagerProc* m_lpTime = nullptr;
  WeatherProc* m_lpWeather = nullptr;
  DrawSortProc* m_lpDepthSort = nullptr;
  bool m_bWeatherShown = false;
};
