// The module's entry point, its first start inside the CAD program and its end.
#include "acdocman.h"
#include "aced.h"
#include "dbmain.h"
#include "doc_materials.h"
#include "host_parts.h"
#include "ov4acad/units.h"
#include "ov3/core.h"
#include "ov3/display.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/commands.h"

#include <win32/modules.h>

#include <string>

namespace {

bool g_first_start = true;
bool g_app_ready = false;
std::u16string g_folder;
int g_version[3] = {0, 0, 0};
int g_release[2] = {0, 0};
HMODULE g_resources = nullptr, g_icons = nullptr;
HWND g_main_window = nullptr;

void register_command(const char* name, void (*handler)()) {
  std::u16string upper;
  for (const char* p = name; *p; ++p) upper += char16_t(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  // A second registration of the same name is refused by the command stack: nothing to do.
  acedRegCmds->addCommand(u"ORVISTA_COMMAND", upper.c_str(), upper.c_str(), ACRX_CMD::kMODAL, handler);
}

bool first_start() {
  ov4::host_parts().init_table_reader();
  acedGraphScr();
  HMODULE self = GetModuleHandleA("ov4_r18.arx");
  if (!self) {
    acutPrintf(u"\nInvalid orvista folder.");
    return false;
  }
  char path[1024] = "";
  GetModuleFileNameA(self, path, sizeof path);
  WCHAR wide[1024];
  ov_mbstowcs(path, wide, sizeof wide);
  std::u16string f = wide;
  f.erase(f.find_last_of(u"\\/") + 1);
  g_folder = f;
  ov4::read_module_version(path, g_version);
  const std::u16string log = f + u"acad\\log\\", support = f + u"acad\\support\\";
  ov_init_ex(f.c_str(), log.c_str(), support.c_str(), self, nullptr, nullptr, nullptr, OV3_INIT_GL4);
  g_resources = ov_LoadLibrary((f + u"acad\\bin\\ov3acres.dll").c_str());
  ov4::set_resource_module(g_resources);
  g_icons = ov_LoadLibrary((f + u"common\\bin\\ov3icons.dll").c_str());
  ov4::set_icon_module(g_icons);
  ov4::set_string_table(ov_create_string_table((support + u"ov3ac.uni").c_str(), OV_STRING_TABLE_SLOTS, 0));
  g_main_window = adsw_acadMainWnd();
  ov4::host_parts().init_display_state();
  return true;
}

}  // namespace

const int* ov4::module_version() { return g_version; }
const int* ov4::host_release() { return g_release; }

int ov_acad_initialize(void) {
  if (!ov4::add_render_document(g_first_start)) return 0;
  if (g_first_start && !first_start()) return 0;
  ac_register_ads_functions();
  register_command("ov3oem", ov4::host_parts().control_command);
  g_first_start = false;
  return 1;
}

int ov_acad_terminate(void) {
  ov_free_string_table(ov4::string_table(), OV_STRING_TABLE_SLOTS);
  ov4::set_string_table(nullptr);
  ov4::HostParts& parts = ov4::host_parts();
  if (!g_first_start) {
    ov_term();
    ov_term_display();
  }
  // The render windows' thread may still use the current render document: it ends first.
  parts.stop_render_windows();
  ov4::clear_documents();
  parts.free_doc_windows();
  ac_free_color_numbers();
  ov4::free_colour_table_names();
  parts.free_module_records();
  // The core has ended: a drawing loaded after this (the module loaded again) starts it again.
  g_first_start = true;
  return parts.remove_reactors();
}

AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      if (g_app_ready) break;
      g_app_ready = true;
      acrxRegisterAppMDIAware(appId);
      ov4::host_parts().register_classes();
      acrxBuildClassHierarchy();
      acedDisableDefaultARXExceptionHandler(true);
      break;
    case AcRx::kUnloadAppMsg:
      ov_acad_terminate();
      ov4::host_parts().unregister_classes();
      // The module's code may stay mapped (a drawing still holds objects of its classes) and be
      // loaded again: that load starts afresh, as the first did.
      g_app_ready = false;
      break;
    case AcRx::kLoadDwgMsg: {
      delete_ov_proxy_objects();
      if (!ov_acad_initialize()) return AcRx::kRetError;
      ov4::host_parts().set_reactors();
      AcDbHostApplicationServices* s = acdbHostApplicationServices();
      g_release[0] = s->releaseMajorVersion();
      g_release[1] = s->releaseMinorVersion();
      break;
    }
    default:
      break;
  }
  return AcRx::kRetOK;
}

const WCHAR* ov4::installation_folder() { return g_folder.c_str(); }

const WCHAR* ov4::support_folder() {
  static std::u16string folder;
  folder = g_folder.empty() ? std::u16string() : g_folder + u"acad\\support\\";
  return folder.c_str();
}
