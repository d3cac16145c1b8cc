#pragma once
// The names the zip modules work with: where an archive entry may be extracted to, and which
// entries a caller's file pattern picks.
#include <string>
#include <string_view>

namespace ovzip {

// The '/'-separated path, relative to the target folder, that an entry extracts to ('\' counts as
// a separator, empty and "." parts are dropped). False for a name that must not be extracted: one
// that is absolute ("/x", "\x", a drive "X:..."), has a ".." part, holds a NUL, or names nothing.
// folder: the entry is a folder (its name ends with a separator).
bool entry_relative_path(std::string_view name, std::string& relative, bool& folder);

// Whether a name matches a file pattern with '*' and '?', without regard to ASCII case;
// "*.*" matches every name, with or without a dot. Linear in the lengths (no backtracking blow-up).
bool pattern_matches(std::string_view pattern, std::string_view name);

}  // namespace ovzip
