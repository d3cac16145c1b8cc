#pragma once
// A document: one scene. It owns one core render document and the objects that describe the
// scene's settings, keeps the scene's lights and entities, converts between the host's model units
// and the core's, opens the core's scene dialogs for this scene and carries the radiosity state.
#include "ov3objects/base.h"

#include <cstdint>
#include <vector>

class COv3WriteBuffer;
class COv3Environment;
class COv3GlobalReflectedEnv;
class COv3Sun;
class COv3Light;
class COv3Plant;
class COv3Rpc;
class COv3Mesh;
class COv3Entity;
class COv3View;
class COv3RadiosityDisplay;
struct _OV3_DOCUMENT;
struct _OV3_ENTITY;
struct _OV3_OBJECT_PROPERTIES;
struct _OV3_RAD_STATS;
struct _OV3_DOC_STATS;
struct _OV3_DRAW_ITEM;

struct _OV3_RADIOSITY_ARGS;

// What every radiosity callback receives. code: the core's progress stage while a solution runs
// (-2 the solution failed), 200/201/202 while a solution file is read, 300/301/302 while one is
// written; steps: the radiosity step and the run's target, or entities done and entities in all.
struct _OV3_RAD_CB_INFO {
  int code;
  int phase;
  int steps_done;
  int steps_total;
  float fraction;
  float residual;
  void* user;
};
typedef int (*OV3_RADIOSITY_CALLBACK)(_OV3_RAD_CB_INFO* info);
// One triangle of a solution: positions in core units and the vertices' display colours.
typedef int (*OV3_RAD_TRIANGLE_FN)(double v[3][3], float c[3][3], void* user);

struct _OV3_RAD_STATS {
  int32_t faces;                  // per-kind counters 11..14 of both object groups
  int32_t counter12;
  int32_t counter13;
  int32_t counter14;
  int32_t step;
  int32_t evaluations;            // accumulated by the solver while it shoots
  int32_t samples;
  int32_t shadow_rays;
  int32_t file_statistic;         // the value the core's solution file keeps in its header
};

struct _OV3_DOC_STATS {
  int32_t memory_bytes;           // both object groups and the radiosity elements
  int32_t voxel_bytes;
  int32_t bitmap_bytes;
  int32_t counter1;               // per-kind counters 1, 8 and 9 of both object groups
  int32_t counter8;
  int32_t counter9;
  int32_t render_lights;
};

// The vertex table and count of the mesh being built; one per document.
struct COv3MeshScratch {
  void* table;
  int count;
  int reserved[2];
};

class OV3OBJ_API COv3Doc : public COv3Base {
 public:
  COv3Doc();
  ~COv3Doc() override;

