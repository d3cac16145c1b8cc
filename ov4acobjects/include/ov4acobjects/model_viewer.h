#pragma once
// The viewer the document draws its loaded model into with OpenGL, triangle by triangle, as seen
// from a toolkit view: BeginDisplay, DisplayTriangle for each triangle, EndDisplay. It draws on a
// window with a double-buffered pixel format: over the document's background image when asked,
// shaded and lit from the eye, as wireframe or as edge lines, transparent triangles stippled, with
// the view's clipping planes. The drawn picture can be read back row by row or as a bitmap.
#include <windows.h>

#include "ov3objects/base.h"
#include "ov4acobjects/api.h"

class COv3View;
class COv3DibSection;

class OV4AC_API COv4AcModelViewer : public COv3Base {
 public:
  COv4AcModelViewer() = default;
  // Gives back the window's device context and the rendering context made for it.
  ~COv4AcModelViewer() override;
  COv4AcModelViewer(const COv4AcModelViewer&) = delete;
  COv4AcModelViewer& operator=(const COv4AcModelViewer&) = delete;
  virtual int SetView(COv3View* view);
  virtual COv3View* View();
  // Takes the window's device context (giving back the previous window's).
  virtual int SetWindow(HWND window);
  virtual HWND Window();
  // 1 wireframe, 999 edge lines (each triangle call draws its second and third vertex as one
  // segment), anything else shaded triangles.
  virtual int SetDisplayMode(int mode);
  virtual int DisplayMode();
  virtual int SetDisplayFlags(int flags);
  // 0x1 the document's background image, 0x2 transparency by stippling, 0x4 coloured edge lines.
  virtual int DisplayFlags();
  virtual int SetBackgroundColor(const float rgb[3]);
  virtual int BackgroundColor(float rgb[3]);
  // The background image is read from its file again at the next frame.
  virtual int ForceBitmapBackgroundReload(int unused);
  // The pixel format and rendering context, made once: 0 without a window.
  virtual int Initialize();
  // Clears the frame to the background colour, or draws the background image.
  virtual int DisplayBackground();
  // 0 when a display was in progress (it is ended: call again), before Initialize or without a view.
  virtual int BeginDisplay();
  // Core units; only the first colour is used. The transmission colour, when given, colours a
  // stippled triangle.
  virtual int DisplayTriangle(double vertices[3][3], float colors[3][3], double normals[3][3], float transparency,
                              float* transmission);
  // With swap the frame is shown in the window. 0 when no display is in progress.
  virtual int EndDisplay(int swap);
  // RGB bytes of the drawn frame, the lowest row first, no row padding.
  virtual int ReadPixels(int x, int y, int width, int height, unsigned char* out);
  // A new 24-bit bitmap of the client size plus one in each direction (the size callers expect),
  // the extra row and column black; the caller's to delete. Null when it cannot be made.
  virtual COv3DibSection* DibSection();
  // Camera, projection, clipping planes and viewport from the view and the client size.
  virtual int SetupView();

 private:
  bool MakeCurrent();
  void Release();
  void DrawBackgroundImage(int x0, int y0, int iw, int ih, double zx, double zy, const unsigned char* rgb);

  COv3View* view_ = nullptr;
  HWND window_ = nullptr;
  int mode_ = 0;
  int flags_ = 3;
  int in_progress_ = 0;
  float background_[3] = {0, 0, 0};
  HDC dc_ = nullptr;
  HGLRC rc_ = nullptr;
  int initialized_ = 0;
  float light_[4] = {0, 0, 0, 1};
  int stipple_ = 0;
  int reload_background_ = 0;
};
