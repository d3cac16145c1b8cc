// The print dialog, answered by the scriptable user on the virtual printer.
#include "user_internal.h"

#include "win32/commdlg.h"
#include "win32/gdi.h"
#include "win32/user_script.h"

BOOL PrintDlgW(LPPRINTDLGW pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) return FALSE;
  ovw::PrintAnswer answer;
  if (!ovw::script_take_print_answer(answer) || answer.cancel) return FALSE;
  pd->hDC = nullptr;
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = ovw_create_printer_dc(answer.orientation);
    if (!pd->hDC) return FALSE;
  }
  pd->nCopies = 1;
  return TRUE;
}
