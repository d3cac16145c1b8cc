#pragma once
// The content-browser panel's browser: it opens in the folder the user last visited (remembered
// across sessions in the user settings, except the current drawing's own content folder) and
// takes the view mode of each kind of folder from the user settings.
#include <browser2/OV4PidlCheck.h>
#include <shellsupport/OV4ContentBrowser.h>

// The largest remembered folder list that is read back, in bytes.
#define OV4_LAST_PIDL_MAX 2000

class COV4ContentBrowserEx : public COV4ContentBrowser {
 public:
  COV4ContentBrowserEx();
  ~COV4ContentBrowserEx() override;

  // The remembered folder: none remembered, the content root; longer than OV4_LAST_PIDL_MAX, the
  // browser stays where it is; unreadable or not a well-formed list, the content root.
  void NavigateToInitialFolder() override;
  // "ViewModeLibraries" (kind 0, 3), "ViewModeFolders" (1, 5), "ViewModeOthers" (2, 1), each made
  // with its default when missing; any other kind the key's default value, 3.
  UINT GetViewMode(int kind) override;
  // Remembers the folder unless it is the current drawing's content folder.
  void OnFolderChanged(const ITEMIDLIST* folder) override;
};
