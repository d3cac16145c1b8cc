#pragma once
// Pages that modules add to the host's tabbed dialogs (the OPTIONS dialog): a page is a child
// dialog of the host's dialog, made from the module's template when the dialog opens. The host owns
// the dialog with its tab control, its OK, Cancel and Help buttons; it tells every page of OK and
// Cancel through the virtuals below and learns of a page's unsaved changes through its dirty flag.
#include <adui.h>

class CAdUiTabExtensionManager;

class CAdUiTabChildDialog : public CAdUiDialog {
  DECLARE_DYNAMIC(CAdUiTabChildDialog)
 public:
  explicit CAdUiTabChildDialog(CWnd* parent = nullptr, HINSTANCE resource = nullptr);
  // The host's dialog was confirmed, cancelled, or asked for help while this page showed.
  virtual void OnMainDialogOK() {}
  virtual void OnMainDialogCancel() {}
  virtual void OnMainDialogHelp() {}
  // The page was brought to the front (TRUE) or left (FALSE).
  virtual void OnTabActivation(BOOL) {}
  // The host's record of the page's unsaved changes.
  void SetDirty(BOOL dirty = TRUE) { m_bDirty = dirty; }
  BOOL GetDirty() const { return m_bDirty; }
  // A page ends with the host's dialog, never by its own OK or Cancel.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  BOOL m_bDirty = FALSE;
};

class CAcUiTabChildDialog : public CAdUiTabChildDialog {
  DECLARE_DYNAMIC(CAcUiTabChildDialog)
 public:
  explicit CAcUiTabChildDialog(CWnd* parent = nullptr, HINSTANCE resource = nullptr)
      : CAdUiTabChildDialog(parent, resource) {}
};

// The host's OPTIONS dialog over the pages the modules added: a modal frame whose tab control
// ("SysTabControl32" named "Tab1") holds the host's own eight tabs, then one per added page, the
// first shown. OK and Cancel are passed to every page (in the order added), then the dialog ends;
// IDOK or IDCANCEL. The caption of the frame is "Options".
INT_PTR AdUiRunTabDialog(CAdUiTabExtensionManager* manager);
