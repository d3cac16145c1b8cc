#pragma once
// The one window manager and message-queue model of the stand-in. Windows are objects in the
// shared handle table; their data is guarded by the window-manager lock, which is never held while
// a window procedure runs. Message queues (one per thread that uses the window layer) live under
// the kernel's lock, so that queue waits use the kernel's clock and can be combined with waits for
// kernel objects. Lock order: window-manager lock before kernel lock, never the reverse.
#include "handles.h"
#include "win32/user.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ovw::user {

std::recursive_mutex& wm_lock();
using WmGuard = std::lock_guard<std::recursive_mutex>;

// ---- Classes ----------------------------------------------------------------------------------
struct WndClass {
  ATOM atom = 0;
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;
  UINT_PTR menuId = 0;  // when the menu name is an integer resource
  bool system = false;
};

// Finds a class by name or atom as CreateWindowEx does: the instance's own classes, then global
// ones, then the system's.
std::shared_ptr<WndClass> find_class(LPCWSTR name, HINSTANCE instance);
void register_system_classes();
// System class registration used by the control implementations.
void register_system_class(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor);

// ---- Windows ----------------------------------------------------------------------------------
struct DialogData {
  DLGPROC proc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR user = 0;
  bool ended = false;
  bool modal = false;
  bool status = false;  // from the template: waits for the program, not for a person
  INT_PTR result = 0;
  WORD defId = 0;
  bool hasDefId = false;
  HWND lastFocus = nullptr;
  HFONT font = nullptr;
  int baseX = 8;   // dialog base units of the dialog's font
  int baseY = 16;
};

struct ScrollData {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, trackPos = 0;
  bool shown = false;
  bool dragging = false;  // a scroll bar control's thumb under the pointer
};

struct Window : Object {
  Window() : Object(ObjKind::Window) {}
  HWND self = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // child windows: the parent; top-level windows: null
  HWND owner = nullptr;   // top-level windows: the owner
  std::vector<HWND> children;  // z-order, top first (creation order for controls)
  RECT rect{};                 // in the parent's client coordinates (screen for top-level)
  RECT restoreRect{};
  std::u16string text;
  LONG_PTR userData = 0;
  UINT_PTR id = 0;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  DWORD threadId = 0;
  std::vector<uint8_t> extra;
  std::unique_ptr<DialogData> dlg;
  std::shared_ptr<void> control;  // state of a standard control, owned by its procedure
  ScrollData scroll[2];
  HFONT font = nullptr;           // WM_SETFONT of windows that keep no font of their own
  HICON icons[2] = {nullptr, nullptr};
  bool needsPaint = false;
  bool needsErase = false;
  RECT updateRect{};
  bool destroying = false;
  bool created = false;           // WM_NCCREATE went through
  bool redraw = true;
  bool hasSurface = false;
  bool hiddenByOwner = false;     // owned windows: told to hide as their owner was minimised
  // What the window's own WM_NCCALCSIZE took beyond the frame its styles give, each side.
  RECT ncExtra{};
  bool framePending = false;      // WM_NCPAINT is due with the next paint
  // Layered windows: the opacity SetLayeredWindowAttributes gave (-1: none), and the premultiplied
  // ARGB picture UpdateLayeredWindow handed over (the window shows it in place of its surface).
  int layeredAlpha = -1;
  std::vector<uint32_t> layeredPixels;
  int layeredWidth = 0, layeredHeight = 0;
  // SetWindowRgn's region, kept as a mask over its bounding box in window coordinates: the window
  // shows and is hit only inside it.
  bool hasRegion = false;
  RECT regionBox{};
  std::vector<uint8_t> regionMask;
};

using WindowPtr = std::shared_ptr<Window>;
WindowPtr get_window(HWND hwnd);
// The window a handle names; null, with the thread's last error set, when it names none.
WindowPtr checked_window(HWND hwnd);
// All windows in creation order (snapshot).
std::vector<HWND> all_windows();
// Top-level windows in z-order (snapshot).
std::vector<HWND> top_level_windows();
// The client rectangle of a window in its own window coordinates (0,0 = window's top-left).
RECT client_insets_rect(const Window& w);
POINT client_origin_screen(HWND hwnd);
// The window under a screen point as WindowFromPoint finds it; with passDisabled false a disabled
// pop-up is found too (the pointer's input stops there instead of reaching the window below).
HWND window_from_point(POINT pt, bool passDisabled);
LRESULT call_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Control state attached at WM_NCCREATE by a control procedure.
template <class T>
std::shared_ptr<T> control_state(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  return std::static_pointer_cast<T>(w->control);
}
void set_control_state(HWND hwnd, std::shared_ptr<void> state);
std::u16string window_text(HWND hwnd);  // the stored text, without messages
std::u16string class_name_of(HWND hwnd);
bool class_is(HWND hwnd, const char16_t* name);
void surface_update(HWND hwnd);
// Asks the window's procedure for its client area in the window rectangle `proposed` (the parent's
// client coordinates) with WM_NCCALCSIZE, and keeps what it took beyond the frame.
void nc_calc_size(HWND hwnd, const RECT& proposed);

