#pragma once
// The display of a document's radiosity solution for one view and one window: it prepares the
// core's vertex colours (tone-mapped, or a false-colour scale of illuminance or luminance between a
// chosen minimum and maximum), reads a displayed colour back into the solution's units and draws
// the legend of the false-colour scale into a bitmap. A drawing class derived from it draws the
// triangles.
#include "ov3objects/base.h"

class COv3View;
struct _OV3_RAD_TONE;

class OV3OBJ_API COv3RadiosityDisplay : public COv3Base {
 public:
  COv3RadiosityDisplay();
  ~COv3RadiosityDisplay() override;

  virtual int BeginDisplay();
  virtual int DisplayTriangle(double vertices[3][3], float colours[3][3]) = 0;
  virtual int EndDisplay() = 0;
  virtual int ReadPixel(int x, int y, float rgb[3]);
  virtual int SetView(COv3View* view);
  virtual COv3View* View();
  virtual int SetWindow(HWND window);
  virtual HWND Window();
  virtual int SetDisplayMode(int mode);
  virtual int DisplayMode();
  virtual int SetBackgroundColor(const float rgb[3]);
  virtual int BackgroundColor(float rgb[3]);
  virtual int SetDisplayBitmapBackground(int on);
  virtual int DisplayBitmapBackground();
  virtual int ForceBitmapBackgroundReload(int reload);
  virtual int SetPseudocolorDisplayMode(int mode);
  virtual int PseudocolorDisplayMode();
  virtual int GetLightingValueFromPseudoColor(int x, int y, float* value);
  virtual int SetMaxDisplayedLighting(float v);
  virtual float MaxDisplayedLighting();
  virtual int SetMinDisplayedLighting(float v);
  virtual float MinDisplayedLighting();
  virtual float MaxIlluminance();
  virtual float MaxLuminance();
  virtual HDC DrawLegend(int& width, int& height, int force);
  virtual int SetLegendIlluminanceScale(float s);
  virtual float LegendIlluminanceScale();
  virtual int SetLegendLuminanceScale(float s);
  virtual float LegendLuminanceScale();
  virtual int DrawLegendI(RECT* client, int barLength);

  int Calibrate();
  // The mapping last handed to the core.
  const _OV3_RAD_TONE* ToneRecord() const { return tone_; }

 protected:
  int reload_background_ = 0;

 private:
  void ReleaseLegend();

  COv3View* view_ = nullptr;
  HWND window_ = nullptr;
  int display_mode_ = 0;
  float background_[3] = {0.0f, 0.0f, 0.0f};
  int bitmap_background_ = 0;
  float max_lighting_ = 1.0f;
  float min_lighting_ = 0.0f;
  int pseudocolor_mode_ = 0;
  _OV3_RAD_TONE* tone_ = nullptr;
  int legend_width_ = 0;
  HDC legend_dc_ = nullptr;
  HBITMAP legend_bitmap_ = nullptr;
  HGDIOBJ saved_[3] = {nullptr, nullptr, nullptr};
  HGDIOBJ pen_ = nullptr;
  HGDIOBJ brush_ = nullptr;
  HGDIOBJ saved_font_ = nullptr;
  unsigned char* legend_bits_ = nullptr;
  unsigned char* colours_ = nullptr;
  int legend_line_ = 0;
  int legend_bit_count_ = 0;
  float legend_illuminance_scale_ = 1.0f;
  float legend_luminance_scale_ = 1.0f;
};
