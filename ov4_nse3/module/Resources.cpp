// The module's resources: the registrar scripts of its classes and its type library's record.
#include <win32/resource_types.h>
#include <win32/commctrl.h>
#include <win32/resources.h>
#include <win32/user.h>

#include <cstring>

namespace {

// Copies the script's bytes without the terminating zero, so a reader has to go by the size of the
// vector. The script must not hold a zero byte, as the copy would end there.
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

// The macro closes every brace it opens, while the outer HKCR pair belongs to each script. In
// registrar scripts NoRemove keeps a key when the module is unregistered, which the shared Windows
// keys down to NameSpace need; ForceRemove clears the module's own key before writing it anew. The
// three file extensions point to the document types named just above them.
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

// Registers the class alone; unlike the HDR script below, it ties the class to no file extension.
const char kExtractImageScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.MyExtractImage", "MyExtractImage Class", "{90F739F7-617E-41D4-ACD8-2797E57167E5}")
    "}\r\n";

// The key * stands for files of every type, so the shell offers this menu handler for any file,
// not just for images. NoRemove on it and the two keys below protects the entries of other
// programs.
const char kImageContextMenuScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.OV4ImageCtxExt", "OV4ImageCtxExt Class", "{55EE7774-89BC-4C2C-B312-6459860786E9}")
    "\tNoRemove *\r\n\t{\r\n\t\tNoRemove ShellEx\r\n\t\t{\r\n\t\t\tNoRemove ContextMenuHandlers\r\n\t\t\t{\r\n"
    "\t\t\t\tForceRemove Orvista = s '{55EE7774-89BC-4C2C-B312-6459860786E9}'\r\n"
    "\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";

// The subkey under shellex is the shell's identifier for thumbnail extraction, and its value names
// the class that does it. Both .hdr and .ovi name the class registered at the top of this script,
// so a change of its class id has to be made in all these places; the differing letter case does
// not matter in a GUID.
const char kHdrExtractImageScript[] =
    "HKCR\r\n{\r\n" NSE_CLASS_SCRIPT("Ov4_nse3.HDRExtractImage", "HDRExtractImage Class", "{903ED93D-B30B-44D1-9931-189BC53DE40C}")
    "\t.hdr = s 'HighDynamicRangeImage'\r\n\t{\r\n\t\tshellex\r\n\t\t{\r\n"
    "\t\t\t{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1} = s '{903ED93D-B30B-44d1-9931-189BC53DE40C}'\r\n\t\t}\r\n\t}\r\n"
    "\tHighDynamicRangeImage = s 'High Dynamic Range Image'\r\n"
    "\t.ovi = s 'Orvista.Image.Document'\r\n\t{\r\n\t\tshellex\r\n\t\t{\r\n"
    "\t\t\t{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1} = s '{903ED93D-B30B-44d1-9931-189BC53DE40C}'\r\n\t\t}\r\n\t}\r\n"
    "\tOrvista.Image.Document = s 'Orvista Image'\r\n"
    "}\r\n";

using ovw::res::Control;
using ovw::res::Dialog;

// With the sorting style an inserted row lands where its text belongs, so code that fills the list
// must go on with the index the insertion returns, not the one it asked for. Without a
// single-selection style several rows can be selected.
constexpr DWORD kListStyles = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | 0x0010;  // sorted ascending

// The image-to-material dialog and its progress window.
Dialog image_to_material() {
  Dialog d;
  d.id = 230;
  d.caption = u"[54110]";
  d.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  d.exStyle = WS_EX_CONTEXTHELP;
  d.font = u"MS Shell Dlg";
  d.pointSize = 8;
  d.cx = 320, d.cy = 220;
  // Two columns with margins of 7: the left one runs from 7 to 227, the right one from 234 to 313,
  // which is the width 320 less 7. The tab key follows the order of this list, so moving an entry
  // changes it. The combo box's height of 80 includes its opened list.
  d.controls = {
      Control{-1, u"Static", u"[54101]", WS_VISIBLE | SS_LEFT, 0, 7, 7, 220, 10},
      Control{202, u"SysListView32", u"", kListStyles, 0, 7, 19, 220, 120},
      Control{213, u"Button", u"[54102]", WS_VISIBLE | BS_GROUPBOX, 0, 7, 145, 220, 68},
      Control{215, u"Static", u"[54103]", WS_VISIBLE | SS_LEFT, 0, 14, 159, 50, 10},
      Control{205, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 66, 157, 50, 13},
      Control{216, u"Static", u"[54104]", WS_VISIBLE | SS_LEFT, 0, 14, 177, 50, 10},
      Control{208, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 66, 175, 50, 13},
      Control{218, u"Static", u"[54105]", WS_VISIBLE | SS_LEFT, 0, 124, 159, 40, 10},
      Control{217, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 164, 157, 56, 80},
      Control{209, u"Button", u"[54106]", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 195, 120, 10},
      Control{214, u"Static", u"", WS_VISIBLE | WS_BORDER, 0, 234, 19, 79, 79},
      Control{212, u"Button", u"[54108]", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 234, 104, 79, 14},
      Control{IDOK, u"Button", u"[54107]", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 234, 180, 79, 14},
      Control{IDCANCEL, u"Button", u"[54109]", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 234, 199, 79, 14},
  };
  return d;
}

Dialog image_progress() {
  Dialog d;
  d.id = 232;
  d.caption = u"[54150]";
  // There is no system menu and no button among the controls, so the window offers the user
  // nothing to click to close it; the code that shows it has to take it down.
  d.style = WS_POPUP | WS_CAPTION;
  d.font = u"MS Shell Dlg";
  d.pointSize = 8;
  d.cx = 200, d.cy = 48;
  d.status = true;
  // Control ids need to be unique only within a dialog: 218 is the progress bar here but a label
  // in dialog 230.
  d.controls = {
      Control{227, u"Static", u"[54151]", WS_VISIBLE | SS_LEFT, 0, 7, 7, 186, 10},
      Control{218, u"msctls_progress32", u"", WS_VISIBLE | WS_BORDER, 0, 7, 22, 186, 12},
  };
  return d;
}

// The question before an entry replaces an existing one: the existing entry's date beside its icon
// above the new entry's.
Dialog replace_question() {
  Dialog d;
  d.id = 227;
  d.caption = u"[54200]";
  d.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 260, d.cy = 150;
  // The icon statics and the texts 219 and 220 start empty and are to be filled at run time. Each
  // lower row sets its icon at 44 and its text at 72, so the text begins 7 units after the icon's
  // right edge at 65.
  d.controls = {
      Control{224, u"Static", u"", WS_VISIBLE | SS_ICON, 0, 7, 7, 21, 20},
      Control{223, u"Static", u"[54201]", WS_VISIBLE | SS_LEFT, 0, 36, 7, 217, 18},
      Control{222, u"Static", u"[54202]", WS_VISIBLE | SS_LEFT, 0, 36, 30, 217, 10},
      Control{225, u"Static", u"", WS_VISIBLE | SS_ICON, 0, 44, 44, 21, 20},
      Control{219, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 72, 44, 181, 20},
      Control{221, u"Static", u"[54203]", WS_VISIBLE | SS_LEFT, 0, 36, 70, 217, 10},
      Control{226, u"Static", u"", WS_VISIBLE | SS_ICON, 0, 44, 84, 21, 20},
      Control{220, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 72, 84, 181, 20},
      Control{IDOK, u"Button", u"[55101]", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 129, 50, 14},
      Control{IDCANCEL, u"Button", u"[55102]", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 203, 129, 50, 14},
  };
  return d;
}

// The kind of a new plant.
Dialog plant_type_question() {
  Dialog d;
  d.id = 243;
  d.caption = u"[55000]";
  d.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.font = u"Microsoft Sans Serif";
  d.pointSize = 8;
  d.cx = 180, d.cy = 90;
  // WS_GROUP on 228 opens the radio group, and 229 and 230 belong to it because they follow
  // without that style. Giving it to one of them would split the group and let two choices be on
  // at once. No button starts out checked here.
  d.controls = {
      Control{-1, u"Button", u"[55001]", WS_VISIBLE | BS_GROUPBOX, 0, 7, 7, 110, 64},
      Control{228, u"Button", u"[55002]", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 20, 96, 10},
      Control{229, u"Button", u"[55003]", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 36, 96, 10},
      Control{230, u"Button", u"[55004]", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 52, 96, 10},
      Control{IDOK, u"Button", u"[55100]", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 123, 7, 50, 14},
      Control{IDCANCEL, u"Button", u"[54109]", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 123, 25, 50, 14},
  };
  return d;
}

// The menu command's picture: a small image frame, and the dialog's icon: the same on a sphere.
ovw::res::Bitmap menu_picture() {
  // Starts with all 256 pixels white; the loops leave a white margin of two rows above and below
  // and one column at each side.
  ovw::res::Bitmap b{229, 16, 16, std::vector<uint32_t>(256, 0xFFFFFFu)};
  for (int y = 2; y < 14; ++y)
    for (int x = 1; x < 15; ++x) {
      const bool frame = y == 2 || y == 13 || x == 1 || x == 14;
      // Inside the frame rows 3 to 8 are blue and rows 9 to 12 green. Pixels are stored row by
      // row, so x 3, y 5 is element 83.
      b.pixels[size_t(y) * 16 + size_t(x)] = frame ? 0x404040u : (y > 8 ? 0x3C8C3Cu : 0x70A8E0u);
    }
  return b;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  // A registrar looks a script up by the type REGISTRY and its number, so these four numbers have
  // to agree with the ones used at registration.
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 102, .bytes = text(kShellFolderScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 109, .bytes = text(kExtractImageScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 126, .bytes = text(kImageContextMenuScript)});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 128, .bytes = text(kHdrExtractImageScript)});
  // Three lines of plain text: GUID, version and name. The GUID also stands in the class macro's
  // TypeLib value and as the NameSpace key of the shell folder script, so the three must change
  // together.
  m.data.push_back({.type = ovw::res::named_type(u"TYPELIB"), .id = 1, .bytes = text("{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\r\n1.0\r\nov4_nse3 1.0 Type Library\r\n")});
  m.dialogs.push_back(image_to_material());
  m.dialogs.push_back(image_progress());
  m.dialogs.push_back(replace_question());
  m.dialogs.push_back(plant_type_question());
  m.bitmaps.push_back(menu_picture());
  // A single flat colour, the blue of the menu picture, with FF in the top byte where the bitmap's
  // pixels have 0.
  ovw::res::Icon icon{2513, 16, 16, std::vector<uint32_t>(256, 0xFF70A8E0u)};
  m.icons.push_back(icon);
  return m;
}

}  // namespace

// The function is local to this source file, so the macro has to be used here, after its
// definition; another module can name its own function the same without a clash.
OVW_RESOURCE_MODULE(resources)
