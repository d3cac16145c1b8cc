// The autoload manager's entry: the dialog runs from the application's start.
#include "AutoloadManager.h"

#include <win32/text.h>

int main(int argc, char** argv) {
  COV4AutoloadManagerApp app;
  for (int i = 0; i < argc; ++i) app.m_arguments.emplace_back(CString(ansi_to_utf16(argv[i]).c_str()));
  if (!app.InitInstance()) return app.ExitInstance();
  return app.Run();
}
