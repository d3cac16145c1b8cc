#pragma once
// The control window's first method page (template 250): the render method and the buttons that
// open the scene's set-up dialogs.
#include <windows.h>

namespace ov4 {
struct HostParts;
// The page as the procedure of its template (other templates go on to the entry it found).
void install_launcher_page(HostParts& parts);
}  // namespace ov4

INT_PTR CALLBACK ac_launcher_page_proc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
