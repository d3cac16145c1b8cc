#pragma once
// The base of every manager panel: a dialog that lives in a tab of a docking panel and receives
// the application's notifications.
#include <browser2/OV4Dialog.h>

class COV4Docker : public COV4Dialog, public IOV4EventSink {
  DECLARE_DYNAMIC(COV4Docker)
  DECLARE_MESSAGE_MAP()
 public:
  COV4Docker(UINT templateId, CWnd* parent = nullptr, HINSTANCE resource = nullptr);
  ~COV4Docker() override;

  virtual BOOL IsDocumentIndependent() = 0;
  virtual void SetShown(BOOL shown);
  virtual BOOL IsVisible();
  virtual void AdjustPanelRect(RECT* area);
  BOOL OnInitDialog() override;
  BOOL IsShown() const { return m_bShown; }

 protected:
  // Panels keep the host's colours and the host's resizing.
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CAdUiBaseDialog::OnCtlColor(dc, control, kind); }
  void OnSize(UINT type, int cx, int cy) { CAdUiDialog::OnSize(type, cx, cy); }

  BOOL m_bShown = FALSE;
};
