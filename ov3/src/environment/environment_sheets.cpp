// The environment property sheets: the pages a document's flags call for, opened on the page last
// used, made again when a page changed what they depend on, and stored back when confirmed.
#include <vector>

#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "environment/environment_pages.h"
#include "ov3/background.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/prsht.h>

namespace {

// Loads a document's environment into the shared settings, runs a modal property sheet on them and
// stores them back when the result is positive. A page that changes the set of pages raises
// ov_env_rebuild_request and presses OK; run_sheet then builds the page list again from the flags
// and opens a new sheet on the same settings, without returning to its caller. The document's
// last-page field carries the start page from one sheet to the next, written by the pages and read
// at each turn of the loop.
enum PageKind { kMain = kEnvPageMain, kImage = kEnvPageImage, kClouds = kEnvPageClouds, kGround = kEnvPageGround,
                kHaze = kEnvPageHaze };

constexpr int kSheetHeaderFlags = 136;
constexpr int kEnvironmentCaption = 1999;
constexpr int kReflectedCaption = 7103;

// The sheet is centred when its first page starts, once for each opening by a host: a sheet made
// again after a page switch stays where the user left it.
bool g_centre_once = false;

// Both Main templates, the ordinary and the reflected one, fall under the default.
PageKind kind_of_template(WORD id) {
  switch (id) {
    case IDD_OV_ENV_IMAGE: return kImage;
    case IDD_OV_ENV_CLOUDS: return kClouds;
    case IDD_OV_ENV_GROUND: return kGround;
    case IDD_OV_ENV_HAZE: return kHaze;
    default: return kMain;
  }
}

// The kind stays beside the record because run_sheet compares it with the last page, while the
// sheet itself receives an array of plain records.
struct Page {
  PageKind kind;
  _OV3_PROP_PAGE record;
};

// The reflected argument changes just the template of Main. The image and clouds pages use the
// same template and procedure in both sheets.
Page make_page(PageKind kind, bool reflected) {
  switch (kind) {
    case kImage:
      return {kind, {u"^^2030Background Image ", ov_env_image_page, &ov_resource_module, IDD_OV_ENV_IMAGE, 0}};
    case kClouds:
      return {kind, {u"^^2060Clouds ", ov_env_clouds_page, &ov_resource_module, IDD_OV_ENV_CLOUDS, 0}};
    case kGround:
      return {kind, {u"^^2090Ground Plane ", ov_env_ground_page, &ov_resource_module, IDD_OV_ENV_GROUND, 0}};
    case kHaze:
      return {kind, {u"^^2110Haze ", ov_env_haze_page, &ov_resource_module, IDD_OV_ENV_HAZE, 0}};
    case kMain:
    default:
      return {kMain,
              {u"^^2000Main", ov_env_main_page, &ov_resource_module,
               static_cast<WORD>(reflected ? IDD_OV_ENV_REFLECTED_MAIN : IDD_OV_ENV_MAIN), 0}};
  }
}

// Variant 0 gives the full sheet as the flags call for it. Variants 2 to 5 give one page whatever
// the flags say, and any other value gives Main alone.
std::vector<Page> environment_pages(int variant, int flags) {
  std::vector<Page> pages;
  switch (variant) {
    case 0:
      pages.push_back(make_page(kMain, false));
      if (flags & OV3_ENV_IMAGE) pages.push_back(make_page(kImage, false));
      if (flags & OV3_ENV_CLOUDS) pages.push_back(make_page(kClouds, false));
      if (flags & OV3_ENV_GROUND) pages.push_back(make_page(kGround, false));
      if (flags & OV3_ENV_HAZE) pages.push_back(make_page(kHaze, false));
      break;
    case 2: pages.push_back(make_page(kImage, false)); break;
    case 3: pages.push_back(make_page(kClouds, false)); break;
    case 4: pages.push_back(make_page(kGround, false)); break;
    case 5: pages.push_back(make_page(kHaze, false)); break;
    default: pages.push_back(make_page(kMain, false)); break;
  }
  return pages;
}

// Main is always present, so the list is never empty; there are no ground or haze pages here.
std::vector<Page> reflected_pages(int flags) {
  std::vector<Page> pages{make_page(kMain, true)};
  if (flags & OV3_ENV_REFLECTED_IMAGE) pages.push_back(make_page(kImage, true));
  if (flags & OV3_ENV_REFLECTED_CLOUDS) pages.push_back(make_page(kClouds, true));
  return pages;
}

// Runs the sheet until no page asks for it to be made again; the pages follow the settings' flags.
template <typename PagesOf>
INT_PTR run_sheet(HWND parent, const int* last_page, int caption, bool fog_step, PagesOf pages_of) {
  const _OV3_STRING_TABLE table = ov_main_string_table();
  for (;;) {
    // The flags are read again at each turn, since a switch on the Main page may have changed them
    // while the last sheet was open.
    _OV3_ENV_SETTINGS* s = get_global_env_ptrs(nullptr);
    const std::vector<Page> pages = pages_of(s->FLAGS);
    std::vector<_OV3_PROP_PAGE> records;
    // Stays at the first page when the last page used is no longer in the list, for instance after
    // haze was switched off elsewhere.
    int start = 0;
    for (const Page& p : pages) {
      // Read through the pointer at each turn to see what the pages wrote meanwhile. With the
      // image and haze flags set the list is Main, Image, Haze, so a last page of kHaze starts at
      // index 2.
      if (p.kind == *last_page) start = static_cast<int>(records.size());
      records.push_back(p.record);
    }
    const INT_PTR result = ov_PropertySheetExStartPage(records.data(), static_cast<int>(records.size()), parent,
                                                       ov_get_message(table, caption), kSheetHeaderFlags, 0, table,
                                                       start);
    // The request tells an OK pressed by ov_env_reopen_sheet from one that ends the editing.
    if (!ov_env_rebuild_request) return result;
    // The main sheet asks for this step; the reflected sheet, which has no haze page, does not.
    if (fog_step) ov_fog_color(s->FOG_TYPE, s->FOG_COLOR, s->shown_fog_color);
    // Without this the user's next OK would open the sheet once more.
    ov_env_rebuild_request = 0;
  }
}

}  // namespace

