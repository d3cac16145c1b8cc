// A module with an entry: it notes each call in the environment variable OV_ATTACH_LOG ("A" for
// the process attach, "D" for the detach) and refuses the attach while OV_ATTACH_REFUSE is set.
#include <cstdlib>
#include <string>

#include "win32/dllmain.h"
#include "win32/types.h"

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  const char* log = std::getenv("OV_ATTACH_LOG");
  std::string text = log ? log : "";
  text += reason == DLL_PROCESS_ATTACH ? "A" : reason == DLL_PROCESS_DETACH ? "D" : "?";
  setenv("OV_ATTACH_LOG", text.c_str(), 1);
  return reason != DLL_PROCESS_ATTACH || !std::getenv("OV_ATTACH_REFUSE");
}
