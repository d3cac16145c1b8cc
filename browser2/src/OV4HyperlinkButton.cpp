// The start page's link buttons: icon and tooltip from the caption, as the icon buttons take them.
#include <browser2/OV4HyperlinkButton.h>

#include "OV4ButtonCaption.h"

COV4HyperlinkButton::COV4HyperlinkButton() { OV4_TRACE(); }

BOOL COV4HyperlinkButton::LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL iconOnly) {
  OV4_TRACE();
  if (iconId == 0 || !m_hWnd) return FALSE;
  return ov4buttons::load_icon(*this, m_savedCaption, iconId, cx, cy, iconOnly);
}

void COV4HyperlinkButton::AutoLoad(BOOL skipImage) {
  OV4_TRACE();
  if (!m_hWnd) return;
  ov4buttons::auto_load(*this, m_savedCaption, skipImage);
}

BOOL COV4HyperlinkButton::SetAutoLoadImage(const WCHAR* imageName) {
  OV4_TRACE();
  SetBitmaps(imageName, kTopLeftColor, nullptr, kTopLeftColor);
  return TRUE;
}

HMODULE COV4HyperlinkButton::LoadResources() {
  OV4_TRACE();
  return OV4ButtonResourceLibrary();
}
