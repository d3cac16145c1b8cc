// The model viewer's settings. Drawing needs an OpenGL window this class does not make: its drawing
// operations answer 0 (nothing drawn) and a viewer that draws replaces them.
#include "ov4acobjects/model_viewer.h"

#include <cstring>

int COv4AcModelViewer::SetView(COv3View* view) {
  view_ = view;
  return 1;
}
COv3View* COv4AcModelViewer::View() { return view_; }
int COv4AcModelViewer::SetWindow(HWND window) {
  window_ = window;
  return 1;
}
HWND COv4AcModelViewer::Window() { return window_; }
int COv4AcModelViewer::SetDisplayMode(int mode) {
  mode_ = mode;
  return 1;
}
int COv4AcModelViewer::DisplayMode() { return mode_; }
int COv4AcModelViewer::SetDisplayFlags(int flags) {
  flags_ = flags;
  return 1;
}
int COv4AcModelViewer::DisplayFlags() { return flags_; }
int COv4AcModelViewer::SetBackgroundColor(const float rgb[3]) {
  std::memcpy(background_, rgb, sizeof(background_));
  return 1;
}
int COv4AcModelViewer::BackgroundColor(float rgb[3]) {
  std::memcpy(rgb, background_, sizeof(background_));
  return 1;
}
int COv4AcModelViewer::ForceBitmapBackgroundReload(int) {
  reload_background_ = 1;
  return 1;
}
int COv4AcModelViewer::Initialize() { return 0; }
int COv4AcModelViewer::DisplayBackground() { return 0; }
int COv4AcModelViewer::BeginDisplay() { return 0; }
int COv4AcModelViewer::DisplayTriangle(double[3][3], float[3][3], double[3][3], float, float*) { return 0; }
int COv4AcModelViewer::EndDisplay(int) { return 0; }
int COv4AcModelViewer::ReadPixels(int, int, int, int, unsigned char*) { return 0; }
COv3DibSection* COv4AcModelViewer::DibSection() { return nullptr; }
int COv4AcModelViewer::SetupView() { return 0; }
