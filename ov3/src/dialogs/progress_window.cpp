// The progress window: a modal dialog on a thread of its own, so that the working thread never
// pumps messages. The two threads share only the progress record; the state and the dialog window
// are whole words, stored and read atomically.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "ov3/sys_calls.h"

namespace {

// Acquire here pairs with release in the stores: whoever sees a new value also sees what the other
// thread wrote before storing it.
LONG load_state(const _OV3_PROGRESS* p) { return __atomic_load_n(&p->state, __ATOMIC_ACQUIRE); }
void store_state(_OV3_PROGRESS* p, LONG state) { __atomic_store_n(&p->state, state, __ATOMIC_RELEASE); }
HWND load_dialog(const _OV3_PROGRESS* p) { return __atomic_load_n(&p->dialog, __ATOMIC_ACQUIRE); }
void store_dialog(_OV3_PROGRESS* p, HWND dialog) { __atomic_store_n(&p->dialog, dialog, __ATOMIC_RELEASE); }

// Runs on the dialog's thread at the start and on the caller's thread in ov_set_progress_window.
// From there, setting a control's text sends a message, so the caller waits until the dialog's
// thread handles it.
void show_record(HWND dialog, _OV3_PROGRESS* p) {
  ov_set_progress_bar(p->bar.window, &p->bar, nullptr);
  ov_SetWindowText(dialog, p->caption);
  SetDlgItemTextW(dialog, IDC_OV_PROGRESS_LINE1, p->line1);
  SetDlgItemTextW(dialog, IDC_OV_PROGRESS_LINE2, p->line2);
  SetDlgItemTextW(dialog, IDC_OV_PROGRESS_LINE3, p->line3);
}

INT_PTR progress_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_progress_bar_message_handler(dialog, message, wparam, lparam, IDC_OV_PROGRESS_BAR)) return TRUE;
  _OV3_PROGRESS* p = reinterpret_cast<_OV3_PROGRESS*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      p = reinterpret_cast<_OV3_PROGRESS*>(lparam);
      ov_center_window(dialog);
      ov_init_window_text(dialog, ov_main_string_table());
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      p->bar.window = GetDlgItem(dialog, IDC_OV_PROGRESS_BAR);
      store_state(p, OV3_PROGRESS_SHOWN);
      // Stored after the state and the bar's window: once this is seen, ov_progress_window
      // returns, and its caller may at once call ov_set_progress_window, which reads both.
      store_dialog(p, dialog);
      ov_init_progress_bar(&p->bar);
      show_record(dialog, p);
      return TRUE;
    case WM_COMMAND:
      // A zero high word is a button click, and also what ov_set_progress_window posts; other
      // notifications are ignored, as are commands that come before WM_INITDIALOG has stored the
      // record.
      if (HIWORD(wparam) != 0 || !p) return FALSE;
      if (LOWORD(wparam) == IDOK) {
        store_state(p, OV3_PROGRESS_DONE);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        // Cancelling ends only the dialog. The state left in the record is how the working thread
        // can learn of it.
        store_state(p, OV3_PROGRESS_CANCELLED);
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

unsigned progress_thread_routine(void* record) {
  _OV3_PROGRESS* p = static_cast<_OV3_PROGRESS*>(record);
  store_state(p, OV3_PROGRESS_STARTED);
  return static_cast<unsigned>(ov_progress_thread(p));
}

}  // namespace

// Returns 1 once the dialog's window exists, 0 if it could not be made. The record's dialog must
// be null on entry, or an old value would count as shown at once, and the record must outlive the
// thread.
OV3_API int ov_progress_window(_OV3_PROGRESS* progress) {
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, progress_thread_routine, progress, 0, nullptr));
  if (!thread) return 0;
  // The dialog announces itself by storing its window. A thread that ends first could not make
  // its dialog: the starter gives up instead of waiting for ever.
  int shown = 0;
  for (;;) {
    if (load_dialog(progress)) {
      shown = 1;
      break;
    }
    // The wait is both the 20 ms pause between two looks and the test for a thread that has ended.
    if (WaitForSingleObject(thread, 20) == WAIT_OBJECT_0) {
      // The thread may have stored its window and ended after the look above, so look once more
      // before giving up.
      shown = load_dialog(progress) ? 1 : 0;
      break;
    }
  }
  // Closing the handle does not stop the thread; it goes on running the dialog.
  CloseHandle(thread);
  return shown;
}

OV3_API INT_PTR ov_progress_thread(_OV3_PROGRESS* progress) {
  return ov_create_progress_window(progress, progress->parent);
}

OV3_API INT_PTR ov_create_progress_window(_OV3_PROGRESS* progress, HWND parent) {
  return ov_DialogBoxParam(ov_resource_module, IDD_OV_PROGRESS, parent, progress_procedure,
                           reinterpret_cast<LPARAM>(progress));
}

// Called after the record has changed. A state of done or cancelled closes the dialog as its own
// button would; any other state shows the record again.
OV3_API int ov_set_progress_window(_OV3_PROGRESS* progress) {
  HWND dialog = load_dialog(progress);
  switch (load_state(progress)) {
    case OV3_PROGRESS_DONE:
      // Posted, so the caller does not wait and EndDialog runs on the dialog's own thread. The
      // zero notification code passes the test in progress_procedure.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      break;
    case OV3_PROGRESS_CANCELLED:
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      break;
    default:
      show_record(dialog, progress);
      break;
  }
  return 1;
}
