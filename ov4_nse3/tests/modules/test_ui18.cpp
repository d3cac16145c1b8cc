// A UI plug-in as the extension sees it: a drawing in inches at a multiplier of 2.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) BOOL GetCurrentScale(int* unit, double* value) {
  *unit = 3;
  *value = 2.0;
  return TRUE;
}
