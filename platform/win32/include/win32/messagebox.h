#pragma once
// Message boxes. No one sits in front of the stand-in: each box is recorded and answered by the
// message-box script that tests set (queued answers, then a responder), else as a non-interactive run
// answers, with the box's default button. A box never waits for a person.
#include "types.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// ---- Buttons, icons, default button and modality ------------------------------------------------
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// ---- Answers ------------------------------------------------------------------------------------
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#endif

// The button chosen; 0 with ERROR_INVALID_MSGBOX_STYLE for a button set that does not exist.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace ovw {

// One box as it was shown and answered.
struct MsgBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;  // "Error" when the caller gave none, as the platform shows it
  UINT type = 0;
  std::thread::id thread;
  int scripted = 0;  // what the script said (0: it said nothing); a button the box lacks is not taken
  int answer = 0;    // what MessageBox returned
};

// Returns the answer for a box, or 0 to leave it to the default button.
using MsgBoxResponder = std::function<int(const MsgBoxRecord&)>;

// Queues an answer for the next box (first in, first out); queued answers go before the responder.
void msgbox_push_answer(int answer);
// Sets the responder (an empty one removes it). It runs on the thread that shows the box.
void msgbox_set_responder(MsgBoxResponder responder);
// Every box shown since the start or the last msgbox_clear, oldest first.
std::vector<MsgBoxRecord> msgbox_log();
// Forgets the log, the queued answers and the responder.
void msgbox_clear();

}  // namespace ovw