  virtual int Write(COv3WriteBuffer* buffer);
  virtual int Read(const void* text, int size);
  virtual int WriteRadiosityFile(const WCHAR* path, OV3_RADIOSITY_CALLBACK callback, void* user, void* data,
                                 int dataSize, int noMessagePump);
  virtual int ReadRadiosityFile(const WCHAR* path, COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user,
                                COv3WriteBuffer* dataOut, int noMessagePump);
  virtual int WriteVRMLFile(const WCHAR* path, COv3View* view, HWND parent, int a, int b);
  virtual int GetModelPath(WCHAR* out);
  virtual int GetPoint(const WCHAR* prompt, double point[3], int flag);
  virtual int DisplayScalar(double value, WCHAR* out, int digits);
  virtual int FormattedInputToScalar(const WCHAR* text, double* value);
  virtual int AddLight(COv3Light* light, int append);
  virtual int RemoveAllLights();
  virtual int AddPlant(COv3Plant* plant);
  virtual int AddRpc(COv3Rpc* rpc);
  virtual int UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library);
  virtual int UIPlantLibrary(HWND parent, COv3Plant* plant, int resetDiameter);
  virtual int UIPlantLibrary(HWND parent, WCHAR* name, WCHAR* library);
  virtual int UIEnvironment(HWND parent, double* viewDirFov);
  virtual int UIEnvironmentColor(HWND parent, double* viewDirFov);
  virtual int UIEnvironmentClouds(HWND parent);
  virtual int UIEnvironmentImage(HWND parent, double* viewDirFov);
  virtual int UIEnvironmentHaze(HWND parent);
  virtual int UIEnvironmentGroundplane(HWND parent);
  virtual int UIReflectedEnvironment(HWND parent, double* viewDirFov);
  virtual int UISunSettings(HWND parent);
  virtual int UISunColorsAndProps(HWND parent);
  virtual COv3Environment* Environment();
  virtual int SetEnvironment(COv3Environment* environment);
  virtual COv3GlobalReflectedEnv* ReflectedEnvironment();
  virtual COv3Sun* Sun();
  virtual int SetSun(COv3Sun* sun);
  virtual double Scale();
  virtual int SetScale(double scale);
  virtual int Season();
  virtual int SetSeason(int season);
  virtual int RenderMethod();
  virtual int SetRenderMethod(int method);
  virtual int Frame();
  virtual int SetFrame(int frame);
  virtual float AmbientForSimpleRaytracing();
  virtual int SetAmbientForSimpleRaytracing(float ambient);
  virtual int AmbientColorForSimpleRaytracing(float rgb[3]);
  virtual int SetAmbientColorForSimpleRaytracing(const float rgb[3]);
  virtual float RaytraceAmbient();
  virtual int SetRaytraceAmbient(float ambient);
  virtual int RemoveAllGeometry();
  virtual COv3Mesh* NewMesh();
  virtual int StartRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user, int resume);
  virtual int ContinueRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user);
  virtual int PauseRadiosity(int wait);
  virtual int DisplayRadiosity(const double eye[3], OV3_RAD_TRIANGLE_FN triangle, void* user);
  virtual int DisplayRadiosity(COv3RadiosityDisplay* display);
  virtual int ReCalibrateRadiosityDisplay(COv3View* view, int width, int height);
  virtual int SetRadiosityCallback(OV3_RADIOSITY_CALLBACK callback, void* user);
  virtual int RadiosityModelExists();
  virtual int IsCalculatingRadiosity();
  virtual int Step();
  virtual int SetStep(int step);
  virtual int SetRadiositySteps(int steps);
  virtual int RadiositySteps();
  virtual int SetColorBleed(double bleed);
  virtual double ColorBleed();
  virtual int SetRadiosityAmbient(double ambient);
  virtual double RadiosityAmbient();
  virtual int SetRadiosityMeshParams(double patch, double element, double minimum, double contrast);
  virtual int RadiosityMeshParams(double& patch, double& element, double& minimum, double& contrast);
  virtual int SetRadiosityDaylightMode(int mode);
  virtual int RadiosityDaylightMode();
  virtual int RadiosityStats(_OV3_RAD_STATS* stats);
  virtual int DocumentStats(_OV3_DOC_STATS* stats);
  virtual COv3Light* LightList();
  virtual int IsRaytracing();
  virtual int IsRendering();
  virtual void ModelToOv(const double in[3], float out[3]);
  virtual void ModelToOv(const float in[3], float out[3]);
  virtual void ModelToOv(const double in[3], double out[3]);
  virtual void OvToModel(const double in[3], double out[3]);
  virtual int PrepDocumentForRadiosity();

  _OV3_DOCUMENT* Data() { return core_; }
  // Binds the document to a core document another owner keeps (a host's render document): the
  // core document the document made for itself goes, and the bound one is never closed here.
  // Null changes nothing.
  void SetData(_OV3_DOCUMENT* core);
  // 1 while the document works on the core document it made itself.
  int OwnsData() { return owns_core_; }
  void FreeGlobalBitmaps();
  int RadiosityCallback(int code, float fraction);
  _OV3_RADIOSITY_ARGS* RadiosityRun() { return rad_run_; }
  // Removes the geometry and lights of a solution that failed; called on the starting thread.
  void RemoveFailedSolution();

  // What the entities and meshes of this document build through.
  _OV3_ENTITY* EntityContext() { return context_; }
  _OV3_OBJECT_PROPERTIES* EntityProperties() { return properties_; }
  COv3MeshScratch* MeshScratch();
  int AttachEntity(COv3Entity* entity);
  COv3Entity* EntityList() { return entities_; }
  int EntityCount() { return entity_count_; }
  void SetSolutionReset(int on) { solution_reset_ = on; }
  int SolutionReset() { return solution_reset_; }
  COv3Doc* NextDocument() { return next_; }
  void SetNextDocument(COv3Doc* next) { next_ = next; }
  WCHAR* ModelPathBuffer() { return model_path_; }
  // An object made in the document's pool that holds memory elsewhere (an entity reader's material
  // or mapping): the document destroys it before the pool goes.
  void KeepPoolObject(COv3Base* object) { pool_objects_.push_back(object); }

 protected:
  // Makes the radiosity request record when the document has none yet.
  void MakeRadiosityRun();

 private:
  int ReportTransfer(int code, int done, int total);
  int RebuildRenderLights();
  int WriteContainer(HANDLE file, void* data, int dataSize, int noMessagePump);
  int ReadContainer(HANDLE file, COv3WriteBuffer* dataOut, int noMessagePump);
  void CloseOwnData();
  void UseEntityGroup();
  void DeleteLightObjects();
  void ReverseEntities();

  _OV3_DOCUMENT* core_ = nullptr;
  int owns_core_ = 1;
  COv3Environment* environment_ = nullptr;
  COv3GlobalReflectedEnv* reflected_ = nullptr;
  COv3Sun* sun_ = nullptr;
  COv3Light* lights_ = nullptr;
  COv3MeshScratch* scratch_ = nullptr;
  _OV3_ENTITY* context_ = nullptr;
  _OV3_OBJECT_PROPERTIES* properties_ = nullptr;
  WCHAR model_path_[260] = {};
  COv3Doc* next_ = nullptr;
  OV3_RADIOSITY_CALLBACK rad_callback_ = nullptr;
  void* rad_user_ = nullptr;
  _OV3_RADIOSITY_ARGS* rad_run_ = nullptr;
  // A failed solution's scene is removed on the thread that started it: the solver's thread posts
  // to this window, made on that thread.
  HWND rad_window_ = nullptr;
  int rad_daylight_mode_ = 1;
  int solution_reset_ = 0;
  COv3Entity* entities_ = nullptr;
  int entity_count_ = 0;
  // Content objects made by the solution container's reader: the document made them, so it deletes
  // them with its geometry (their billboards and parameter blocks live on the heap, not in the pool).
  std::vector<COv3Rpc*> read_content_;
  std::vector<COv3Base*> pool_objects_;
};
