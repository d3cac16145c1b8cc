#pragma once
// The viewer the document draws its loaded model into, triangle by triangle, as seen from a
// toolkit view: BeginDisplay, DisplayTriangle for each triangle, EndDisplay. Its settings are kept
// here; the drawing itself (an OpenGL window) answers 0 in this class until a viewer that draws
// replaces it.
#include <windows.h>

#include "ov3objects/base.h"
#include "ov4acobjects/api.h"

class COv3View;
class COv3DibSection;

class OV4AC_API COv4AcModelViewer : public COv3Base {
 public:
  COv4AcModelViewer() = default;
  ~COv4AcModelViewer() override = default;
  virtual int SetView(COv3View* view);
  virtual COv3View* View();
  virtual int SetWindow(HWND window);
  virtual HWND Window();
  // 1 wireframe, 999 edge lines (each triangle call draws its second and third vertex as one
  // segment), anything else shaded triangles.
  virtual int SetDisplayMode(int mode);
  virtual int DisplayMode();
  virtual int SetDisplayFlags(int flags);
  virtual int DisplayFlags();
  virtual int SetBackgroundColor(const float rgb[3]);
  virtual int BackgroundColor(float rgb[3]);
  virtual int ForceBitmapBackgroundReload(int unused);
  virtual int Initialize();
  virtual int DisplayBackground();
  virtual int BeginDisplay();
  virtual int DisplayTriangle(double vertices[3][3], float colors[3][3], double normals[3][3], float transparency,
                              float* transmission);
  virtual int EndDisplay(int swap);
  virtual int ReadPixels(int x, int y, int width, int height, unsigned char* out);
  virtual COv3DibSection* DibSection();
  virtual int SetupView();

 private:
  COv3View* view_ = nullptr;
  HWND window_ = nullptr;
  int mode_ = 0;
  int flags_ = 3;
  float background_[3] = {0, 0, 0};
  int reload_background_ = 0;
};
