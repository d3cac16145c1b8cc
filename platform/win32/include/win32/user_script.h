#pragma once
// The scriptable user: the one answer to every question the stand-in's windows ask. Tests and
// non-interactive runs queue what the user does; nobody is ever waited for.
//  - Dialog actions (click, type, choose, key) are taken one at a time by a modal dialog loop when
//    it falls idle (after WM_INITDIALOG and whatever the dialog posted to itself), on the dialog's
//    own thread, and act on that dialog unless they name a window of their own. A modal dialog
//    with no action left is cancelled at once, as a non-interactive run answers.
//  - While no modal loop runs, a thread's own loop (GetMessage, or PeekMessage removing any
//    message) that finds its queue empty takes the next click, typed text, choice, key, menu
//    command or frame drag, if it reaches the window a person's input goes to on that thread (the
//    foreground window; when none in front takes input, the thread's active or front window): the
//    control named must be there, the command in its menu bar. Keys arrive through the queue.
//    An action that reaches no such window waits for a loop it does reach.
//  - Menu picks answer pop-up menus (TrackPopupMenu), in order; without one the menu is dismissed.
//  - File answers answer the open and save dialogs, in order; without one the dialog is cancelled.
//  - Message-box answers go to the message boxes' own queue (win32/messagebox.h), so that every
//    question meets the same script.
#include "types.h"
#include "user_sizing.h"

#include <functional>
#include <string>
#include <vector>

struct MSG;

