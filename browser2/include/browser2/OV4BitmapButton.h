#pragma once
// The plug-in's buttons on the library's owner-drawn buttons. A dialog template gives each icon
// button a caption "image|tooltip": the left part names a bitmap resource of the plug-in module
// (its picture), the right part (localized by the string table's markers) is its tooltip. Icons by
// number come from the installation's icon library, "\support\ov4resources.dll" below the root,
// loaded once and kept until the plug-in unloads.
#include <nkt/buttons.h>
#include <nkt/color_button.h>

class COV4BitmapButton : public CNKTThemeBitmapButton {
 public:
  COV4BitmapButton();
  ~COV4BitmapButton() override;

  // TRUE: the application's themed drawing and a border; FALSE: neither.
  void SetPressable(BOOL pressable);
  BOOL IsPressable() const { return m_pressable; }
  // The icon library's icon at cx x cy (0 x 0: its own size), the tooltip from the caption, and
  // the caption's text beside the icon unless iconOnly. FALSE when the icon library is missing
  // (the button keeps its caption, unparsed) or has no such icon.
  virtual BOOL LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL iconOnly);
  // Parses the caption as the template gave it (read at the first call, kept for every later one):
  // the picture from its image part unless skipImage, the tooltip from its text part. The button
  // shows no text afterwards.
  void AutoLoad(BOOL skipImage);
  void Reload(UINT iconId) { LoadFromResourceIcon(iconId, 0, 0, TRUE); }
  void Reload(const WCHAR* imageName) { SetAutoLoadImage(imageName); }
  // The plug-in's bitmap resource of that name as the picture, without the colour of its top-left
  // pixel.
  virtual BOOL SetAutoLoadImage(const WCHAR* imageName);
  // The library's resource module "\support\NKTLibResources.dll" (null when missing).
  virtual HMODULE LoadResources();
  // The size the icon was asked at (0 x 0: its own).
  SIZE IconSize() const { return m_size; }

 protected:
  DWORD DrawButtonBorder(CDC* dc, CRect* rect) override { return CXPStyleButtonST::DrawButtonBorder(dc, rect); }
  // Windows before XP: the icon's 32-bit colour image and its alpha as the button's bitmaps.
  BOOL LoadOldWindowsIcon(UINT iconId, BOOL iconOnly);

  BOOL m_pressable = TRUE;
  CString m_savedCaption;
  SIZE m_size{0, 0};
};

// The plug-in's colour field: an AutoCAD colour index shown as its colour.
class COV4ColorPickerButton : public CNKTColorButton {
 public:
  COV4ColorPickerButton();
  // Shows the index's colour and tells the parent (WM_NKT_COLORBUTTON_CHANGED).
  void SetColorIndex(int index);
  int GetColorIndex() const { return m_colorIndex; }

 private:
  int m_colorIndex = 0;
};

// The installation's icon library, loaded (the caller frees it), or null.
HMODULE OV4LoadIconLibrary();
// The icon library and the library's resource module as the buttons use them: each loaded at its
// first use and kept; OV4FreeButtonLibraries lets them go (the plug-in's unload).
HMODULE OV4ButtonIconLibrary();
HMODULE OV4ButtonResourceLibrary();
void OV4FreeButtonLibraries();
