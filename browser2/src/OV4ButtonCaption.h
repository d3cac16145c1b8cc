#pragma once
// What the plug-in's icon buttons share: the template caption parsed once, and icons of the icon
// library. Templates, so that the link button (on another base) runs the same steps.
#include <browser2/OV4.h>
#include <browser2/OV4BitmapButton.h>

#include <string>

namespace ov4buttons {

// Splits "image|tooltip" at its first bar; without one the whole caption is the tooltip.
inline void split_caption(const CString& caption, std::u16string& image, std::u16string& tip) {
  const std::u16string text = LPCWSTR(caption);
  const size_t bar = text.find(u'|');
  image = bar == std::u16string::npos ? std::u16string() : text.substr(0, bar);
  tip = bar == std::u16string::npos ? text : text.substr(bar + 1);
}

template <class Button>
void auto_load(Button& button, CString& saved, BOOL skipImage) {
  if (saved.IsEmpty()) button.GetWindowText(saved);
  button.SetWindowText(u"");
  std::u16string image, tip;
  split_caption(saved, image, tip);
  if (!image.empty() && !skipImage) button.SetAutoLoadImage(image.c_str());
  if (!tip.empty()) button.SetTooltipText(tip.c_str(), TRUE);
}

// The icon of the library, from the plug-in's side of the resource search; then the tooltip, and
// the caption's text back beside the icon unless iconOnly. FALSE without the library.
template <class Button>
BOOL load_icon(Button& button, CString& saved, UINT iconId, int cx, int cy, BOOL iconOnly) {
  HMODULE library = OV4ButtonIconLibrary();
  if (!library) return FALSE;
  HICON icon;
  {
    COV4ResourceOverride plugIn(false);
    icon = static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(iconId), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    button.SetIcon(icon, nullptr);
    button.AutoLoad(TRUE);
  }
  if (!iconOnly) button.SetWindowText(saved);
  return icon != nullptr;
}

}  // namespace ov4buttons
