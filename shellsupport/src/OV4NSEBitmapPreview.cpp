// The preview windows of the library file dialog: a thumbnail made on the worker thread by the
// namespace's extractor and handed to the window's thread.
#include <shellsupport/OV4FileDialog.h>

#include "SectionLock.h"

#include <win32/objbase.h>
#include <win32/shell_extract.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <string>

namespace {

// Posted to a preview window: show what the worker left (the picture, or nothing), and draw anew.
constexpr UINT kApplyThumbnail = WM_APP + 0x3A0;
// Passed in with the GetLocation flags to ask for a quick picture, and read back afterwards to
// learn whether one was given.
constexpr DWORD kProvisional = 0x10000;  // the extractor's mark of a quick picture
#ifndef STGM_SIMPLE
#define STGM_SIMPLE 0x08000000L
#endif
constexpr WCHAR kNamespacePrefix[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\";

// Shared by every preview window and read on the worker thread while a tooltip is built, so each
// access holds OV4SSLabelLock.
CString g_libraryLabel = u"Library", g_pathLabel = u"Path";

}  // namespace

COV4NSE_BitmapPreview::COV4NSE_BitmapPreview() {
  // m_cs[0] guards the loading flag and the pending picture with its clear flag, m_cs[1] the
  // description, m_cs[2] the tooltip. No method here holds two of them at once, which rules out a
  // deadlock between them.
  for (CRITICAL_SECTION& cs : m_cs) InitializeCriticalSection(&cs);
}

COV4NSE_BitmapPreview::~COV4NSE_BitmapPreview() {
  // A picture that was posted but never taken by WindowProc still belongs to this object.
  if (m_pendingBitmap) DeleteObject(m_pendingBitmap);
  for (CRITICAL_SECTION& cs : m_cs) DeleteCriticalSection(&cs);
}

void COV4NSE_BitmapPreview::SetLibraryString(const WCHAR* text) {
  Hold hold(OV4SSLabelLock());
  g_libraryLabel = text ? text : u"";
}

void COV4NSE_BitmapPreview::SetPathString(const WCHAR* text) {
  Hold hold(OV4SSLabelLock());
  g_pathLabel = text ? text : u"";
}

void COV4NSE_BitmapPreview::SetLoading(BOOL loading) {
  {
    Hold hold(&m_cs[0]);
    m_bLoading = loading;
  }
  // Drawn anew on the window's thread.
  if (HWND window = m_window.load()) ::PostMessageW(window, kApplyThumbnail, 0, 0);
}

BOOL COV4NSE_BitmapPreview::GetLoading() {
  Hold hold(&m_cs[0]);
  return m_bLoading;
}

// The string is copied while the lock is held, so the caller's copy is unaffected by a later
// SetDescription on another thread.
CString COV4NSE_BitmapPreview::GetDescription() {
  Hold hold(&m_cs[1]);
  return m_strDescription;
}

void COV4NSE_BitmapPreview::SetDescription(const WCHAR* text) {
  Hold hold(&m_cs[1]);
  m_strDescription = text ? text : u"";
}

CString COV4NSE_BitmapPreview::GetToolTip() {
  Hold hold(&m_cs[2]);
  return m_strToolTip;
}

void COV4NSE_BitmapPreview::SetToolTip(const WCHAR* text) {
  Hold hold(&m_cs[2]);
  m_strToolTip = text ? text : u"";
}

void COV4NSE_BitmapPreview::ClearThumbnail() {
  {
    Hold hold(&m_cs[0]);
    m_bLoading = FALSE;
    // A picture still waiting is dropped here, so a message already in the queue finds nothing to
    // show and merely redraws.
    if (m_pendingBitmap) DeleteObject(m_pendingBitmap);
    m_pendingBitmap = nullptr;
    m_pendingClear = false;
  }
  SetDescription(nullptr);
  SetToolTip(nullptr);
  // The window is touched directly here, not through a posted message, so this method belongs on
  // the window's thread.
  if (m_hWnd) {
    SetBitmap(nullptr);
    Invalidate();
  }
}

// Runs on the worker thread: builds the item's parse name, lets the extractor make a bitmap, sets
// the texts, then leaves the bitmap in m_pendingBitmap and posts kApplyThumbnail. The value
// returned is that of CoInitialize, not of the extraction, so a caller can tell whether a
// CoUninitialize is due.
HRESULT COV4NSE_BitmapPreview::DisplayThumbnail(const WCHAR* description, const WCHAR* rootName, BOOL quick) {
  const HRESULT com = CoInitialize(nullptr);
  HWND window = m_window.load();
  if (!window || !::IsWindow(window)) return com;
  std::u16string parseName = kNamespacePrefix;
  parseName += rootName ? rootName : u"";
  parseName += u"\\";
  parseName += description ? description : u"";

  CLSID clsid{};
  IPersistFile* file = nullptr;
  IExtractImage* extractor = nullptr;
  IUnknown* object = nullptr;
  if (FAILED(CLSIDFromProgID(u"Ov4_nse3.MyExtractImage.1", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object))) ||
      !object)
    return com;
  if (FAILED(object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
      FAILED(object->QueryInterface(IID_IExtractImage, reinterpret_cast<void**>(&extractor)))) {
    // The first interface may have been obtained although the second was refused.
    if (file) file->Release();
    object->Release();
    return com;
  }
  HBITMAP bitmap = nullptr;
  bool provisional = false;
  if (SUCCEEDED(file->Load(parseName.c_str(), STGM_SIMPLE))) {
    WCHAR location[MAX_PATH] = {};
    DWORD priority = 0x7FFFFFFF;
    RECT client{};
    ::GetClientRect(window, &client);
    const SIZE size{client.right - client.left, client.bottom - client.top};
    DWORD flags = IEIFLAG_ASPECT | IEIFLAG_QUALITY | (quick ? kProvisional : 0);
    // The flags go both ways: the extractor may change them, so kProvisional is tested after the
    // call and not taken from quick.
    if (SUCCEEDED(extractor->GetLocation(location, MAX_PATH, &priority, &size, 24, &flags))) {
      provisional = (flags & kProvisional) != 0;
      if (FAILED(extractor->Extract(&bitmap))) bitmap = nullptr;
    }
  }
  extractor->Release();
  file->Release();
  object->Release();

  {
    // Lowered before the message is posted, so that the redraw it causes no longer paints the
    // loading bar.
    Hold hold(&m_cs[0]);
    m_bLoading = FALSE;
  }
  if (bitmap) {
    std::u16string entry = description ? description : u"", library = entry, rest;
    // The part before the first backslash is the library, the remainder the path:
    // "Metals\Steel\Brushed" gives "Metals" and "Steel\Brushed". Without a backslash the whole
    // entry is the library and the path stays empty.
    if (const size_t slash = entry.find(u'\\'); slash != std::u16string::npos) {
      library = entry.substr(0, slash);
      rest = entry.substr(slash + 1);
    }
    CString libraryLabel, pathLabel;
    {
      Hold hold(OV4SSLabelLock());
      libraryLabel = g_libraryLabel;
      pathLabel = g_pathLabel;
    }
    CString tip;
    tip.Format(u"%s: %s\n%s: %s", static_cast<const WCHAR*>(libraryLabel), library.c_str(),
               static_cast<const WCHAR*>(pathLabel), rest.c_str());
    SetToolTip(tip);
    // A leading asterisk marks a provisional picture, so "Metals\Steel" becomes "*Metals\Steel".
    SetDescription(provisional ? (u"*" + entry).c_str() : entry.c_str());
  } else {
    SetDescription(u"");
  }
  // The picture goes to the window's thread, which owns the window's drawing.
  {
    Hold hold(&m_cs[0]);
    // An earlier picture the window has not taken yet is replaced, and must be deleted here or it
    // would leak.
    if (m_pendingBitmap) DeleteObject(m_pendingBitmap);
    m_pendingBitmap = bitmap;
    // Tells "no picture could be made" apart from the bare redraw that SetLoading posts; without
    // it the old picture would either stay or vanish on every loading change.
    m_pendingClear = bitmap == nullptr;
  }
  // If the message cannot be posted, no one will collect the bitmap, so it is taken back and
  // deleted.
  if (!::PostMessageW(window, kApplyThumbnail, 0, 0)) {
    Hold hold(&m_cs[0]);
    if (m_pendingBitmap) DeleteObject(m_pendingBitmap);
    m_pendingBitmap = nullptr;
    m_pendingClear = false;
  }
  return com;
}

BOOL COV4NSE_BitmapPreview::DrawPreview(CDC* dc, RECT* rect) { return OnDrawImage(dc, rect); }

// While loading, paints a red bar 5 wide and 2 high in the lower right corner, 3 pixels in from
// the edges. For a rect of 0,0,100,80 the bar is 92,75 to 97,77. FALSE means nothing was drawn.
BOOL COV4NSE_BitmapPreview::OnDrawImage(CDC* dc, const RECT* rect) {
  if (!GetLoading() || !dc || !rect) return FALSE;
  RECT inner{rect->left + 3, rect->top + 3, rect->right - 3, rect->bottom - 3};
  RECT bar{inner.right - 5, inner.bottom - 2, inner.right, inner.bottom};
  HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
  ::FillRect(dc->m_hDC, &bar, red);
  ::DeleteObject(red);
  return TRUE;
}

void COV4NSE_BitmapPreview::PreSubclassWindow() {
  // Publishes the handle for the worker, which reads m_window and not m_hWnd.
  m_window.store(m_hWnd);
  CNKTBitmapPreview::PreSubclassWindow();
}

LRESULT COV4NSE_BitmapPreview::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kApplyThumbnail) {
    HBITMAP bitmap = nullptr;
    bool clear = false;
    {
      // The picture is moved out under the lock and shown after it is released, so the worker
      // never waits for drawing.
      Hold hold(&m_cs[0]);
      bitmap = m_pendingBitmap;
      clear = m_pendingClear;
      m_pendingBitmap = nullptr;
      m_pendingClear = false;
    }
    if (bitmap) {
      SetBitmap(bitmap);
      SetTooltipText(GetToolTip());
    } else if (clear) {
      SetBitmap(nullptr);
    }
    Invalidate(TRUE);
    return 0;
  }
  // From here on the worker finds no window and SetLoading posts nothing.
  if (message == WM_DESTROY) m_window.store(nullptr);
  return CNKTBitmapPreview::WindowProc(message, wParam, lParam);
}
