// The dome of lights: its layout and the light array its owner gives it.
#include "ov3objects/light_dome.h"

COv3LightDome::COv3LightDome(COv3Doc* doc) : doc_(doc) {}

int COv3LightDome::SetLightArray(COv3Light** lights) {
  lights_ = lights;
  return 1;
}
COv3Light** COv3LightDome::LightArray() { return lights_; }
int COv3LightDome::Horz() { return horz_; }
int COv3LightDome::Vert() { return vert_; }
int COv3LightDome::UpHorz() { return up_horz_; }
int COv3LightDome::UpVert() { return up_vert_; }
const WCHAR* COv3LightDome::Name() { return name_; }
