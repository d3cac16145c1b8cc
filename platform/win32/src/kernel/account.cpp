// The user name of the process's account, in both widths.
#include "win32/account.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/text.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A non-empty OV_USERNAME wins over the user database.
std::string account_name() {
  const char* simulated = std::getenv("OV_USERNAME");
  if (simulated && *simulated) return simulated;
  // sysconf returns -1 when it has no limit to report, hence the fallback size.
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry also returns 0, with found left null, so both are tested. The name points into
  // buffer and is copied into the returned string before buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return std::to_string(getuid());  // an account without a name in the user database
}

}  // namespace

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = utf8_to_utf16(account_name());
  // The name's length excludes the terminator, so a size equal to it is still too small: "anna"
  // needs 5. The needed size is reported back for a retry.
  if (!buffer || *size <= name.size()) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = DWORD(name.size() + 1);
  return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Sizes here count bytes of the UTF-8 name, so they can exceed those of GetUserNameW.
  const std::string name = account_name();
  if (!buffer || *size <= name.size()) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = DWORD(name.size() + 1);  // the terminator counts here, as on the platform
  return TRUE;
}
