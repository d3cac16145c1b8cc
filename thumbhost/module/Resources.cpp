// The module's resources: the registrar scripts of its classes and of the file types they serve,
// its type library's record and the icon of content-object files.
#include <win32/resource_types.h>
#include <win32/resources.h>

#include <cstring>

namespace {

// The bytes end before the terminating zero.
std::vector<uint8_t> text(const char* script) { return std::vector<uint8_t>(script, script + std::strlen(script)); }

// Used both in the TypeLib entry of each class key and in the type library's record below, which
// have to name the same library.
#define THUMBHOST_TYPELIB "{0846E3B1-ADF8-451C-A80C-643B9B99E2EF}"

// The ProgIDs and the class key of one class; the class key is written whole.
#define THUMBHOST_CLASS(prog, name, clsid)                                       \
  "\t" prog ".1 = s '" name "'\r\n\t{\r\n\t\tCLSID = s '" clsid "'\r\n\t}\r\n"   \
  "\t" prog " = s '" name "'\r\n\t{\r\n\t\tCLSID = s '" clsid "'\r\n"            \
  "\t\tCurVer = s '" prog ".1'\r\n\t}\r\n"                                       \
  "\tNoRemove CLSID\r\n\t{\r\n"                                                  \
  "\t\tForceRemove " clsid " = s '" name "'\r\n\t\t{\r\n"                        \
  "\t\t\tProgID = s '" prog ".1'\r\n"                                            \
  "\t\t\tVersionIndependentProgID = s '" prog "'\r\n"                            \
  "\t\t\t'Programmable'\r\n"                                                     \
  "\t\t\tInprocServer32 = s '%MODULE%'\r\n\t\t\t{\r\n"                           \
  "\t\t\t\tval ThreadingModel = s 'Apartment'\r\n\t\t\t}\r\n"                    \
  "\t\t\t'TypeLib' = s '" THUMBHOST_TYPELIB "'\r\n"                              \
  "\t\t}\r\n\t}\r\n"

// A file type's data handler; the file type's keys stay when the module is unregistered.
#define THUMBHOST_DATA_HANDLER(type)                                                                \
  "\tNoRemove " type "\r\n\t{\r\n\t\tNoRemove shellex\r\n\t\t{\r\n"                                 \
  "\t\t\tNoRemove DataHandler = s '{DC6FD22A-CDE6-4064-8C38-EC1D71121665}'\r\n\t\t}\r\n\t}\r\n"

// Besides its own class, this script ties .rpc to the RichPhotorealContent type and names the
// handlers under that type's shellex key: the info tip class itself, the image extractor and the
// data handler. The ids of the last two repeat those in the scripts below and must stay equal to
// them. NoRemove keeps a key when the module is unregistered, while ForceRemove in the class macro
// clears an old class key before writing it anew.
const char kQueryInfoScript[] =
    "HKCR\r\n{\r\n" THUMBHOST_CLASS("thumbhost.RPCQueryInfo", "RPCQueryInfo Class", "{654AF23E-5960-4B17-A9FB-70BB7950C605}")
    "\tNoRemove .rpc = s 'RichPhotorealContent'\r\n"
    "\tNoRemove RichPhotorealContent = s 'Rich Photoreal Content'\r\n\t{\r\n"
    "\t\tNoRemove DefaultIcon = s '%MODULE%,0'\r\n"
    "\t\tNoRemove PersistentHandler = s '{098f2470-bae0-11cd-b579-08002b30bfeb}'\r\n"
    "\t\tNoRemove shellex\r\n\t\t{\r\n"
    "\t\t\tNoRemove {00021500-0000-0000-C000-000000000046} = s '{654AF23E-5960-4B17-A9FB-70BB7950C605}'\r\n"
    "\t\t\tNoRemove {BB2E617C-0920-11d1-9A0B-00C04FC2D6C1} = s '{6999F3FF-9BB8-4229-B996-6DAB9AE00E7D}'\r\n"
    "\t\t\tNoRemove DataHandler = s '{DC6FD22A-CDE6-4064-8C38-EC1D71121665}'\r\n"
    "\t\t}\r\n\t}\r\n"
    "}\r\n";

// Hooks the data handler to shortcuts and common picture types as well, so that drags of those
// files reach it too; the link for RichPhotorealContent is in kQueryInfoScript.
const char kDataHandlerScript[] =
    "HKCR\r\n{\r\n" THUMBHOST_CLASS("Thumbhost.RPCDataHandler", "RPCDataHandler Class", "{DC6FD22A-CDE6-4064-8C38-EC1D71121665}")
    THUMBHOST_DATA_HANDLER("lnkfile") THUMBHOST_DATA_HANDLER(".tif") THUMBHOST_DATA_HANDLER(".tiff")
    THUMBHOST_DATA_HANDLER(".bmp") THUMBHOST_DATA_HANDLER(".tga") THUMBHOST_DATA_HANDLER(".jpg")
    THUMBHOST_DATA_HANDLER(".jpeg")
    "}\r\n";

// Registers the class alone; the file type's link to it is in kQueryInfoScript, so thumbnails need
// both scripts.
const char kExtractImageScript[] =
    "HKCR\r\n{\r\n" THUMBHOST_CLASS("Thumbhost.RPCExtractImage", "RPCExtractImage Class", "{6999F3FF-9BB8-4229-B996-6DAB9AE00E7D}")
    "}\r\n";

// The first icon: a small photo frame.
ovw::res::Icon content_icon() {
  // Starts all opaque white; the drawing leaves a margin of 4 rows above and below and 2 columns
  // at each side.
  ovw::res::Icon icon{1, 32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu)};
  for (int y = 4; y < 28; ++y)
    for (int x = 2; x < 30; ++x) {
      // The frame is one pixel wide. Inside it rows 5 to 18 take the upper colour and rows 19 to
      // 26 the lower: at x = 10, y = 18 is still upper and y = 19 lower.
      const bool frame = y == 4 || y == 27 || x == 2 || x == 29;
      icon.pixels[size_t(y) * 32 + size_t(x)] = frame ? 0xFF404040u : (y > 18 ? 0xFF3C8C3Cu : 0xFF70A8E0u);
    }
  return icon;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  // The ids 101 to 103 must match the object map in Exports.cpp, each with the script of the same
  // class.
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 101, .bytes = text(kQueryInfoScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 102, .bytes = text(kDataHandlerScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 103, .bytes = text(kExtractImageScript)});
  // The record is three lines of text: the library's id, its version and its name.
  m.data.push_back({.type = ovw::res::named_type(u"TYPELIB"), .id = 1,
                    .bytes = text(THUMBHOST_TYPELIB "\r\n1.0\r\nthumbhost 1.0 Type Library\r\n")});
  // Has to stay the first icon, since DefaultIcon asks for '%MODULE%,0', the icon at index 0.
  m.icons.push_back(content_icon());
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
