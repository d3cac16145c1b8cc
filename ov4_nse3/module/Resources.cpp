// The module's resources: the registrar scripts of its classes and its type library's record.
#include <win32/resource_types.h>
#include <win32/resources.h>

#include <cstring>

namespace {

std::vector<uint8_t> text(const char* script) { return std::vector<uint8_t>(script, script + std::strlen(script)); }

// The ProgIDs and class key of one class of the module.
#define NSE_CLASS_SCRIPT(prog, name, clsid)                                      \
  "\t" prog ".1 = s '" name "'\r\n"                                              \
  "\t{\r\n"                                                                      \
  "\t\tCLSID = s '" clsid "'\r\n"                                                \
  "\t}\r\n"                                                                      \
  "\t" prog " = s '" name "'\r\n"                                                \
  "\t{\r\n"                                                                      \
  "\t\tCLSID = s '" clsid "'\r\n"                                                \
  "\t\tCurVer = s '" prog ".1'\r\n"                                              \
  "\t}\r\n"                                                                      \
  "\tNoRemove CLSID\r\n"                                                         \
  "\t{\r\n"                                                                      \
  "\t\tForceRemove " clsid " = s '" name "'\r\n"                                 \
  "\t\t{\r\n"                                                                    \
  "\t\t\tProgID = s '" prog ".1'\r\n"                                            \
  "\t\t\tVersionIndependentProgID = s '" prog "'\r\n"                            \
  "\t\t\tInprocServer32 = s '%MODULE%'\r\n"                                      \
  "\t\t\t{\r\n"                                                                  \
  "\t\t\t\tval ThreadingModel = s 'Apartment'\r\n"                               \
  "\t\t\t}\r\n"                                                                  \
  "\t\t\t'Programmable'\r\n"                                                     \
  "\t\t\t'TypeLib' = s '{C60E5934-92E5-4480-BC05-B1DA38AFDF49}'\r\n"             \
  "\t\t}\r\n"                                                                    \
  "\t}\r\n"

const char kShellFolderScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.MyShellFolder", "MyShellFolder Class", "{536E1408-29AA-4F0E-9495-5EFCDA9C13CA}")
    "\tOrvistaMaterialLibrary = s 'Orvista Material Library'\r\n"
    "\tOrvistaPlantingLibrary = s 'Orvista Planting Library'\r\n"
    "\tOrvistaLightingLibrary = s 'Orvista Lighting Library'\r\n"
    "\t.mlib = s 'OrvistaMaterialLibrary'\r\n"
    "\t.plib = s 'OrvistaPlantingLibrary'\r\n"
    "\t.llib = s 'OrvistaLightingLibrary'\r\n"
    "}\r\n"
    "HKLM\r\n{\r\n"
    "\tNoRemove Software\r\n\t{\r\n\t\tNoRemove Microsoft\r\n\t\t{\r\n\t\t\tNoRemove Windows\r\n\t\t\t{\r\n"
    "\t\t\t\tNoRemove CurrentVersion\r\n\t\t\t\t{\r\n\t\t\t\t\tNoRemove Explorer\r\n\t\t\t\t\t{\r\n"
    "\t\t\t\t\t\tNoRemove MyComputer\r\n\t\t\t\t\t\t{\r\n\t\t\t\t\t\t\tNoRemove NameSpace\r\n\t\t\t\t\t\t\t{\r\n"
    "\t\t\t\t\t\t\t\tForceRemove {C60E5934-92E5-4480-BC05-B1DA38AFDF49} = s 'Orvista Libraries'\r\n"
    "\t\t\t\t\t\t\t}\r\n\t\t\t\t\t\t}\r\n\t\t\t\t\t}\r\n\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";

const char kExtractImageScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.MyExtractImage", "MyExtractImage Class", "{90F739F7-617E-41D4-ACD8-2797E57167E5}")
    "}\r\n";

const char kImageContextMenuScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.OV4ImageCtxExt", "OV4ImageCtxExt Class", "{55EE7774-89BC-4C2C-B312-6459860786E9}")
    "\tNoRemove *\r\n\t{\r\n\t\tNoRemove ShellEx\r\n\t\t{\r\n\t\t\tNoRemove ContextMenuHandlers\r\n\t\t\t{\r\n"
    "\t\t\t\tForceRemove Orvista = s '{55EE7774-89BC-4C2C-B312-6459860786E9}'\r\n"
    "\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";

const char kHdrExtractImageScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.HDRExtractImage", "HDRExtractImage Class", "{903ED93D-B30B-44D1-9931-189BC53DE40C}")
    "\t.hdr = s 'HighDynamicRangeImage'\r\n\t{\r\n\t\tshellex\r\n\t\t{\r\n"
    "\t\t\t{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1} = s '{903ED93D-B30B-44d1-9931-189BC53DE40C}'\r\n\t\t}\r\n\t}\r\n"
    "\tHighDynamicRangeImage = s 'High Dynamic Range Image'\r\n"
    "\t.ovi = s 'Orvista.Image.Document'\r\n\t{\r\n\t\tshellex\r\n\t\t{\r\n"
    "\t\t\t{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1} = s '{903ED93D-B30B-44d1-9931-189BC53DE40C}'\r\n\t\t}\r\n\t}\r\n"
    "\tOrvista.Image.Document = s 'Orvista Image'\r\n"
    "}\r\n";

ovw::res::Module resources() {
  ovw::res::Module m;
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 102, .bytes = text(kShellFolderScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 109, .bytes = text(kExtractImageScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 126, .bytes = text(kImageContextMenuScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 128, .bytes = text(kHdrExtractImageScript)});
  m.data.push_back({.type = ovw::res::named_type(u"TYPELIB"), .id = 1, .bytes = text("{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\r\n1.0\r\nov4_nse3 1.0 Type Library\r\n")});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
