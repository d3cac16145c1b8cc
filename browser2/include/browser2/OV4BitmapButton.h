#pragma once
// Buttons that show an icon instead of text. The dialog template gives each one a caption of the
// form "image|tooltip": the left part names the button's picture, the right part (localized by
// the string table's markers) is its tooltip. Icons by number come from the installation's icon
// library, "\support\ov4resources.dll" below the root.
#include <afxwin.h>

// A push button with an icon and a tooltip text. The icon is the caller's: the button shows it
// and never destroys it.
class CButtonST : public CButton {
 public:
  // Shows the icon (null: none); the icon shown before comes back.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const { return m_hIcon; }
  void SetTooltipText(const CString& text) { m_strTooltip = text; }
  const CString& GetTooltipText() const { return m_strTooltip; }

 protected:
  HICON m_hIcon = nullptr;
  CString m_strTooltip;
};

class COV4BitmapButton : public CButtonST {
 public:
  ~COV4BitmapButton() override;

  // The icon library's icon id, drawn at cx x cy (0 x 0: the icon's own size); then AutoLoad,
  // which takes the picture from the caption too unless keepCaption is set. FALSE when the icon
  // is not to be had (the button keeps what it showed).
  BOOL LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL keepCaption);
  // Splits the caption at '|': the right part becomes the tooltip; unless skipImage is set the
  // left part names the picture, "#<id>" or "<id>" of the icon library. FALSE when the caption
  // names no picture that could be loaded (the tooltip is taken all the same).
  BOOL AutoLoad(BOOL skipImage);
  // The size the icon is drawn at (0 x 0: its own).
  SIZE IconSize() const { return m_size; }

 private:
  HICON IconFromLibrary(UINT iconId);

  HMODULE m_hIconLibrary = nullptr;
  SIZE m_size{0, 0};
};

// The installation's icon library, loaded (the caller frees it), or null.
HMODULE OV4LoadIconLibrary();
