#pragma once
// A dome of parallel lights: a main set shining down from the sky (Horz around x Vert up) and a
// smaller set shining up from below (UpHorz x UpVert), held in a light array its owner hands over.
// The dome places and names them, colours them from a picture, or aims, colours and powers them
// from a panorama held in a view's image.
#include <windows.h>

#include "ov3objects/base.h"

class COv3Doc;
class COv3Light;
class COv3View;
class COv3ImageMap;

class OV3OBJ_API COv3LightDome : public COv3Base {
 public:
  // The document is not kept.
  explicit COv3LightDome(COv3Doc* doc);
  ~COv3LightDome() override = default;

  // Up to 256 characters; both 1.
  virtual int SetName(const WCHAR* name);
  virtual int Name(WCHAR* name);
  // The counts are clamped into 1..32; 1.
  virtual int SetHorz(int count);
  virtual int Horz();
  virtual int SetVert(int count);
  virtual int Vert();
  virtual int SetUpHorz(int count);
  virtual int UpHorz();
  virtual int SetUpVert(int count);
  virtual int UpVert();
  // The array (Horz x Vert main lights, then UpHorz x UpVert upward ones, every one a parallel
  // light) stays its owner's.
  virtual int SetLightArray(COv3Light** lights);
  virtual COv3Light** LightArray();
  // Both sets: 1, or 0 with no light touched when the array is missing or holds anything but
  // parallel lights.
  virtual int PositionLights();
  virtual int NameLights();
  // The main lights take the average colour of a window (fraction of the picture's width and
  // height) around their direction: 1, or 0 with no light touched when the picture cannot be
  // read or the array is not usable.
  virtual int SetColorFromImageMap(COv3ImageMap* map, double fraction);
  // Aims every light at the brightest direction of the view's panorama near its cell and sets
  // its colour and strength from the panorama; the main strengths then add up to 10000 and the
  // upward ones to 1000. The factor applied to the main lights, or 0 when the main set's samples
  // were all black (those lights keep filter and strength 0) or the array is not usable.
  virtual float SetLuminanceFromView(COv3View* view, double upperScale, double lowerScale, double windowWidth,
                                     double windowHeight, int samplesX, int samplesY);
  // One set (upward non-zero: the upward one): 0 when its counts are not positive or the array is
  // not usable, else 1.
  virtual int PositionLightsI(int upward);
  virtual int NameLightsI(int upward);
  // The mean colour of the samples of a window of the view's image (0 when none counted); 1.
  virtual int GetLuminanceMapAverageIntensity(COv3View* view, double azimuth, double altitude, double width,
                                              double height, int samplesX, int samplesY, float rgb[3]);
  // The brightest sample of the window: its direction (towards the sky), azimuth and altitude; the
  // window's centre when no sample is above black. 1.
  virtual int GetLuminanceMapMaxIntensityDirection(COv3View* view, double azimuth, double altitude, double width,
                                                   double height, int samplesX, int samplesY, double direction[3],
                                                   double& bestAzimuth, double& bestAltitude);

  // The panorama's turn (radians) added to every direction sampled from a view.
  double NorthAngle() const { return north_; }
  void SetNorthAngle(double radians) { north_ = radians; }
  // The number of lights the array must hold.
  int ArrayCount() { return Horz() * Vert() + UpHorz() * UpVert(); }

 protected:
  // The array holds ArrayCount parallel lights.
  bool ArrayUsable();

  WCHAR name_[257] = u"SD";
  double unused_[3] = {0.0, 0.0, 0.0};
  double north_ = -3.1415926535;
  int horz_ = 5, vert_ = 3;
  float factor_a_ = 0.5f;
  COv3Light** lights_ = nullptr;
  int up_horz_ = 1, up_vert_ = 1;
  float factor_b_ = 0.5f;
  int last_ = 0;
};
