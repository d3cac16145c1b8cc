#pragma once
// The walkabout window's two viewers: the scene-object layer's OpenGL model viewer and the outside
// OpenGL radiosity display, each with the drawing's walkabout brightness, which the window sets
// from the drawing's storage before each display.
#include <ov3objectsopengl/opengl_radiosity_display.h>
#include <ov4acobjects/model_viewer.h>

class COV4ModelViewer : public COv4AcModelViewer {
 public:
  COV4ModelViewer() = default;
  ~COV4ModelViewer() override = default;
  int Brightness() const { return m_nBrightness; }
  void SetBrightness(int brightness) { m_nBrightness = brightness; }

 private:
  int m_nBrightness = 0;
};

class COV4RadiosityViewer : public COv3OpenglRadiosityDisplay {
 public:
  COV4RadiosityViewer() = default;
  ~COV4RadiosityViewer() override = default;
  int Brightness() const { return m_nBrightness; }
  void SetBrightness(int brightness) { m_nBrightness = brightness; }

 private:
  int m_nBrightness = 0;
};
