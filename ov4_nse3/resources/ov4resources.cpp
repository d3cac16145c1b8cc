// The installation's resource file OV4Resources.dll: the file the extension checks for as it
// starts and names in its registration, and whose icons the shell shows for the namespace's items
// by position. It describes itself by its version record.
#include <win32/resources.h>

namespace {

constexpr UINT kFirstItemIcon = 100;
constexpr UINT kItemIcons = 141;

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.file[0] = 4;
  m.version.product[0] = 4;
  m.version.strings = {{u"FileDescription", u"Orvista resources"}, {u"InternalName", u"OV4Resources"},
                       {u"CompanyName", u"Halvek"}, {u"FileVersion", u"4.0.0.0"}};
  // The item icons, positions 0 to 140. Each is a flat square of a colour of its own (its position
  // in the blue byte, 0x40 in green), so that the icon shown can be told by its pixels.
  for (UINT position = 0; position < kItemIcons; ++position) {
    ovw::res::Icon icon;
    icon.id = kFirstItemIcon + position;
    icon.width = icon.height = 16;
    icon.pixels.assign(16 * 16, 0xFF004000u | position);
    m.icons.push_back(icon);
  }
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
