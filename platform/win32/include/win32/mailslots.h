#pragma once
// Mailslots: one-way datagram slots between processes of this user. A slot lives in a Unix datagram
// socket in the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp/orvista-<uid>; the folder
// "mailslots" below it is 0700 and refused when another user owns it or may enter it), one folder
// per machine name and one socket per slot. The machine name is OV_COMPUTERNAME, else the host's.
//  - CreateMailslotW takes "\\.\mailslot\<name>" and binds this machine's slot; a slot that a live
//    server holds is refused (ERROR_ALREADY_EXISTS), one left behind by a dead one is taken over.
//  - CreateFileW on "\\.\mailslot\<name>" (or this machine's own name) opens an existing slot of
//    this machine for writing (ERROR_FILE_NOT_FOUND when there is none); "\\<machine>\..." writes to
//    that machine's slot and "\\*\..." to the slot of every machine, whoever is listening then.
//  - ReadFile on a server takes one whole message, in the order written; a buffer smaller than the
//    next message fails with ERROR_INSUFFICIENT_BUFFER and leaves it waiting. With nothing waiting
//    it waits up to the read time-out on the platform's clock (ERROR_SEM_TIMEOUT).
//  - Slot names match without regard to case.
//  - Each message carries the sending process and its user (ovw::mailslot_next_sender), so that a
//    reader can refuse what another user's process wrote (a user with rights over the folder can).
//  - FindFirstFileW on "\\.\mailslot\<name>" finds the slot while a live server of this machine
//    holds it (a program learns so that another runs here).
#include "types.h"
#include "files.h"

#define MAILSLOT_NO_MESSAGE 0xFFFFFFFFu
#define MAILSLOT_WAIT_FOREVER 0xFFFFFFFFu
#define MAX_COMPUTERNAME_LENGTH 15

// maxMessageSize 0: any size. readTimeout in ms, 0 returns at once, MAILSLOT_WAIT_FOREVER waits.
HANDLE CreateMailslotW(LPCWSTR name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES sa);
// Any out pointer may be null. nextSize is MAILSLOT_NO_MESSAGE when none waits.
BOOL GetMailslotInfo(HANDLE slot, LPDWORD maxMessageSize, LPDWORD nextSize, LPDWORD messageCount,
                     LPDWORD readTimeout);
BOOL SetMailslotInfo(HANDLE slot, DWORD readTimeout);

// This machine's name (OV_COMPUTERNAME, else the host name up to its first '.'), in capitals as the
// platform reports it. size: in characters, the terminator included; too small gives
// ERROR_BUFFER_OVERFLOW and the size needed.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);  // the same name in the ANSI code page

namespace ovw {
// The process and user that wrote the next message waiting in a server slot; false when none waits
// or the sender is unknown.
bool mailslot_next_sender(HANDLE slot, uint32_t* uid, uint32_t* pid);
// Whether the next message was written by a process of this process's user.
bool mailslot_next_sender_is_own_user(HANDLE slot);
}  // namespace ovw
