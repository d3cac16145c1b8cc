// The pages of the environment sheets. The main pages carry the buttons that load and save ".en"
// files; the feature controls of each page are added with the pages' own dialogs.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

Dialog page(int id, const char16_t* caption) {
  Dialog d;
  d.id = id;
  d.caption = caption;
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 252;
  d.cy = 218;
  return d;
}

}  // namespace

void ov3res_add_environment_pages(ovw::res::Module& m) {
  for (int id : {IDD_OV_ENV_MAIN, IDD_OV_ENV_REFLECTED_MAIN}) {
    Dialog main = page(id, u"^^2000Main");
    main.controls = {
        Control{IDC_OV_ENV_LOAD, u"Button", u"^^2014Load...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 140, 197, 50, 14},
        Control{IDC_OV_ENV_SAVE, u"Button", u"^^2015Save...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 195, 197, 50, 14},
    };
    m.dialogs.push_back(main);
  }
  m.dialogs.push_back(page(IDD_OV_ENV_IMAGE, u"^^2030Background Image "));
  m.dialogs.push_back(page(IDD_OV_ENV_CLOUDS, u"^^2060Clouds "));
  m.dialogs.push_back(page(IDD_OV_ENV_GROUND, u"^^2090Ground Plane "));
  m.dialogs.push_back(page(IDD_OV_ENV_HAZE, u"^^2110Haze "));
}
