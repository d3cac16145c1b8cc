// The thumbnail handler of library entries.
#include "ExtractImage.h"

#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "ThumbnailCache.h"
#include "ov4_nse3.h"

#include <win32/kernel.h>
#include <win32/shlobj.h>

#include <algorithm>
#include <cstring>

// Supplies thumbnails for library entries. The item arrives through Init or Load, or is taken from
// the current selection. GetLocation then checks that it can have a picture and stores size, depth
// and flags; it has to run before Extract, which builds a request from them, queues it and polls
// the shared thumbnail queue for the outcome. Mutexes guard the stored values, and the item list
// is worked on as a private copy, so no list lock is held during slow work.
const IID IID_IMyExtractImage = {0x5E0F1B1D, 0x3C3A, 0x4E0B, {0x9B, 0x3E, 0x1A, 0x52, 0x7D, 0x61, 0x0C, 0x4A}};

namespace {

// 200 polls of 100 ms make Extract wait about 20 seconds at most, besides the time of the lookups.
constexpr int kPolls = 200;
constexpr DWORD kPollMs = 100;

}  // namespace

CMyExtractImage::~CMyExtractImage() { m_pidls.Delete(m_list); }

void* CMyExtractImage::interface_of(REFIID iid) {
  // IExtractImage2 derives from IExtractImage, so one pointer serves both.
  if (iid == IID_IExtractImage || iid == IID_IExtractImage2) return static_cast<IExtractImage2*>(this);
  if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
  if (iid == IID_IRunnableTask) return static_cast<IRunnableTask*>(this);
  if (iid == IID_IMyExtractImage || iid == IID_IDispatch) return static_cast<IMyExtractImage*>(this);
  return nullptr;
}

// Takes ownership: the caller must not free the list afterwards.
void CMyExtractImage::set_list(LPITEMIDLIST list) {
  std::lock_guard<std::mutex> lock(m_listLock);
  m_pidls.Delete(m_list);
  m_list = list;
}

// The copy stays valid when another thread replaces the list; the caller deletes it.
LPITEMIDLIST CMyExtractImage::copy_list() {
  std::lock_guard<std::mutex> lock(m_listLock);
  return m_list ? m_pidls.Copy(m_list) : nullptr;
}

void CMyExtractImage::Init(LPCITEMIDLIST list) { set_list(list ? m_pidls.Copy(list) : nullptr); }

int CMyExtractImage::GetWidth() {
  std::lock_guard<std::mutex> lock(m_widthLock);
  return m_width;
}
int CMyExtractImage::GetHeight() {
  std::lock_guard<std::mutex> lock(m_heightLock);
  return m_height;
}
MYLIBRARYTYPE CMyExtractImage::GetContentType() {
  std::lock_guard<std::mutex> lock(m_typeLock);
  return m_type;
}

HRESULT CMyExtractImage::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT CMyExtractImage::GetClassID(CLSID*) { return E_NOTIMPL; }
HRESULT CMyExtractImage::IsDirty() { return E_NOTIMPL; }
HRESULT CMyExtractImage::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }
HRESULT CMyExtractImage::SaveCompleted(LPCOLESTR) { return E_NOTIMPL; }
HRESULT CMyExtractImage::GetCurFile(LPOLESTR*) { return E_NOTIMPL; }
// The task interface is offered, but its methods decline, so an extraction cannot be stopped
// through it.
HRESULT CMyExtractImage::Run() { return E_NOTIMPL; }
HRESULT CMyExtractImage::Kill(BOOL) { return E_NOTIMPL; }
HRESULT CMyExtractImage::Suspend() { return E_NOTIMPL; }
HRESULT CMyExtractImage::Resume() { return E_NOTIMPL; }
ULONG CMyExtractImage::IsRunning() { return ULONG(E_NOTIMPL); }

HRESULT CMyExtractImage::Load(LPCOLESTR fileName, DWORD) {
  if (!fileName) return E_INVALIDARG;
  // ParseDisplayName wants a writable string, so the name is copied. The zeroed extra element ends
  // it even when it is cut at MAX_PATH characters.
  WCHAR path[MAX_PATH + 1] = {};
  size_t n = 0;
  while (fileName[n] && n < MAX_PATH) path[n] = fileName[n], ++n;
  IShellFolder* desktop = nullptr;
  HRESULT hr = SHGetDesktopFolder(&desktop);
  if (FAILED(hr) || !desktop) return FAILED(hr) ? hr : E_FAIL;
  LPITEMIDLIST list = nullptr;
  hr = desktop->ParseDisplayName(nullptr, nullptr, path, nullptr, &list, nullptr);
  desktop->Release();
  // The parsed list is handed over without a copy. When parsing fails, the previous list stays.
  if (SUCCEEDED(hr) && list) set_list(list);
  return hr;
}

HRESULT CMyExtractImage::GetCurrentPidlFQ() {
  LPITEMIDLIST selected = GetSelectedPidl(GetForegroundWindow());
  // set_list takes m_listLock itself and the mutex is not recursive, so it must finish before the
  // lock below. Without a selection, a list already held still counts as success.
  if (selected) set_list(selected);
  std::lock_guard<std::mutex> lock(m_listLock);
  return m_list ? S_OK : E_FAIL;
}

