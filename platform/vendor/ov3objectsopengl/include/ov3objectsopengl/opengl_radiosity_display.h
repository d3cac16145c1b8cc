#pragma once
// Stand-in for the outside library Ov3ObjectsOpenGl: the toolkit's radiosity display drawn with
// OpenGL on a window of the window layer. Each display clears the window to the background colour,
// draws the solution's triangles with their prepared vertex colours, smooth-shaded and depth-tested,
// as the view sees them, and shows the frame; a displayed pixel can be read back (the false-colour
// lookup of the base uses it), and the frame can be had as a bitmap.
#include <windows.h>

#include "ov3objects/radiosity_display.h"

class COv3DibSection;

#define OV3OGL_API __attribute__((visibility("default")))

class OV3OGL_API COv3OpenglRadiosityDisplay : public COv3RadiosityDisplay {
 public:
  COv3OpenglRadiosityDisplay() = default;
  // Gives back the window's device context and the rendering context made for it.
  ~COv3OpenglRadiosityDisplay() override;
  COv3OpenglRadiosityDisplay(const COv3OpenglRadiosityDisplay&) = delete;
  COv3OpenglRadiosityDisplay& operator=(const COv3OpenglRadiosityDisplay&) = delete;

  // The base's preparation of the colours, then the frame set up and cleared: 0 when either fails.
  int BeginDisplay() override;
  int DisplayTriangle(double vertices[3][3], float colours[3][3]) override;
  // The frame shown in the window; 0 when no display is in progress.
  int EndDisplay() override;
  // The displayed colour at a client point (rows from the top), 0 to 1 per channel; 0 outside.
  int ReadPixel(int x, int y, float rgb[3]) override;
  // Takes the window's device context (giving back the previous window's).
  int SetWindow(HWND window) override;

  // The pixel format and rendering context, made once: 0 without a window.
  virtual int Initialize();
  // Camera, projection and viewport from the view and the client size.
  virtual int SetupView();
  // The legend of the false-colour scale copied into the window's top-left corner; 0 without one.
  virtual int DisplayLegend();
  // RGB bytes of the drawn frame, the lowest row first, no row padding.
  virtual int ReadPixels(int x, int y, int width, int height, unsigned char* out);
  // A new 24-bit bitmap of the client size with the last frame; the caller's to delete. Null when
  // it cannot be made.
  virtual COv3DibSection* DibSection();

 private:
  bool MakeCurrent();

  HDC dc_ = nullptr;
  HGLRC rc_ = nullptr;
  int initialized_ = 0;
  int in_progress_ = 0;
};
