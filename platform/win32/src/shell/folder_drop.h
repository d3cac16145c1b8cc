#pragma once
// The drop target of a file-system folder (see folder_drop.cpp).
#include "win32/shobjidl.h"

#include <string>

namespace ovw {
// One reference, for the folder at path.
IDropTarget* make_folder_drop_target(const std::u16string& path);
}  // namespace ovw
