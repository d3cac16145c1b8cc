// The walkabout viewers' brightening.
#include <browser2/OV4Viewers.h>

// Scales the three vertex colours of a triangle in place before either viewer hands the triangle
// to its base class, so the caller's array comes back changed. Brightness 0 leaves the colours
// alone, 25 multiplies them by 1.5 and -50 gives black; nothing is clamped here.
void OV4BrightenColours(float colours[3][3], int brightness) {
  const float factor = float(brightness / 50.0 + 1.0);
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c) colours[v][c] *= factor;
}

int COV4ModelViewer::DisplayTriangle(double vertices[3][3], float colours[3][3], double normals[3][3], float transparency,
                                     float* transmission) {
  OV4BrightenColours(colours, m_nBrightness);
  return COv4AcModelViewer::DisplayTriangle(vertices, colours, normals, transparency, transmission);
}

COV4RadiosityViewer::COV4RadiosityViewer() { SetPseudocolorDisplayMode(0); }

int COV4RadiosityViewer::DisplayTriangle(double vertices[3][3], float colours[3][3]) {
  OV4BrightenColours(colours, m_nBrightness);
  return COv3OpenglRadiosityDisplay::DisplayTriangle(vertices, colours);
}
