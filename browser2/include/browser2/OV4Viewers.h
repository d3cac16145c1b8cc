#pragma once
// The walkabout window's two viewers: the scene-object layer's OpenGL model viewer and the outside
// OpenGL radiosity display, each brightening every triangle's colours by the drawing's walkabout
// brightness, which the window sets from the drawing's storage before each display.
#include <ov3objectsopengl/opengl_radiosity_display.h>
#include <ov4acobjects/model_viewer.h>

// Multiplies the three vertex colours in place by brightness / 50 + 1 (0 leaves them, 50 doubles
// them, -50 makes them black); nothing is clamped here.
void OV4BrightenColours(float colours[3][3], int brightness);

class COV4ModelViewer : public COv4AcModelViewer {
 public:
  COV4ModelViewer() = default;
  ~COV4ModelViewer() override = default;
  int Brightness() const { return m_nBrightness; }
  void SetBrightness(int brightness) { m_nBrightness = brightness; }
  int DisplayTriangle(double vertices[3][3], float colours[3][3], double normals[3][3], float transparency,
                      float* transmission) override;

 private:
  int m_nBrightness = 0;
};

class COV4RadiosityViewer : public COv3OpenglRadiosityDisplay {
 public:
  // The toolkit leaves the false-colour mode unset: the viewer starts with it off.
  COV4RadiosityViewer();
  ~COV4RadiosityViewer() override = default;
  int Brightness() const { return m_nBrightness; }
  void SetBrightness(int brightness) { m_nBrightness = brightness; }
  int DisplayTriangle(double vertices[3][3], float colours[3][3]) override;

 private:
  int m_nBrightness = 0;
};
