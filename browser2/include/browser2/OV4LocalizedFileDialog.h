#pragma once
// The content-library file dialog through which the plug-in's dialogs and commands pick materials,
// luminaires and plants: the shell support library's library file dialog, rooted in the content
// namespace at the content type's folder. `GetPidl` is the chosen entry's absolute item list.
#include <shellsupport/OV4FileDialog.h>

class COV4LocalizedFileDialog : public COV4FileDialog {
 public:
  // contentType: 0 materials, 1 luminaires, 2 plants; a null folder starts where the user was last.
  COV4LocalizedFileDialog(BOOL open, int contentType, const WCHAR* initialFolder, CWnd* parent, const WCHAR* title)
      : COV4FileDialog(open, contentType, initialFolder, parent, title) {}
  COV4LocalizedFileDialog(BOOL open, int contentType, const ITEMIDLIST* initialFolder, CWnd* parent, const WCHAR* title)
      : COV4FileDialog(open, contentType, initialFolder, parent, title) {}
};
