/*
 * Packs narrow-character paths into a file-drop memory block once, at construction, and gives a
 * fresh copy of it to a caller that asks for CF_HDROP, while the rest of the data-object interface
 * is refused.
 */
#pragma once
// A data object of other programs for the namespace's tests.
#include <win32/objidl.h>
#include <win32/shobjidl.h>
#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A data object of other programs: a file drop (CF_HDROP) of the given paths.
struct FileDrop final : IDataObject {
  std::vector<BYTE> block;
  // The first DROPFILES field is the offset of the path list, here directly behind the header, and
  // the last FALSE marks the paths as single-byte text. Each path keeps its own terminating zero;
  // the extra zero at the end closes the list.
  explicit FileDrop(std::initializer_list<const char*> paths) {
    block.resize(sizeof(DROPFILES));
    DROPFILES header{sizeof(DROPFILES), {0, 0}, FALSE, FALSE};
    std::memcpy(block.data(), &header, sizeof header);
    for (const char* path : paths) block.insert(block.end(), path, path + std::strlen(path) + 1);
    block.push_back(0);
  }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are fixed and Release never deletes, so the object belongs to the scope that
  // creates it and must outlive its users.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GMEM_FIXED, block.size());
    std::memcpy(GlobalLock(medium->hGlobal), block.data(), block.size());
    GlobalUnlock(medium->hGlobal);
    // With no release object named, the receiver owns the memory and frees it, for example through
    // ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

}  // namespace
