// The stand-in's shortcut-file reader: the input loaded as a shortcut, then its target, texts and
// settings read and the link saved again.
#include "fuzz_input.h"

#include <windows.h>
#include <win32/shobjidl.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("input.lnk", data, size);
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link))))
    return 0;
  IPersistFile* file = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
    WCHAR text[MAX_PATH];
    WIN32_FIND_DATAW found;
    link->GetPath(text, MAX_PATH, &found, 0);
    link->GetDescription(text, MAX_PATH);
    link->GetArguments(text, 8);
    link->GetWorkingDirectory(text, MAX_PATH);
    link->Resolve(nullptr, SLR_NO_UI);
    LPITEMIDLIST target = nullptr;
    if (link->GetIDList(&target) == S_OK) ILFree(target);
    file->Save(u"C:\\again.lnk", FALSE);
  }
  file->Release();
  link->Release();
  return 0;
}
