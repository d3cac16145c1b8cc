// OV4_Editor's entry: the application starts, runs its loop until the main window closes, and ends.
#include <win32/clock.h>

#include <cstring>

#include "editor_app.h"

int main(int argc, char** argv) {
  COV4_EditorApp app;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--test-clock") == 0) {
      ovw::clock_set_test_mode(true);
      continue;
    }
    // Arguments arrive in UTF-8 and are the program's UTF-16 texts from here on.
    int chars = MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, nullptr, 0);
    std::u16string wide(size_t(chars > 0 ? chars : 1), u'\0');
    if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, wide.data(), chars);
    app.m_arguments.push_back(CString(wide.c_str()));
  }
  app.m_hInstance = AfxGetInstanceHandle();
  if (!app.InitInstance()) {
    app.ExitInstance();
    return 0;
  }
  return app.Run();
}
