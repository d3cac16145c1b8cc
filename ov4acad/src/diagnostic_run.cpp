// The diagnostic run: a fixed sequence of renderings in the control window that exercises the
// radiosity and ray-trace paths and writes its images and a time-stamped log into "C:\ov3test".
// The control loop's action mode is the step counter: 1-4 the basic run (radiosity, its ray trace,
// a plain ray trace), 100-101 the exterior sun series and 200-202 the interior one. The control
// window runs the first step on its first timer tick and each further one when a radiosity run or
// a ray trace has ended.
#include "ov4acad/diagnostic_run.h"

#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "rt_driver.h"

#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/light.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"

#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstdio>
#include <string>

namespace {

const WCHAR kFolder[] = u"C:\\ov3test";
const WCHAR kLog[] = u"C:\\ov3test\\ov3test.log";
// The sun series' times of day in minutes.
constexpr int kStartTime = 270, kEndTime = 1350, kTimeStep = 120;
constexpr int kLightsChanged = 0x40;

int g_time = kStartTime;
std::u16string g_suffix;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }
HWND control() { return ov4::control_window_handle(); }
ov4::RenderWindowFlags& flags() { return ov4::render_window_flags(); }

std::string time_stamp() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%.2i%.2i-%.2i:%.2i:%.2i", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return text;
}

void append(const std::string& text) {
  if (FILE* f = ac_wfopen(kLog, u"a")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

std::string ansi(const WCHAR* text) {
  char out[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, text ? text : u"", -1, out, sizeof out - 1, nullptr, nullptr);
  return out;
}

void method(_OV3_DOCUMENT* d, int render_method, int tab) {
  d->render_method = render_method;
  ac_build_method_tabs(control(), tab, render_method);
}

void raytrace() { ac_start_raytrace(control(), 0); }
void radiosity() { ac_start_radiosity(ov4::current_page_window().load()); }

// The sun at the series' time (the cloudiness, the double the series resets, cleared), applied.
void set_sun_time(_OV3_DOCUMENT* d, bool reset) {
  if (!d->sunsky) return;
  d->sunsky->time = g_time;
  if (reset) d->sunsky->cloudiness = 0.0;
  ac_set_sun_and_sky(d);
  ov_document_set_flags(d, kLightsChanged, true);
}

// The image of the run under the name, and the log's word on it; the run goes on either way.
void save(const std::u16string& name) {
  ac_test_log(ac_save_test_image(name.c_str()) > 0 ? "Save Complete" : "Save Failed");
}

std::u16string timed_name(const char16_t* middle) {
  WCHAR name[600];
  u16snprintf(name, 600, u"%s%s%.2i%.2i", ov4::drawing_name(), middle, g_time / 60, g_time % 60);
  return name;
}

void run_start(_OV3_DOCUMENT* d) {
  CreateDirectoryW(kFolder, nullptr);
  std::string line = "\n\n" + time_stamp() + " Begin test- " + ansi(ov4::drawing_name()) + " ";
  const int mode = flags().daylight_mode;
  if (mode == 1) {
    d->daylight = 3;
    line += "-- Interior daylighting";
    g_suffix = u"_int";
  } else if (mode == 2) {
    d->daylight = 1;
    line += "/ Exterior daylighting";
    g_suffix = u"_ext";
  } else {
    d->daylight &= ~0x1;
    g_suffix.clear();
  }
  if (flags().raytrace_only) line += "/ Raytrace Only";
  append(line);
  if (flags().action_mode == 1 && flags().raytrace_only) flags().action_mode = 3;
}

}  // namespace

int ac_test_log(const char* text) {
  append("\n" + time_stamp() + " " + (text ? text : ""));
  return 1;
}

int ac_save_test_image(const WCHAR* name) {
  _OV3_DOCUMENT* d = doc();
  if (!d) return 0;
  const std::u16string path = std::u16string(kFolder) + u"\\" + name + u".jpg";
  return ov4::write_rendering(&d->views[1], path.c_str());
}

int ac_end_test_run(void) {
  ov4::RenderWindowFlags& f = flags();
  f.diagnostic_started = 0;
  f.raytrace_only = 0;
  f.daylight_mode = 0;
  f.action_mode = 0;
  ac_test_log("Test Complete");
  ac_close_control_window(control(), 0);
  return 1;
}

int ac_run_test_step(void) {
  _OV3_DOCUMENT* d = doc();
  if (!d) return 1;
  ov4::RenderWindowFlags& f = flags();
  if (f.action_mode == 1 || f.action_mode == 100) run_start(d);
  const std::u16string base = ov4::drawing_name();
  switch (f.action_mode.load()) {
    case 1:
      ac_test_log("Begin Radiosity Simulation");
      method(d, 1, 1);
      ac_set_display_type(control(), 5, 1);
      f.action_mode = 2;
      radiosity();
      break;
    case 2:
      ac_test_log("Begin Raytracing of Radiosity Simulation");
      ac_open_method_page(control(), 2, d->render_method);
      f.action_mode = 3;
      raytrace();
      break;
    case 3:
      if (!f.raytrace_only) {
        ac_test_log("Saving Raytracing of Radiosity Simulation");
        save(base + u"_rtrad" + g_suffix);
      }
      ac_test_log("Begin Raytrace Only");
      method(d, 0, 1);
      f.action_mode = 4;
      raytrace();
      break;
    case 4:
      ac_test_log("Begin Saving Raytrace Only");
      save(base + u"_rt" + g_suffix);
      ac_end_test_run();
      break;
    case 100:
      d->daylight = 1;
      g_time = kStartTime;
      set_sun_time(d, true);
      ac_test_log("Begin Raytrace Only");
      method(d, 0, 1);
      f.action_mode = 101;
      raytrace();
      break;
    case 101:
      save(timed_name(u"_exterior_sun_test_"));
      g_time += kTimeStep;
      if (g_time > kEndTime) {
        ac_end_test_run();
        break;
      }
      ac_test_log("Begin Raytrace Only");
      set_sun_time(d, false);
      raytrace();
      break;
    case 200:
      d->daylight = 3;
      g_time = kStartTime;
      set_sun_time(d, true);
      ac_test_log("Begin Raytrace Only");
      method(d, 1, 1);
      ac_set_display_type(control(), 5, 1);
      ov_document_set_flags(d, kLightsChanged, true);
      f.action_mode = 201;
      radiosity();
      break;
    case 201:
      ac_test_log("Begin Raytrace");
      set_sun_time(d, false);
      f.action_mode = 202;
      raytrace();
      break;
    case 202:
      save(timed_name(u"_interior_sun_test_"));
      g_time += kTimeStep;
      if (g_time > kEndTime) {
        ac_end_test_run();
        break;
      }
      ac_test_log("Begin Radiosity");
      set_sun_time(d, false);
      ac_set_display_type(control(), 5, 1);
      ac_build_method_tabs(control(), 1, d->render_method);
      ov_document_set_flags(d, kLightsChanged, true);
      f.action_mode = 201;
      radiosity();
      break;
    default:
      break;
  }
  return 1;
}

void ov4::install_diagnostic_run(HostParts& parts) {
  parts.diagnostic_step = [](int) { ac_run_test_step(); };
}