void ov_env_page_started(HWND page) {
  if (g_centre_once) {
    ov_center_window(GetParent(page));
    g_centre_once = false;
  }
  ov_init_window_text(page, nullptr);
}

void ov_env_reopen_sheet(HWND page) {
  ov_env_rebuild_request = 1;
  // Posted rather than sent, so the page finishes handling its current message before the sheet
  // begins to close.
  PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
}

void ov_env_set_page_kind(bool reflected_sheet, int kind) {
  _OV3_DOCUMENT* document = get_global_env_ptrs(nullptr)->document;
  // The conditional picks which of the two fields is assigned. With no document there is nowhere
  // to keep the kind and nothing happens.
  if (document) (reflected_sheet ? document->last_reflected_page : document->last_env_page) = kind;
}

// A page that is shown becomes the document's last page of its sheet, where the next sheet opens.
INT_PTR ov_env_page_message(HWND page, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    // The template was given as a resource id, which such a pointer carries in its low word
    // instead of an address.
    const WORD id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(record->pszTemplate));
    // Kept with the window because the later notification does not bring the template along.
    SetWindowLongPtrW(page, GWLP_USERDATA, kind_of_template(id));
    return TRUE;
  }
  // The notification codes are negative constants while the field is unsigned, hence the cast.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(PSN_SETACTIVE)) {
    ov_env_set_page_kind(get_global_env_ptrs(nullptr)->editing_reflected != 0,
                         static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA)));
    // A dialog procedure answers a notification through this slot; zero accepts the activation.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}

OV3_API INT_PTR ov_environment_ex(HWND parent, _OV3_DOCUMENT* document, int variant) {
  // Tells the Main page to hide its page switches and the load and save buttons. It is cleared
  // again before returning so that the next full sheet shows them.
  if (variant) ov_env_single_page = 1;
  get_environment_info(document);
  // Set before the sheet runs because the pages use it to choose their flags and the last-page
  // field they write.
  get_global_env_ptrs(nullptr)->editing_reflected = 0;
  ov_env_rebuild_request = 0;
  g_centre_once = true;
  const INT_PTR result = run_sheet(parent, &document->last_env_page, kEnvironmentCaption, true,
                                   [variant](int flags) { return environment_pages(variant, flags); });
  // A cancelled or failed sheet leaves the document's environment as it was, since the pages have
  // been editing the shared settings.
  if (result > 0) {
    store_environment_info(document);
    _OV3_RENDER_VIEW& first = document->views[0];
    if (first.model_flags & 0x1) {
      // The model view's background picture was made from the old environment.
      ov_free(first.model_background_image);
      first.model_background_image = nullptr;
    }
  }
  ov_env_single_page = 0;
  return result;
}

OV3_API INT_PTR ov_environment(HWND parent, _OV3_DOCUMENT* document) { return ov_environment_ex(parent, document, 0); }

// Follows the same course as the main sheet but with the reflected settings, caption and last-page
// field. It has no single-page variants and leaves the model view's picture alone.
OV3_API INT_PTR ov_reflected_environment(HWND parent, _OV3_DOCUMENT* document) {
  get_reflected_environment_info(document);
  get_global_env_ptrs(nullptr)->editing_reflected = 1;
  ov_env_rebuild_request = 0;
  g_centre_once = true;
  const INT_PTR result =
      run_sheet(parent, &document->last_reflected_page, kReflectedCaption, false, reflected_pages);
  if (result > 0) store_reflected_environment_info(document);
  return result;
}

OV3_API INT_PTR ov_local_reflected_environment(HWND parent, _OV3_DOCUMENT* document) {
  return ov_reflected_environment(parent, document);
}
