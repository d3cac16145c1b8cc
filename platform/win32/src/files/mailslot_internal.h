#pragma once
// What the file handles need of the mailslots: a handle whose object carries a mailslot end reads,
// writes and reports its times through it.
#include "handles.h"
#include "win32/files.h"

#include <memory>
#include <string>

namespace ovw {

struct MailslotEnd;  // a slot's server or a client's targets (mailslots.cpp)

// "\\<machine>\mailslot\..." (either separator).
bool is_mailslot_name(LPCWSTR name);
// CreateFileW on a mailslot name.
HANDLE mailslot_open_client(LPCWSTR name, DWORD desiredAccess);
BOOL mailslot_transfer(MailslotEnd& end, bool writing, char* buffer, DWORD count, LPDWORD done);
void mailslot_times(MailslotEnd& end, FILETIME& creation, FILETIME& access, FILETIME& write);
// The file search's view of a mailslot name: true (with the slot's name) while a server of this
// machine holds that slot; a slot of another machine is never found.
bool mailslot_served(LPCWSTR name, std::u16string& slotName);

// A file handle for a mailslot end (file_handles.cpp).
HANDLE file_handle_for_mailslot(std::shared_ptr<MailslotEnd> end, DWORD access);
// The mailslot end behind a handle; null (ERROR_INVALID_HANDLE) when it is none.
std::shared_ptr<MailslotEnd> mailslot_of_handle(HANDLE h);

}  // namespace ovw
