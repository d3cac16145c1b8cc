// The print dialog, answered by the scriptable user on the virtual printer.
#include "user_internal.h"

#include "win32/commdlg.h"
#include "win32/gdi.h"
#include "win32/heap.h"
#include "win32/printer_settings.h"
#include "win32/text.h"
#include "win32/user_script.h"

#include <atomic>
#include <cstring>

namespace {

// Answers the print dialog from a script instead of showing one: PrintDlgW takes a scripted
// answer, settles the orientation and fills the caller's PRINTDLGW with settings blocks, flags
// and, on request, a printer DC. Settings blocks the caller already supplies are kept, and at most
// their orientation is changed. script_print_to_file leaves a one-shot request in a shared flag,
// so it has to run before the PrintDlgW call it is meant for.
std::atomic<bool> g_toFile{false};
constexpr const WCHAR* kDevice = u"Virtual Printer";
constexpr const WCHAR* kDriver = u"winspool";
constexpr const WCHAR* kPort = u"OV:";

HGLOBAL make_devmode(int orientation) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEW));
  auto* dm = static_cast<DEVMODEW*>(GlobalLock(block));
  if (!dm) return block;
  lstrcpynW(dm->dmDeviceName, kDevice, CCHDEVICENAME);
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = WORD(sizeof(DEVMODEW));
  dm->dmFields = DM_ORIENTATION | DM_COPIES;
  // An orientation of 0 means nobody chose one and becomes portrait; any other value is stored as
  // given.
  dm->dmOrientation = short(orientation ? orientation : DMORIENT_PORTRAIT);
  dm->dmCopies = 1;
  GlobalUnlock(block);
  return block;
}

HGLOBAL make_devnames() {
  const size_t driver = size_t(lstrlenW(kDriver)) + 1, device = size_t(lstrlenW(kDevice)) + 1,
               port = size_t(lstrlenW(kPort)) + 1;
  const size_t head = sizeof(DEVNAMES) / sizeof(WCHAR);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (head + driver + device + port) * sizeof(WCHAR));
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(block));
  if (!dn) return block;
  // DEVNAMES offsets count WCHARs from the start of the block, not bytes. The header takes 4 and
  // the strings with their terminators 9, 16 and 4, so the offsets are 4, 13 and 29 and the block
  // holds 33 WCHARs.
  dn->wDriverOffset = WORD(head);
  dn->wDeviceOffset = WORD(head + driver);
  dn->wOutputOffset = WORD(head + driver + device);
  dn->wDefault = DN_DEFAULTPRN;
  WCHAR* text = reinterpret_cast<WCHAR*>(dn);
  lstrcpynW(text + dn->wDriverOffset, kDriver, int(driver));
  lstrcpynW(text + dn->wDeviceOffset, kDevice, int(device));
  lstrcpynW(text + dn->wOutputOffset, kPort, int(port));
  GlobalUnlock(block);
  return block;
}

// The orientation kept in the caller's settings, 0 when it keeps none.
int stored_orientation(HGLOBAL devMode) {
  const auto* dm = devMode ? static_cast<const DEVMODEW*>(GlobalLock(devMode)) : nullptr;
  if (!dm) return 0;
  // dmOrientation means something only when its bit in dmFields is set.
  const int orientation = (dm->dmFields & DM_ORIENTATION) ? dm->dmOrientation : 0;
  GlobalUnlock(devMode);
  return orientation;
}

void set_orientation(HGLOBAL devMode, int orientation) {
  auto* dm = static_cast<DEVMODEW*>(GlobalLock(devMode));
  if (!dm) return;
  dm->dmOrientation = short(orientation);
  // Without this bit a reader such as stored_orientation would ignore the value just written.
  dm->dmFields |= DM_ORIENTATION;
  GlobalUnlock(devMode);
}

}  // namespace

void ovw::script_print_to_file() { g_toFile = true; }

BOOL PrintDlgW(LPPRINTDLGW pd) {
  // Read and cleared in one step before any check, so a refused or cancelled call uses up the
  // request too.
  const bool toFile = g_toFile.exchange(false);
  if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) return FALSE;
  ovw::PrintAnswer answer;
  // Asking for the default printer shows nothing: its settings are the answer.
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    if (!ovw::script_take_print_answer(answer) || answer.cancel) return FALSE;
  }
  // The scripted orientation wins over the caller's stored one; 0 remains when neither gives one.
  int orientation = answer.orientation ? answer.orientation : stored_orientation(pd->hDevMode);
  if (!pd->hDevMode) pd->hDevMode = make_devmode(orientation);
  else if (answer.orientation) set_orientation(pd->hDevMode, answer.orientation);
  if (!pd->hDevNames) pd->hDevNames = make_devnames();
  pd->hDC = nullptr;
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = ovw_create_printer_dc(orientation);
    if (!pd->hDC) return FALSE;
  }
  pd->Flags &= ~DWORD(PD_PRINTTOFILE);
  // The choice is reported only where the user could have made it: not for a silent default query,
  // nor when the caller hid or disabled the box.
  if (toFile && !(pd->Flags & (PD_RETURNDEFAULT | PD_HIDEPRINTTOFILE | PD_DISABLEPRINTTOFILE))) pd->Flags |= PD_PRINTTOFILE;
  pd->nCopies = 1;
  return TRUE;
}
