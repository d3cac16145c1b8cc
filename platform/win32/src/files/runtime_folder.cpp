// The user's private runtime folder and the simulated machine's name.
#include "text/ascii_case.h"
#include "files/runtime_folder.h"

#include "win32/errors.h"
#include "win32/kernel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace ovw {

// Provides the machine name, file names built from arbitrary names, and a per-user folder.
// runtime_subfolder picks a base from the environment or under /tmp, then has private_folder
// create and check the subfolder, so one with another owner or open permissions is refused.
std::string this_machine() {
  const char* env = std::getenv("OV_COMPUTERNAME");
  std::string name;
  if (env && *env) {
    name = env;
  } else {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) name = host;
    name = name.substr(0, name.find('.'));
  }
  return ascii_upper(name);
}

std::string file_part(const std::string& name) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : ascii_lower(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || (c == '.' && !out.empty()))
      out += char(c);
    else {
      // The slash in "a/b" gives "a%2fb". A dot is escaped only in first place, so ".." becomes
      // "%2e." and cannot name the parent.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool private_folder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // An existing folder passes mkdir's EEXIST, so it is judged here; lstat refuses a symbolic link.
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string runtime_subfolder(const std::string& name) {
  std::string base;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (xdg && *xdg && lstat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
    base = xdg;
  } else {
    base = "/tmp/orvista-" + std::to_string(getuid());
    if (!private_folder(base)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return {};
    }
  }
  const std::string root = base + "/" + name;
  if (!private_folder(root)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  return root;
}

}  // namespace ovw
