// OV4LibManager's entry: the application does its one job in InitInstance and ends.
#include <win32/text.h>

#include <string>

#include "library_manager.h"

int main(int argc, char** argv) {
  COV4LibManagerApp app;
  for (int i = 0; i < argc; ++i) {
    // Arguments arrive in UTF-8.
    const int chars = MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, nullptr, 0);
    std::u16string wide(size_t(chars > 0 ? chars : 1), u'\0');
    if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, wide.data(), chars);
    app.m_arguments.push_back(CString(wide.c_str()));
  }
  app.m_hInstance = AfxGetInstanceHandle();
  app.InitInstance();
  app.ExitInstance();
  return 0;
}
