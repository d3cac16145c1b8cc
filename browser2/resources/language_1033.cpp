// The English resource library of the plug-in (Languages\OV4_1033.dll): the product icon and the
// templates of the plug-in's dialogs.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.strings = {{u"FileDescription", u"Orvista English resources"}, {u"InternalName", u"OV4_1033"}};
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