HRESULT CMyExtractImage::GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD depth, DWORD* flags) {
  // Exceptions, such as a failed string allocation, must not leave a COM method.
  try {
    if (flags && wanted) {
      std::lock_guard<std::mutex> lock(m_flagsLock);
      m_flags = *flags;
    }
    // Read in a scope of its own, because GetCurrentPidlFQ locks the same mutex again.
    bool held = false;
    {
      std::lock_guard<std::mutex> lock(m_listLock);
      held = m_list != nullptr;
    }
    if (!held && FAILED(GetCurrentPidlFQ())) return E_NOTIMPL;
    if (wanted) {
      // Thumbnails are square, with the shorter side: 256 by 192 becomes 192 by 192.
      const int side = int(std::min(wanted->cx, wanted->cy));
      std::lock_guard<std::mutex> w(m_widthLock);
      std::lock_guard<std::mutex> h(m_heightLock);
      m_width = m_height = side;
    }
    {
      std::lock_guard<std::mutex> lock(m_depthLock);
      m_depth = depth;
    }
    LPITEMIDLIST list = copy_list();
    LPCITEMIDLIST last = m_pidls.GetLastItem(list);
    const MYOBJECTTYPE object = m_pidls.GetObjectType(last);
    const MYLIBRARYTYPE content = m_pidls.GetLibraryType(last);
    WCHAR library[MAX_PATH] = {}, entry[MAX_PATH] = {};
    const BOOL named = m_pidls.GetLibraryNameAndPath(list, library, entry);
    // Types and names are already taken out, so the list can go before the checks, whose early
    // returns then leak nothing.
    m_pidls.Delete(list);
    // Only entries of material, light and plant libraries have pictures; the primitive light
    // sources, folders and libraries have none.
    if (!named || object != OT_LEAF) return E_NOTIMPL;
    if (content != LT_MATERIALS && content != LT_LIGHTS && content != LT_PLANTS) return E_NOTIMPL;
    {
      std::lock_guard<std::mutex> lock(m_typeLock);
      m_type = content;
    }
    // Only plants have a quick picture: the others answer with the flag cleared.
    if (flags && content != LT_PLANTS) *flags &= ~kNseQuickThumbnailFlag;
    {
      std::lock_guard<std::mutex> l(m_libraryLock);
      std::lock_guard<std::mutex> e(m_entryLock);
      m_library = library;
      m_entry = entry;
      // Both names are needed to find a picture.
      if (m_library.empty() || m_entry.empty()) return E_NOTIMPL;
    }
    HRESULT result = S_OK;
    if (flags && (*flags & IEIFLAG_ASYNC) && priority) {
      *priority = 1;
      // The result is only noted here, so that a pending answer still carries the path and the
      // cache flag set below.
      result = E_PENDING;
    }
    if (path && size > 0) {
      // The size counts characters and memcpy counts bytes: a name of 10 characters copies 20
      // bytes, then gets its terminator at index 10.
      const size_t n = std::min<size_t>(std::char_traits<char16_t>::length(entry), size - 1);
      std::memcpy(path, entry, n * sizeof(WCHAR));
      path[n] = 0;
    }
    if (flags) *flags |= IEIFLAG_CACHE;
    return result;
  } catch (...) {
    return E_NOTIMPL;
  }
}

HRESULT CMyExtractImage::Extract(HBITMAP* bitmap) {
  if (!bitmap) return E_FAIL;
  *bitmap = nullptr;
  DWORD flags = 0, depth = 0;
  {
    std::lock_guard<std::mutex> lock(m_flagsLock);
    flags = m_flags;
  }
  {
    std::lock_guard<std::mutex> lock(m_depthLock);
    depth = m_depth;
  }
  LPITEMIDLIST list = copy_list();
  CThumbnailRequest request;
  request.Init(list, GetWidth(), GetHeight(), int(depth), (flags & kNseQuickThumbnailFlag) != 0, (flags & IEIFLAG_QUALITY) != 0);
  m_pidls.Delete(list);
  if (!ThumbnailQueue().AddRequest(request)) return E_NOTIMPL;
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  // The lookup comes before the sleep, so a picture already cached returns without delay.
  for (int i = 0; i < kPolls; ++i) {
    HBITMAP found = nullptr;
    if (toolkit) {
      // Held for the lookup alone and released before the sleep, so other threads can use the
      // toolkit while this one waits.
      std::lock_guard<std::recursive_mutex> lock(toolkit->GetLock());
      found = ThumbnailQueue().GetCachedThumbnail(request);
    } else {
      found = ThumbnailQueue().GetCachedThumbnail(request);
    }
    // The failure marker must be tested first, or it would be handed out as a bitmap.
    if (found == kThumbnailFailed) return E_FAIL;
    if (found) {
      *bitmap = found;
      return S_OK;
    }
    Sleep(kPollMs);
  }
  return E_FAIL;
}

HRESULT CMyExtractImage::GetDateStamp(FILETIME* stamp) {
  LPITEMIDLIST list = copy_list();
  if (!list || !stamp) {
    m_pidls.Delete(list);
    return E_NOTIMPL;
  }
  FILETIME modified{};
  // The date is given in local time. An item without one gets a zero stamp and still S_OK.
  if (m_pidls.GetDateModified(m_pidls.GetLastItem(list), &modified)) FileTimeToLocalFileTime(&modified, stamp);
  else *stamp = FILETIME{};
  m_pidls.Delete(list);
  return S_OK;
}
