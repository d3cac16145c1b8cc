// The recorder behind ShellExecute and WinHelp: requests are kept, never carried out, so that no
// text handed to these calls can ever start a program.
#include "win32/errors.h"
#include "win32/shellapi.h"
#include "win32/shell.h"

#include <mutex>

namespace {

// Each request call checks its input, copies the caller's strings into a record and appends it to
// one of two process-wide lists; the functions in ovw return copies of those lists or empty them.
// One mutex guards both lists. It is taken once the record is complete, so only the append runs
// under it. Refused calls set the last error and leave no record.
std::mutex g_lock;
std::vector<ovw::ShellRequest> g_shell;
std::vector<ovw::HelpRequest> g_help;

// A u16string must not be built from null, so null becomes empty text; hasParameters and
// hasDirectory keep the difference between the two.
std::u16string text_or_empty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand) {
  if (!file || !*file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
  }
  ovw::ShellRequest r;
  r.owner = owner;
  r.operation = text_or_empty(operation);
  r.file = file;
  r.parameters = text_or_empty(parameters);
  r.directory = text_or_empty(directory);
  r.hasParameters = parameters != nullptr;
  r.hasDirectory = directory != nullptr;
  r.showCommand = showCommand;
  std::lock_guard<std::mutex> hold(g_lock);
  g_shell.push_back(std::move(r));
  // ShellExecute reports success by a value above 32, so 42 reads as success and SE_ERR_FNF (2) as
  // failure.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool hasList = (info->fMask & SEE_MASK_IDLIST) && info->lpIDList;
  // Cleared before the file check, so a call refused there also leaves no stale process handle.
  info->hProcess = nullptr;
  // An item list can stand in for the file name; without one, a null or empty name is refused.
  if (!hasList && (!info->lpFile || !*info->lpFile)) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  ovw::ShellRequest r;
  r.owner = info->hwnd;
  r.operation = text_or_empty(info->lpVerb);
  r.file = text_or_empty(info->lpFile);
  r.parameters = text_or_empty(info->lpParameters);
  r.directory = text_or_empty(info->lpDirectory);
  r.hasParameters = info->lpParameters != nullptr;
  r.hasDirectory = info->lpDirectory != nullptr;
  r.showCommand = info->nShow;
  r.mask = info->fMask;
  if (info->fMask & SEE_MASK_CLASSNAME) r.className = text_or_empty(info->lpClass);
  if (hasList) {
    const auto* list = static_cast<LPCITEMIDLIST>(info->lpIDList);
    const auto* bytes = reinterpret_cast<const BYTE*>(list);
    r.idList.assign(bytes, bytes + ILGetSize(list));
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
  std::lock_guard<std::mutex> hold(g_lock);
  g_shell.push_back(std::move(r));
  return TRUE;
}

BOOL WinHelpW(HWND owner, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  if (command != HELP_QUIT && (!helpFile || !*helpFile)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ovw::HelpRequest r;
  r.owner = owner;
  r.file = text_or_empty(helpFile);
  r.command = command;
  r.data = data;
  // Only for these two commands is data read as a pointer to text, which is copied during the
  // call.
  if ((command == HELP_KEY || command == HELP_PARTIALKEY) && data)
    r.keyword = reinterpret_cast<LPCWSTR>(data);
  std::lock_guard<std::mutex> hold(g_lock);
  g_help.push_back(std::move(r));
  return TRUE;
}

namespace ovw {

std::vector<ShellRequest> shell_requests() {
  std::lock_guard<std::mutex> hold(g_lock);
  // The returned copy is made before the lock is released.
  return g_shell;
}
void shell_requests_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_shell.clear();
}
std::vector<HelpRequest> help_requests() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_help;
}
void help_requests_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_help.clear();
}

}  // namespace ovw
