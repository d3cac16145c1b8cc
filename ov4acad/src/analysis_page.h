#pragma once
// The control window's lighting-analysis page (template 276, the one page of tab set 99) and its
// information page (template 252).
#include <windows.h>

namespace ov4 {
struct HostParts;
// Puts both pages' procedures into the table (other templates go on to the entry found there).
void install_analysis_page(HostParts& parts);
}  // namespace ov4

// The page of the false-colour display of a radiosity solution: the value range (in the units
// chosen, from the document's reference value of the display type), the units, reset and close.
INT_PTR CALLBACK ac_lighting_analysis_page_proc(HWND page, UINT message, WPARAM wp, LPARAM lp);
// Lays itself out in the method tabs and takes its texts; nothing else.
INT_PTR CALLBACK ac_information_page_proc(HWND page, UINT message, WPARAM wp, LPARAM lp);
