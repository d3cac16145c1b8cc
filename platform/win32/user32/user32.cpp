// The module a program loads as "USER32.DLL" to find the layered-window functions by name.
#include <win32/layered.h>

// Forwards every argument unchanged and returns the result of the ovw call as it is. C linkage
// keeps the symbol unmangled and default visibility keeps it exported; a lookup by name needs
// both.
extern "C" __attribute__((visibility("default"))) BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, POINT* dstPt,
                                                                          SIZE* size, HDC src, POINT* srcPt,
                                                                          COLORREF key, BLENDFUNCTION* blend,
                                                                          DWORD flags) {
  return ovw::update_layered_window(hwnd, dst, dstPt, size, src, srcPt, key, blend, flags);
}

// Exported in the same way; key, alpha and flags go on without being checked here.
extern "C" __attribute__((visibility("default"))) BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha,
                                                                                 DWORD flags) {
  return ovw::set_layered_window_attributes(hwnd, key, alpha, flags);
}