namespace ovw {

// Finds windows by class, control id and text; an empty class or text and an id of -1 match any.
// Every open window is looked at, top-level windows and their descendants.
struct WindowQuery {
  std::u16string cls;
  int id = -1;
  std::u16string text;
};
std::vector<HWND> user_find_windows(const WindowQuery& query);
HWND user_find_window(const WindowQuery& query);  // the first, or null

// ---- Dialog actions ---------------------------------------------------------------------------
// Clicks the button with this id in the active dialog.
void script_click(int controlId);
// Clicks the button with this text (without regard to case and '&' marks) in the active dialog.
void script_click_text(const std::u16string& text);
// Clicks a button found anywhere.
void script_click_window(const WindowQuery& query);
// Types into an edit of the active dialog: the edit takes the focus, its text is selected and the
// characters are typed one by one, so limits, ES_NUMBER and notifications apply.
void script_type(int controlId, const std::u16string& text);
// Chooses the item with this text (exactly, without regard to case) or index in a list box, combo
// box or tab control of the active dialog, as a user's click does.
void script_choose(int controlId, const std::u16string& itemText);
void script_choose_index(int controlId, int index);
// The person looks at the active dialog: the function runs then, on the dialog's thread, with the
// dialog (to read its texts, save it as a picture, check what it shows).
void script_look(std::function<void(HWND dialog)> look);
// Presses and releases a key in the window that has the focus (through the queue, so the dialog
// manager sees Tab, Enter and Escape).
void script_key(int vk);
// The same with modifier keys (PointerShift, PointerControl, below) held while the key is handled.
void script_key(int vk, unsigned keys);
// Picks a command in the menu bar of the window the action reaches, as a person opens the menus
// and clicks the item: WM_INITMENU and WM_INITMENUPOPUP first, then WM_COMMAND posted if the item
// is enabled; a disabled or grayed item is not picked.
void script_menu_command(UINT_PTR id);
// Drags an edge or corner of a sizing frame (WMSZ_LEFT .. WMSZ_BOTTOMRIGHT) by dx, dy pixels: the
// window hears WM_ENTERSIZEMOVE, then WM_SIZING with the edge and the proposed rectangle in screen
// coordinates, which it may change; the frame takes the rectangle so left (WM_SIZE follows), then
// WM_EXITSIZEMOVE. A null window is the one the action reaches.
void script_drag_frame(HWND window, int edge, int dx, int dy);

// ---- Menus, file dialogs, message boxes -------------------------------------------------------
struct MenuPick {
  bool byText = false;
  bool cancel = false;
  UINT_PTR id = 0;
  std::u16string text;
};
void script_menu_pick(UINT_PTR id);
void script_menu_pick_text(const std::u16string& text);
void script_menu_cancel();
bool script_take_menu_pick(MenuPick& out);  // for the menu code: false when no pick is queued
// The pop-up menus shown so far, oldest first: the menu, the screen point it opened at, the
// TPM_* flags and the owner window. Only menus that opened (with a menu and an owner) count.
struct PopupMenuShown {
  HMENU menu = nullptr;
  POINT at{0, 0};
  UINT flags = 0;
  HWND owner = nullptr;
};
std::vector<PopupMenuShown> popup_menus_shown();
void popup_menus_shown_clear();

// A file answer may name the filter the user chose (from 1, in the dialog's filter list; 0 keeps the
// filter the dialog starts with); the dialog reports it in nFilterIndex. An answer naming a filter
// the dialog does not offer is passed over, as a choice nobody could make.
void script_file_answer(const std::u16string& windowsPath, int filterIndex = 0);
void script_file_cancel();
// Inside an explorer-style file dialog shown as a window (a program's hook or template): the
// person clicks the item of the folder shown by its name in the folder, without regard to case (it
// becomes the only one selected; a file's name goes into the name field; an empty name clears the
// selection), or opens a folder of it by a double click ("..": the folder above). Dialog actions,
// taken in turn with the others; an item the folder does not show is passed over and named on
// the error output.
void script_file_select(const std::u16string& name);
void script_file_open_folder(const std::u16string& name);
// For the file dialogs: false when no answer is queued; cancel true for a cancelled answer.
bool script_take_file_answer(std::u16string& path, bool& cancel);
bool script_take_file_answer(std::u16string& path, bool& cancel, int& filterIndex);

void script_message_box(int answer);

// The print dialog's answer: OK on the virtual printer, in the orientation chosen (0 keeps the
// printer's own, DMORIENT_PORTRAIT 1, DMORIENT_LANDSCAPE 2), or cancel. Without an answer the
// dialog is cancelled.
struct PrintAnswer {
  bool cancel = false;
  int orientation = 0;
};
void script_print_answer(const PrintAnswer& answer);
void script_print_cancel();
bool script_take_print_answer(PrintAnswer& out);

// ---- CAD prompts ------------------------------------------------------------------------------
// What the user answers at a drawing editor's prompt, in order: a point, a keyword, a number, a
// text, a pick of an entity (by its handle, with the picked point) or a cancel (Escape). A prompt
// with no answer left is cancelled at once.
struct CadAnswer {
  // Move: the pointer passes over a drawing point without picking it (drags and prompts with a
  // base point watch it). Look: the person looks at the screen before the next answer; the
  // function runs then, on the prompting thread (to save the drawing window as a picture).
  enum Kind { Point, Keyword, Real, Text, Pick, Cancel, Move, Look };
  Kind kind = Cancel;
  double v[3] = {0, 0, 0};
  std::u16string text;  // keyword, text or the picked entity's handle
  std::function<void()> look;
};
void script_cad_answer(const CadAnswer& answer);
bool script_take_cad_answer(CadAnswer& out);

// ---- Pointer ----------------------------------------------------------------------------------
// Moves the pointer to a screen point: the cursor position changes and the window under it gets
// WM_MOUSEMOVE (through its queue), as a person's hand on the mouse does.
void script_move_cursor(POINT screen);

// What a person's hand does with the mouse, queued as dialog actions and taken in turn with the
// others. Each action happens at a point: in the client area of a control of the active dialog
// (found by id as a typed or clicked control is), or on the screen. The message goes where the
// platform sends it: to the window that has the capture, else to the enabled window under the
// point that does not let the pointer through (a static without SS_NOTIFY does), in its client
// coordinates, after WM_SETCURSOR; nothing when the point lies outside every window. wParam holds
// the buttons still down and the modifier keys; a wheel turn goes to the focus window with the
// screen point. The modifier keys an action names are held while it happens, and stay held with a
// pressed button until the release; GetKeyState shows them and the buttons meanwhile. Messages are
// handed to the window at once, on the dialog's thread, so what the window posts (timers, its own
// messages) comes after, as with a person's hand.
enum class PointerButton { Left, Right };
enum : unsigned { PointerShift = 1, PointerControl = 2 };
struct PointerAt {
  int controlId = -1;  // -1: pt is a screen point
  POINT pt{0, 0};
};
inline PointerAt at_control(int id, int x, int y) { return PointerAt{id, {x, y}}; }
inline PointerAt at_screen(int x, int y) { return PointerAt{-1, {x, y}}; }
void script_pointer_press(PointerAt at, PointerButton button = PointerButton::Left, unsigned keys = 0);
void script_pointer_release(PointerAt at, PointerButton button = PointerButton::Left, unsigned keys = 0);
void script_pointer_move(PointerAt at, unsigned keys = 0);
// The cursor's show count as the program left it (ShowCursor): below 0 the person sees no cursor.
int pointer_show_count();
// A press and a release at one point.
void script_pointer_click(PointerAt at, PointerButton button = PointerButton::Left, unsigned keys = 0);
// Two clicks in quick succession: down, up, then WM_xBUTTONDBLCLK and up for a window whose class
// has CS_DBLCLKS, a second down and up for any other.
void script_pointer_double_click(PointerAt at, PointerButton button = PointerButton::Left, unsigned keys = 0);
// Turns the wheel by delta (WHEEL_DELTA, 120, a notch; positive away from the user).
void script_pointer_wheel(PointerAt at, int delta, unsigned keys = 0);
// A class library whose loop looks at each message before dispatching it (and may change it, or
// keep it by answering TRUE) names that step here for its thread; the pointer's messages, handed
// to their window at once, pass it too. Null: none.
using LoopPretranslate = BOOL (*)(::MSG* msg);
void set_loop_pretranslate(LoopPretranslate look);
// Another program takes the pointer: the window that has the capture loses it (WM_CAPTURECHANGED).
void script_pointer_capture_lost();
// The person waits: the clock moves on by ms (at once in the clock's test mode), so that timers the
// windows started come due and reach them through the modal loop.
void script_wait(unsigned ms);

// ---- Folder browser ---------------------------------------------------------------------------
// Moves the folder browser's selection, in order, before its answer is taken: a folder path
// ("C:\\x"), or the name of a folder outside the file system (an item of that name under the
// desktop, which has a display name and no path). Each move reaches the browse callback as
// BFFM_SELCHANGED.
void script_browse_select(const std::u16string& folder);
bool script_take_browse_select(std::u16string& folder);

// ---- Modal loops of other layers --------------------------------------------------------------
// A class library running its own modal loop keeps the same bookkeeping and gives the scriptable
// user its turn when idle (false: no action was left).
void script_modal_enter(HWND dialog);
void script_modal_leave(HWND dialog);
bool script_modal_idle(HWND dialog);

// ---- Bookkeeping ------------------------------------------------------------------------------
size_t script_pending();  // dialog actions, menu picks, file and CAD answers not yet taken
void script_clear();
// The dialog whose modal loop runs innermost on any thread (null when none).
HWND script_active_dialog();

}  // namespace ovw
