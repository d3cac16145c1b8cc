#pragma once
// The walkabout window's model viewer: the scene-object layer's OpenGL viewer with the drawing's
// walkabout brightness, which the window sets from the drawing's storage before each display.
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
