// Icon buttons: the icon from the installation's icon library, the tooltip from the caption.
#include <browser2/OV4.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>
#include <win32/modules.h>


HMODULE OV4LoadIconLibrary() {
  CNKTString root;
  if (g_pOV4) root = g_pOV4->GetRootPath();
  if (root.IsEmpty() && !OV4ReadRootPath(root)) return nullptr;
  NKTRemoveTrailingBackslash(root);
  return LoadLibraryW((root + u"\\support\\ov4resources.dll").Wide());
}

HICON CButtonST::SetIcon(HICON icon) {
  const HICON old = m_hIcon;
  m_hIcon = icon;
  if (m_hWnd) {
    ModifyStyle(0, BS_ICON);
    SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    Invalidate();
  }
  return old;
}

COV4BitmapButton::~COV4BitmapButton() {
  if (m_hIconLibrary) FreeLibrary(m_hIconLibrary);
}

HICON COV4BitmapButton::IconFromLibrary(UINT iconId) {
  if (!m_hIconLibrary) m_hIconLibrary = OV4LoadIconLibrary();
  return m_hIconLibrary ? LoadIconW(m_hIconLibrary, MAKEINTRESOURCEW(iconId)) : nullptr;
}

BOOL COV4BitmapButton::LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL keepCaption) {
  HICON icon = IconFromLibrary(iconId);
  if (icon) {
    m_size = SIZE{cx, cy};
    SetIcon(icon);
  }
  AutoLoad(keepCaption);
  return icon != nullptr;
}

BOOL COV4BitmapButton::AutoLoad(BOOL skipImage) {
  if (!m_hWnd) return FALSE;
  CString caption;
  GetWindowText(caption);
  const std::u16string text = LPCWSTR(caption);
  const size_t bar = text.find(u'|');
  const std::u16string image = text.substr(0, bar);
  SetTooltipText(CString(bar == std::u16string::npos ? u"" : text.substr(bar + 1).c_str()));
  if (skipImage) return TRUE;
  // "#<id>" or "<id>": an icon of the library by number; anything else names nothing here.
  size_t at = !image.empty() && image[0] == u'#' ? 1 : 0;
  if (at >= image.size()) return FALSE;
  UINT id = 0;
  for (; at < image.size(); ++at) {
    if (image[at] < u'0' || image[at] > u'9' || id > 0xFFFF) return FALSE;
    id = id * 10 + UINT(image[at] - u'0');
  }
  HICON icon = IconFromLibrary(id);
  if (!icon) return FALSE;
  SetIcon(icon);
  return TRUE;
}
