// The control window's first method page: which render method is chosen, and the buttons that open
// the scene's set-up dialogs (environment, plants, properties of a selection, materials, lights).
// The page keeps nothing: the control window makes it again whenever its method tabs are rebuilt, so
// its radio buttons and greyed buttons show the document as it is then.
#include "launcher_page.h"

#include "host_parts.h"
#include "render_windows.h"
#include "aced.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/exposure.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights_dialog.h"
#include "ov4acad/materials.h"
#include "ov4acad/object_properties_sheet.h"
#include "ov4acad/plant_dialogs.h"

#include <win32/user.h>

namespace {

// The document's host flags: the scene is frozen with its radiosity solution.
constexpr int kFrozen = 0x2;

constexpr int kRaytrace = 1316, kRadiosity = 1317;
constexpr int kEnvironment = 1013, kPlants = 1014, kProperties = 1016, kMaterials = 1158, kLights = 1177;

void init_page(HWND page) {
  ac_center_page(GetParent(page), page);
  ov_init_window_text(page, ov4::string_table());
  ov_SetDialogBackgroundAsPropertyPage(page);
  _OV3_DOCUMENT* doc = host_get_current_doc();
  CheckRadioButton(page, kRaytrace, kRadiosity, doc && doc->render_method != 0 ? kRadiosity : kRaytrace);
  if (doc && (ov_document_flags(doc) & kFrozen))
    for (int id : {kMaterials, kLights, kPlants, kProperties}) EnableWindow(GetDlgItem(page, id), FALSE);
}

// The environment sheet on the current document, then the document's settings stored in the
// drawing, which must not take that write for a change of its own.
void edit_environment() {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return;
  ov_environment(ov4::control_window_handle(), doc);
  ac_quiet_host_request(401, nullptr);
}

// The properties of the objects the user selects; nothing when the selection is empty.
void edit_selection_properties() {
  int64_t* selection = ac_select_objects();
  if (!selection[0] && !selection[1]) return;
  ads_name ss{selection[0], selection[1]};
  ac_object_properties_sheet(ov4::control_window_handle(), ss);
  acedSSFree(ss);
  selection[0] = selection[1] = 0;
}

}  // namespace

INT_PTR CALLBACK ac_launcher_page_proc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_CONTEXTMENU:
      return TRUE;
    case WM_INITDIALOG:
      init_page(page);
      return TRUE;
    case WM_COMMAND: {
      HWND control = ov4::control_window_handle();
      switch (LOWORD(wp)) {
        case 9:
          return TRUE;
        // The control window keeps the render method: the choice goes on to it.
        case kRaytrace: case kRadiosity:
          if (control && HIWORD(wp) == BN_CLICKED) SendMessageW(control, WM_COMMAND, LOWORD(wp), 0);
          return TRUE;
        case kEnvironment: edit_environment(); break;
        case kPlants: ac_plants_dialog(control); break;
        case kProperties: edit_selection_properties(); return TRUE;
        case kMaterials: ac_material_assignment_dialog(control); break;
        case kLights: ac_lights_dialog(control); break;
        default: return FALSE;
      }
      if (control) SetFocus(control);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

namespace {


}  // namespace

void ov4::install_launcher_page(HostParts& parts) {
  enter_method_page(parts, 250, ac_launcher_page_proc);
}
