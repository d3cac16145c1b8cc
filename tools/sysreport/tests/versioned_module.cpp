// A module that describes itself by a version record with a string table, as a driver would.
#include <win32/resources.h>

#include <cstdlib>
#include <fstream>

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.file[0] = 6, m.version.file[1] = 14, m.version.file[2] = 10, m.version.file[3] = 1;
  m.version.product[0] = 6, m.version.product[1] = 14;
  m.version.language = 0x0409;
  m.version.codePage = 0x04b0;
  m.version.strings = {{u"CompanyName", u"Plain Displays"}, {u"FileVersion", u"6.14.10.1"},
                       {u"InternalName", u"plain.sys"},    {u"OriginalFileName", u"plain.sys"},
                       {u"ProductName", u"Plain Display Driver"}, {u"ProductVersion", u"6.14"}};
  return m;
}

// Loading the module leaves a mark where the test asks for one, so that a test can tell whether
// reading its version loaded it.
struct LoadMark {
  LoadMark() {
    if (const char* mark = std::getenv("SYSREPORT_LOAD_MARK")) std::ofstream(mark) << "loaded";
  }
} g_mark;

}  // namespace

OVW_RESOURCE_MODULE(resources)
