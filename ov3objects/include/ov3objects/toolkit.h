#pragma once
// The toolkit: one per process. It starts the core with this library as the core's host, keeps the
// documents of the process, answers the core's host callbacks through its virtual operations and
// carries the process-wide settings of the core. Hosts derive from it to give real answers.
#include "ov3objects/base.h"

class COv3Doc;
class COv3FileList;
struct _OV3_MATERIAL;

class OV3OBJ_API COv3ColorPicker : public COv3Base {
 public:
  ~COv3ColorPicker() override = default;
  // Shows the host's colour dialog over parent with rgb (display values); nonzero when chosen.
  virtual int PickColor(HWND parent, float rgb[3]) = 0;
  // Pushes an interim colour back into the dialog that asked: 0 when it has no change callback.
  virtual int UpdateParent(float rgb[3]);
};

class OV3OBJ_API COv3Toolkit : public COv3Base {
 public:
  COv3Toolkit();
  ~COv3Toolkit() override;

  virtual int Init(const char* supportDir, const char* binDir, const char* stringDir);
  virtual int Init(const WCHAR* supportDir, const WCHAR* binDir, const WCHAR* stringDir);
  virtual int SetCurrentDocument(COv3Doc* doc);
  virtual COv3Doc* CurrentDocument();
  virtual int IsRaytracing();
  virtual int IsCalculatingRadiosity();
  virtual int UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library, double scale);
  virtual HWND GetClientAppWindow();
  virtual int StatusMessage(const WCHAR* text);
  virtual int FindLibraryFiles(const WCHAR* folderAndPattern, COv3FileList* list);
  virtual int FindFile(const WCHAR* name, WCHAR* fullPath);
  virtual int SelectImageMap(HWND parent, WCHAR* path);
  virtual int NewLibraryName(HWND parent, int kind, WCHAR* path);
  virtual int LowMemory();
  virtual int SetLowMemoryThreshold(double fraction);
  virtual double LowMemoryThreshold();
  virtual int SetHeapGenerateExceptions(int on);
  virtual int SetMaxPlantSize(int bytes);
  virtual int MaxPlantSize();
  virtual void MbsToWcs(const char* src, WCHAR* dst, int dstBytes);
  virtual void WcsToMbs(const WCHAR* src, char* dst, int dstBytes);
  virtual int NotImplemented(const char* text);
  virtual HPALETTE Palette();
  virtual int InstallColorPicker(COv3ColorPicker* picker);
  virtual int UIColorTemp(HWND parent, float& kelvin);
  virtual int UIColorPicker(HWND parent, float rgb[3]);
  virtual int HelpFileName(WCHAR* out);
  virtual int SetHelpFileName(const WCHAR* name);
  virtual int Help(int topic);
  virtual int MaxRaytraceThreads();
  virtual int SetMaxRaytraceThreads(int n);
  virtual int MaxRadiosityThreads();
  virtual int SetMaxRadiosityThreads(int n);
  virtual int SetRaytraceThreadsForeground(int on);
  virtual int SetExceptionHandler(LONG (*handler)(EXCEPTION_POINTERS*));
  virtual int SetGammaCorrectionForSimpleRaytracing(double gamma);
  virtual double GammaCorrectionForSimpleRaytracing();
  virtual int NoPickButton(int hide);
  virtual int SetThemedApp(int on);
  virtual int SetPlantPreviewSkyColor(const unsigned char rgb[3]);
  virtual int LoadUnicodeFile(WCHAR* path);
  virtual int SetBitmapCachingOn(int on);
  virtual int BitmapCachingOn();

  // Puts doc at the head of the document list; returns the previous head.
  COv3Doc* AddDocument(COv3Doc* doc);
  // 1 when doc was in the list; the default document becomes current when doc was.
  int RemoveDocument(COv3Doc* doc);

 private:
  COv3Doc* current_ = nullptr;
  COv3Doc* documents_ = nullptr;
  COv3Doc* default_ = nullptr;
  int initialised_ = 0;
};

// The toolkit of the process (the last one constructed); null before.
OV3OBJ_API COv3Toolkit* ov3_toolkit();
// The shared grey material of entities without their own, built on first need.
OV3OBJ_API _OV3_MATERIAL* ov3_default_material();

// Host state written by the document dialogs and read by the host callbacks.
struct OV3OBJ_API COv3HostState {
  COv3ColorPicker* picker = nullptr;
  void* color_request = nullptr;  // the core colour request the picker edits
  HWND client_window = nullptr;
  void* core_document = nullptr;
  int view_dir_set = 0;
  double view_dir_fov[4] = {};
};
OV3OBJ_API COv3HostState& ov3_host_state();
// Makes the next host_progress answer 0 (a stop asked while a run is still starting).
OV3OBJ_API void ov3_request_stop(int on);
OV3OBJ_API int ov3_stop_requested();
