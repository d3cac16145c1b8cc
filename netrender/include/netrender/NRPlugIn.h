#pragma once
// The base class of worker plug-ins. A plug-in is a library beside SliceRunner that derives one class
// from CNRPlugIn and defines one global object of it: loading the library constructs the object,
// which registers itself with the program. The class's code lives in the program, which exports it;
// plug-ins link against the program.
#include <windows.h>
#include <win32/rpc.h>

#define NR_PLUGIN_EXPORT __attribute__((visibility("default")))

class NR_PLUGIN_EXPORT CNRPlugIn {
 public:
  CNRPlugIn();
  CNRPlugIn(const CNRPlugIn& other);
  CNRPlugIn& operator=(const CNRPlugIn& other);
  virtual ~CNRPlugIn();

  // The display name, at most size - 1 characters; 1.
  virtual int GetPlugInName(char* buffer, int size) = 0;
  // Fills the plug-in's id; nonzero on success.
  virtual int GetPlugInID(UUID* id) = 0;
  // Opens the job's scene from its package; nonzero on success.
  virtual int OpenScene(const char* packagePath) = 0;
  // Renders rows firstRow to lastRow inclusive and returns when done; nonzero on success.
  virtual int RenderSlice(int firstRow, int lastRow) = 0;
  // Stores the rendered slice as an image at slicePath; nonzero on success.
  virtual int SaveSlice(const char* slicePath) = 0;
  virtual int CanShowRendering() = 0;
  virtual void ShowRendering(int show);
  virtual int IsRenderingShown();
  // Asked from the program's main thread while RenderSlice may run on the render thread.
  virtual void CancelRendering();
  // Releases the scene and everything the plug-in started, before its library is freed.
  virtual void CloseDown();

 protected:
  // The progress window's bar and title; 0 when there is no progress window.
  int UpdateProgress(const char* text, double fraction);
  void OutputToTraceWindow(const char* text);
  HWND GetParentWindow();
  // The job's scene information (the first line of its description): at most size characters, no
  // terminator when it is cut; 1.
  int GetSceneInfo(char* buffer, DWORD size);
  DWORD GetSceneInfoLength();
  // The value of one attribute of the scene information, found without regard to case; 1 when found.
  int GetSceneInfoTagValue(const char* tag, char* buffer, DWORD size);
};
