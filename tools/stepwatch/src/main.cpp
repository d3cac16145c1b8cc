// The progress monitor's entry: the page to show is its one argument.
#include "Stepwatch.h"

#include <win32/text.h>

int main(int argc, char** argv) {
  CStepwatchApp app;
  for (int i = 0; i < argc; ++i) app.m_arguments.emplace_back(CString(ansi_to_utf16(argv[i]).c_str()));
  if (!app.InitInstance()) return app.ExitInstance();
  return app.Run();
}