// Sends WM_COMMAND (notification code, control) to the control's parent.
void notify_parent_command(HWND control, WORD code);
// Sends WM_NOTIFY with an NMHDR-headed record to the control's parent.
LRESULT notify_parent(HWND control, UINT code, void* nmhdr);

// ---- Queues -----------------------------------------------------------------------------------
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LRESULT result = 0;
  bool done = false;
  struct Queue* sender = nullptr;
  std::shared_ptr<struct Queue> senderHold;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  uint64_t due;
  TIMERPROC proc;
};

// Focus, activation and capture: a thread's own, or one set shared by threads whose input is
// attached (AttachThreadInput).
struct InputState {
  std::atomic<HWND> focus{nullptr};
  std::atomic<HWND> active{nullptr};
  std::atomic<HWND> capture{nullptr};
};

struct Queue {
  DWORD tid = 0;
  std::condition_variable cv;  // under the kernel lock
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  uint64_t changes = 0;  // counts arrivals, for WaitMessage
  uint64_t seenChanges = 0;
  int inSend = 0;
  // The thread's input state; another thread's while attached to it.
  std::atomic<std::shared_ptr<InputState>> input{std::make_shared<InputState>()};
  MSG last{};
};

Queue& current_queue();
// The calling thread's input state (shared while its input is attached to another thread's).
std::shared_ptr<InputState> current_input();
// True when a window of the thread takes the focus and activation through the queue's input state:
// its own thread, or one whose input is attached to it.
bool shares_input(const Queue& q, DWORD tid);
std::shared_ptr<Queue> queue_of_thread(DWORD tid);
DWORD current_tid();
// Takes and handles the sent messages waiting for the calling thread.
void process_sent_messages();
// Drops the timers of a window being destroyed.
void drop_window_timers(HWND hwnd, DWORD tid);
// A thread ended: its windows go with it, without messages, as nothing can answer them any more.
void forget_thread_windows(DWORD tid);
// Wakes the thread's queue (a window needs painting, etc.).
void wake_thread(DWORD tid);
// Sends without waiting: at once to a window of this thread, else through the owning thread's
// queue of sent messages, its answer dropped.
void send_notify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Dialogs and the scriptable user -----------------------------------------------------------
void dialog_set_default_font_units(HWND dlg, int baseX, int baseY);
bool is_dialog(HWND hwnd);
// The window size in pixels of a dialog made from the template (0 x 0 when there is none).
SIZE dialog_template_size(HINSTANCE instance, LPCWSTR name);
// The scriptable user's turn in an idle modal loop: applies the next action for this dialog; false
// when there is none (the loop then answers as a non-interactive run).
bool script_dialog_idle(HWND dialog);
// Records a modal loop entering and leaving, so that the script knows the active dialog.
void modal_enter(HWND dialog);
void modal_leave(HWND dialog);
// The scriptable user's turn in a thread's own loop that found its queue empty: the next action,
// when no modal loop runs and it reaches this thread's input window (false otherwise).
bool script_thread_idle();
// A person's pick of a command in the window's menu bar: the menus are initialised as they open,
// and an enabled item's WM_COMMAND is posted to the window. False when nothing was picked.
bool menu_bar_pick(HWND window, UINT_PTR id);

// A person's act inside an explorer-style file dialog whose frame is (or holds) the window: select
// the item of the folder shown by its name (empty: clear the selection), or open a folder of it
// ("..": the folder above). False when the dialog has no such item.
bool file_dialog_select(HWND window, const std::u16string& name);
bool file_dialog_open_folder(HWND window, const std::u16string& name);

// ---- Hooks ------------------------------------------------------------------------------------
// Runs the calling thread's CBT hooks, newest first; their answer (0 lets the event happen).
LRESULT call_cbt_hooks(int code, WPARAM wParam, LPARAM lParam);
// A sent message handed to its window on the receiving thread, through the thread's
// call-window-procedure hooks first.
LRESULT deliver_sent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool fromThisThread);
// The thread's mouse hooks for a pointer message; true when one of them discards it.
bool mouse_hooks_discard(const MSG& m, UINT hitTest);
// The thread's get-message hooks for a message the queue hands out.
void get_message_hooks(MSG* m, bool removed);

// ---- Menus ------------------------------------------------------------------------------------
void menu_attach(HMENU menu, HWND hwnd);

// ---- Key state --------------------------------------------------------------------------------
void key_state_set(int vk, bool down);

}  // namespace ovw::user
