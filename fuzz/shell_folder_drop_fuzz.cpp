// The bytes are the CF_HDROP block of a drag entering a folder; the folder reads the file names
// from it to decide what it would do. Nothing is dropped, so no file moves.
#include "ov_test_file_drop.h"
#include "win32/shobjidl.h"
#include "win32/user.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

IDropTarget* g_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A drive of its own: the folder "C:\In".
  const std::string drives = std::filesystem::temp_directory_path().string() + "/ov_folder_drop_" + std::to_string(getpid());
  std::filesystem::create_directories(drives + "/C/In");
  setenv("OV_DRIVES", drives.c_str(), 1);
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) std::abort();
  LPITEMIDLIST list = nullptr;
  IShellFolder* drive = nullptr;
  std::u16string root = u"C:\\";
  LPITEMIDLIST rootList = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, root.data(), nullptr, &rootList, nullptr)) ||
      FAILED(desktop->BindToObject(rootList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&drive))))
    std::abort();
  std::u16string in = u"In";
  if (FAILED(drive->ParseDisplayName(nullptr, nullptr, in.data(), nullptr, &list, nullptr))) std::abort();
  LPCITEMIDLIST child = list;
  if (FAILED(drive->GetUIObjectOf(nullptr, 1, &child, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&g_target))))
    std::abort();
  CoTaskMemFree(list);
  CoTaskMemFree(rootList);
  drive->Release();
  desktop->Release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* block = new ov_test::FileDropData(std::vector<BYTE>(data, data + size));
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  g_target->DragEnter(block, MK_CONTROL, POINTL{0, 0}, &effect);
  g_target->DragLeave();
  block->Release();
  return 0;
}
