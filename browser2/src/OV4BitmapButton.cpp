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

COV4BitmapButton::~COV4BitmapButton() {
  // The icons shown are copies of the library's, the button's own: the library may go first.
  if (m_hIconLibrary) FreeLibrary(m_hIconLibrary);
}

HICON COV4BitmapButton::IconFromLibrary(UINT iconId, int cx, int cy) {
  if (!m_hIconLibrary) m_hIconLibrary = OV4LoadIconLibrary();
  if (!m_hIconLibrary) return nullptr;
  return static_cast<HICON>(LoadImageW(m_hIconLibrary, MAKEINTRESOURCEW(iconId), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
}

BOOL COV4BitmapButton::LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL keepCaption) {
  HICON icon = IconFromLibrary(iconId, cx, cy);
  if (icon) {
    m_size = SIZE{cx, cy};
    SetIcon(icon);
  }
  AutoLoad(keepCaption);
  return icon != nullptr;
}

BOOL COV4BitmapButton::AutoLoad(BOOL skipImage) {
  if (!m_hWnd) return FALSE;
  if (m_savedCaption.IsEmpty()) GetWindowText(m_savedCaption);
  SetWindowText(u"");
  const std::u16string text = LPCWSTR(m_savedCaption);
  const size_t bar = text.find(u'|');
  const std::u16string image = bar == std::u16string::npos ? std::u16string() : text.substr(0, bar);
  const std::u16string tip = bar == std::u16string::npos ? text : text.substr(bar + 1);
  if (!tip.empty()) SetTooltipText(tip.c_str(), TRUE);
  if (skipImage) return TRUE;
  // "#<id>" or "<id>": an icon of the library by number; anything else names nothing here.
  size_t at = !image.empty() && image[0] == u'#' ? 1 : 0;
  if (at >= image.size()) return FALSE;
  UINT id = 0;
  for (; at < image.size(); ++at) {
    if (image[at] < u'0' || image[at] > u'9' || id > 0xFFFF) return FALSE;
    id = id * 10 + UINT(image[at] - u'0');
  }
  HICON icon = IconFromLibrary(id, 0, 0);
  if (!icon) return FALSE;
  SetIcon(icon);
  return TRUE;
}
