#pragma once
// Internals of the path mapping, shared by the file, stdio and registry stand-ins.
#include "win32/types.h"

#include <string>
#include <string_view>

namespace ovw {

// The full Windows form of a path: "X:\a\b" for drive paths, "\a\b" for paths rooted on the host,
// relative paths completed from the current directory, "." and ".." resolved (never above the
// root). Empty for UNC and device paths ("\\server\share", "\\?\..."), a bad drive letter, or an
// empty input. keepTrailingSeparator keeps one final '\' when the input ended with a separator.
std::u16string full_windows_path(std::u16string_view path, bool keepTrailingSeparator = false);

// The host path of a full Windows path, lexically (no case matching).
std::string host_of_full_windows_path(std::u16string_view full);

// Matches each component that does not exist under its exact name against the names in its folder
// without regard to case; components past the first that matches nothing are kept as given.
std::string resolve_host_case(const std::string& hostPath);

// The user's data home: $XDG_DATA_HOME, else ~/.local/share.
std::string data_home();

// The Windows error code for an errno value.
DWORD win_error_from_errno(int e);

// The current directory in Windows form (no trailing separator except for a root).
std::u16string current_windows_directory();

}  // namespace ovw
