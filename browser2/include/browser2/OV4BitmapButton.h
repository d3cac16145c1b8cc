#pragma once
// Buttons that show an icon instead of text, on the library's owner-drawn buttons. The dialog
// template gives each one a caption of the form "image|tooltip": the left part names the button's
// picture, the right part (localized by the string table's markers) is its tooltip. Icons by number
// come from the installation's icon library, "\support\ov4resources.dll" below the root.
#include <nkt/buttons.h>

// An icon button; the icons it shows are its own.
class COV4BitmapButton : public CNKTThemeBitmapButton {
 public:
  ~COV4BitmapButton() override;

  // The icon library's icon id, drawn at cx x cy (0 x 0: the icon's own size); then AutoLoad,
  // which takes the picture from the caption too unless keepCaption is set. FALSE when the icon
  // is not to be had (the button keeps what it showed).
  BOOL LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL keepCaption);
  // Splits the caption (as the template gave it, kept at the first call) at its first '|': the
  // right part becomes the tooltip; unless skipImage is set the left part names the picture,
  // "#<id>" or "<id>" of the icon library. The button shows no text. FALSE when the caption names
  // no picture that could be loaded (the tooltip is taken all the same).
  BOOL AutoLoad(BOOL skipImage);
  // The size the icon is drawn at (0 x 0: its own).
  SIZE IconSize() const { return m_size; }

 private:
  HICON IconFromLibrary(UINT iconId, int cx, int cy);

  HMODULE m_hIconLibrary = nullptr;
  SIZE m_size{0, 0};
  CString m_savedCaption;
};

// The installation's icon library, loaded (the caller frees it), or null.
HMODULE OV4LoadIconLibrary();
