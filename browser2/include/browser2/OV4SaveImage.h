#pragma once
// Saving a rendered image: what the render view's saving operations (COV4View::SaveRaytraceAs, the
// format writers, the crop and the pixel vectors, declared with the view) work with beside the
// view: the drawing's raytrace window as the bitmap formats read it, the alpha source of the
// Targa writer, the crop rectangle, the converter program and the format an extension chooses.
#include <afxwin.h>
#include <nkt/image_io.h>

#include <string>

class AcApDocument;
class COv3DibSection;
class COv3View;

// The drawing's raytrace window as saving sees it: the bitmap it shows, whether it holds an image,
// and the mark that its image was saved (the close question then no longer offers to save it).
class IOV4RaytraceImageWindow {
 public:
  virtual ~IOV4RaytraceImageWindow() = default;
  // The window's bitmap, or null.
  virtual COv3DibSection* GetDIB() = 0;
  virtual BOOL IsEmpty() = 0;
  virtual void SetImageSaved() = 0;
};
// Where a drawing's raytrace window comes from: null when the drawing has none (no window was made
// for it yet). Without a source no drawing has one.
using OV4RaytraceWindowSource = IOV4RaytraceImageWindow* (*)(AcApDocument* drawing);
void OV4SetRaytraceWindowSource(OV4RaytraceWindowSource source);
IOV4RaytraceImageWindow* OV4GetRaytraceWindow(AcApDocument* drawing);

// The alpha of the cropped bitmap's pixels for the Targa writer, read from the view's image: the
// crop rectangle is in the bitmap's rows (top down), the image's rows count from the bottom.
class MyAlphaSource : public INKTBitmapAlphaCallback {
 public:
  MyAlphaSource(COv3View* view, const RECT& crop);
  // The view's alpha at (x + crop left, y + the crop's first image row); 0 when the view has none.
  float GetAlpha(int x, int y) override;

 private:
  COv3View* m_view;
  int m_left;
  int m_firstRow;
};

// The crop rectangle of a render window given as fractions (left, top, right, bottom) of a bitmap
// of width x height: left on a multiple of 16, right on a multiple of 4, top and bottom so that
// the rows left below the top and below the bottom are multiples of 4 and 16.
RECT OV4RenderWindowCropRectangle(int width, int height, double left, double top, double right, double bottom);

// The writer a path's extension (after its last dot, any case) chooses.
enum class OV4ImageFormat { Bitmap, EPix, Luminance, Radiance, Radiosity };
OV4ImageFormat OV4ImageFormatOf(const WCHAR* path);

// Runs the installation's converter on the Targa file and the target, each as one argument, and
// waits for it: its exit status, or -1 when it could not be started.
int OV4RunImageConverter(const WCHAR* root, const WCHAR* targa, const WCHAR* target);
