#pragma once
// The thumbnail handler of library entries: it fixes the entry and size the shell asks for, queues
// a request with the thumbnail machine and waits for the picture in the cache.
#include "PidlMgr.h"

#include <win32/com_object.h>
#include <win32/oleauto.h>
#include <win32/shell_extract.h>
#include <win32/shobjidl.h>
#include <windows.h>

#include <mutex>
#include <string>

extern const IID IID_IMyExtractImage;

// The handler's own dispatch interface; it adds no members.
struct IMyExtractImage : IDispatch {
 protected:
  ~IMyExtractImage() = default;
};

// The system's own "quick" flag of the thumbnail interface: a first, provisional picture.
constexpr DWORD kNseQuickThumbnailFlag = 0x10000;

class CMyExtractImage final : public ovw::ComObject<IExtractImage2, IPersistFile, IRunnableTask, IMyExtractImage> {
 public:
  CMyExtractImage() = default;
  // Keeps a copy of the entry's absolute list.
  void Init(LPCITEMIDLIST list);

  // IMyExtractImage
  HRESULT GetTypeInfoCount(UINT* count) override;
  // IPersistFile: only Load, which parses the path with the desktop folder.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
  HRESULT Save(LPCOLESTR fileName, BOOL remember) override;
  HRESULT SaveCompleted(LPCOLESTR fileName) override;
  HRESULT GetCurFile(LPOLESTR* fileName) override;
  // IExtractImage2
  HRESULT GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD depth, DWORD* flags) override;
  HRESULT Extract(HBITMAP* bitmap) override;
  HRESULT GetDateStamp(FILETIME* stamp) override;
  // IRunnableTask: nothing to run.
  HRESULT Run() override;
  HRESULT Kill(BOOL wait) override;
  HRESULT Suspend() override;
  HRESULT Resume() override;
  ULONG IsRunning() override;

  // Takes the single selected item of the active window: S_OK when a list is held afterwards.
  HRESULT GetCurrentPidlFQ();

  int GetWidth();
  int GetHeight();
  MYLIBRARYTYPE GetContentType();

 private:
  ~CMyExtractImage() override;
  void* interface_of(REFIID iid) override;
  void set_list(LPITEMIDLIST list);  // takes the list
  LPITEMIDLIST copy_list();

  CPidlMgr m_pidls;
  std::mutex m_listLock, m_widthLock, m_heightLock, m_depthLock, m_flagsLock, m_libraryLock, m_entryLock, m_typeLock;
  LPITEMIDLIST m_list = nullptr;
  int m_width = 0;
  int m_height = 0;
  DWORD m_depth = 0;
  DWORD m_flags = 0;
  std::u16string m_library;
  std::u16string m_entry;
  MYLIBRARYTYPE m_type = MYLIBRARYTYPE(254);
};
