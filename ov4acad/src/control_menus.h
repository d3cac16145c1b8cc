#pragma once
// The control window's menus and the commands behind them: which items are enabled and checked in
// which state of the document and of the running work, loading and reloading the model for a
// rendering, the model view's display type, the rendered image's save settings, radiosity solution
// files, VRML export, output files, the web links and the floor elevation.
#include <windows.h>

#include "ov4acad/xdata.h"

#include <string>

struct _OV3_DOCUMENT;
struct _OV3_IMAGE_FILE;
struct _OV3_RENDER_VIEW;

namespace ov4 {

struct HostParts;
// Installs the menu state, the menu commands and the display window's context menu.
void install_control_menus(HostParts& parts);

// The web-page handler's command line for an address: the handler's command cut at "%1" (a quote
// left open at the cut closed when it opened the program's path, dropped otherwise), then one blank
// and the address as one quoted argument (an address longer than 198 characters cut to 197). 0, and
// nothing written, when the address holds a double quote or a control character, or when no program
// is left of the handler's command.
int web_link_command(const std::string& handler, const std::string& address, std::string* line);

}  // namespace ov4

// The menu mode of the last refresh: 0 idle, 1 ray tracing, 2 radiosity running, 3 lighting analysis.
int ac_menu_mode(void);
// Set while the model view can show the radiosity solution (computed or read since the last load).
int& ac_solution_displayable(void);

// The control window's view tab control (the tab control that is not the method tabs); null when none.
HWND ac_view_tab_control(HWND window);
int host_set_main_menu(_OV3_DOCUMENT* doc, int mode);
// The rules on a menu of the window's items (the main menu; the context menu has its own set).
int ac_set_menu_state(HMENU menu, _OV3_DOCUMENT* doc, int mode);
int ac_set_context_menu_state(HMENU menu, _OV3_DOCUMENT* doc);
int ac_set_display_type(HWND window, int type, int label_only);
int ac_prepare_document(void);
int ac_load_model_for_render(HWND parent);
int ac_reload_model(HWND window, int redraw);
int ac_get_image_save_settings(_OV3_IMAGE_FILE* file);
// Copies the document's saved image name into the image-save settings (every entry into the host).
int ac_load_doc_image_name(_OV3_DOCUMENT* doc);
int ac_open_radiosity_file(HWND window);
int ac_load_radiosity_solution(HWND window, const WCHAR* path);
int ac_save_radiosity_file(HWND window);
int ac_export_vrml(HWND window);
int ac_view_output_file(HWND window);
int ac_open_web_link(HWND window, const WCHAR* caption, const char* address);
OV4_API int reset_floor_elevation(HWND parent);
