// The commands that write files: the rendering as an image, the radiosity solution, and a selection
// of the drawing as an enhanced metafile.
#include "rt_driver.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "lisp_functions.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/radiosity_file.h"
#include "ov3/raytrace.h"
#include "ov3/save_dialogs.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/commands.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"

#include <win32/clipboard.h>
#include <win32/commdlg.h>
#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/text.h>

#include <cstring>
#include <string>

namespace {

// Document flags of the render host: a radiosity solution is held.
constexpr int kDocHasSolution = 0x10;

struct Entered {
  Entered() { enter_ov(); }
  ~Entered() { leave_ov(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;
};

void lisp_error(int code, const WCHAR* extra = nullptr) { ov4::ac_lisp_error(code, extra); }

// The optional file name argument; null when there is none.
const WCHAR* file_argument() {
  const resbuf* a = acedGetArgs();
  return a && a->restype == RTSTR && a->resval.rstring && *a->resval.rstring ? a->resval.rstring : nullptr;
}

}  // namespace

// The autosave of a finished ray trace writes through the same call (code 8 here: no format).
int ov4::write_rendering(_OV3_RENDER_VIEW* view, const WCHAR* name) {
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'.') dot = p;
    else if (*p == u'\\' || *p == u'/') dot = nullptr;
  WCHAR extension[OV3_FORMAT_EXT_CHARS] = {};
  if (dot) lstrcpynW(extension, dot + 1, OV3_FORMAT_EXT_CHARS);
  _OV3_IMAGE_FILE file{};
  if (!dot || u16nlen(dot + 1, OV3_FORMAT_EXT_CHARS) >= OV3_FORMAT_EXT_CHARS ||
      !ov_get_bitmap_format_by_ext(extension, &file))
    return -1;
  lstrcpynW(file.path, name, OV3_IMAGE_PATH_CHARS);
  file.view = view;
  file.width = view->width;
  file.height = view->height;
  // The two fields after the size take fixed values the writers expect of a saved rendering (the
  // first is a real 1.0 where the platform's record holds a real; ours holds an int there).
  file.unused_a = 1;
  file.jpeg_compression = 5;
  return ov_write_raytrace_image(&file);
}

namespace {

// The folder the module lives in ("" before its first start).
std::u16string module_folder() { return ov4::installation_folder(); }

std::u16string& last_metafile() {
  static std::u16string name;
  return name;
}

// Asks where the metafile goes: the name chosen, or empty when cancelled.
std::u16string ask_metafile_name() {
  std::u16string filter = std::u16string(ac_text(5621)) + u"*.emf";
  for (char16_t& c : filter)
    if (c == u'|') c = 0;
  filter.push_back(0);
  filter.push_back(0);
  WCHAR file[1024] = {};
  const std::u16string start = last_metafile().empty()
                                   ? module_folder() + u"common\\support\\lights\\" + ov4::drawing_name()
                                   : last_metafile();
  lstrcpynW(file, start.c_str(), 1024);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = adsw_acadMainWnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = 1024;
  ofn.lpstrDefExt = u"emf";
  ofn.lpstrTitle = ac_text(5620);
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (!ov_GetSaveFileName(&ofn)) return std::u16string();
  return file;
}

}  // namespace

int ov4::ads_ov3_save_rt() {
  int result = 0;
  {
    Entered entered;
    _OV3_DOCUMENT* doc = host_get_current_doc();
    if (!doc || !(doc->raytrace_status & OV3_RT_STATUS_FINISHED)) {
      lisp_error(6);
      return acedRetInt(0);
    }
    _OV3_RENDER_VIEW* view = &doc->views[1];
    if (const WCHAR* name = file_argument()) {
      SetUnhandledExceptionFilter(nullptr);
      result = ov4::write_rendering(view, name);
      if (result < 0) {
        lisp_error(8);
        return acedRetInt(0);
      }
    } else {
      HostParts& parts = host_parts();
      _OV3_IMAGE_FILE file{};
      if (parts.get_image_save_settings) parts.get_image_save_settings(&file);
      else ov_init_bitmap_format(OV3_FORMAT_JPEG, &file);
      result = ov_save_rendering(adsw_acadMainWnd(), &file, view);
      if (result && parts.keep_image_save_settings) parts.keep_image_save_settings(&file);
    }
  }
  return acedRetInt(result ? 1 : 0);
}

int ov4::ads_ov3_save_rad() {
  int written = 0;
  {
    Entered entered;
    _OV3_DOCUMENT* doc = host_get_current_doc();
    if (!doc || !(ov_document_flags(doc) & kDocHasSolution) || doc->radiosity_step == 0) {
      lisp_error(9);
      return acedRetInt(0);
    }
    HostParts& parts = host_parts();
    if (const WCHAR* name = file_argument()) written = radfile_save(name, doc);
    else written = parts.radiosity_save_dialog ? parts.radiosity_save_dialog(adsw_acadMainWnd()) : 0;
    // The writer answers 1 only for a whole file; 0 (refused, stopped) and the platform's errors
    // are failures alike.
    if (written != 1) {
      lisp_error(10, u"-- Radiosity");
      return acedRetInt(0);
    }
  }
  return acedRetInt(1);
}

int ov4::ads_ov_metafile() {
  ads_name ss;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return acedRetVoid();
  acedCommand(RTSTR, u"_.COPYCLIP", RTPICKS, ss, RTSTR, u"", RTNONE);
  acedSSFree(ss);
  if (!OpenClipboard(nullptr)) return acedRetVoid();
  if (auto emf = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE))) {
    const std::u16string name = ask_metafile_name();
    if (!name.empty()) {
      last_metafile() = name;
      char narrow[1024];
      ov_wcstombs(name.c_str(), narrow, sizeof narrow);
      if (HENHMETAFILE copy = CopyEnhMetaFileA(emf, narrow)) DeleteEnhMetaFile(copy);
    }
  }
  CloseClipboard();
  return acedRetVoid();
}
