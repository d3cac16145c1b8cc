// The installation's resource file OV4Resources.dll: the file the extension checks for as it
// starts and names in its registration. It describes itself by its version record.
#include <win32/resources.h>

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.file[0] = 4;
  m.version.product[0] = 4;
  m.version.strings = {{u"FileDescription", u"Orvista resources"}, {u"InternalName", u"OV4Resources"},
                       {u"CompanyName", u"Halvek"}, {u"FileVersion", u"4.0.0.0"}};
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
