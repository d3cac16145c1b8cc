#pragma once
// The base of every dialog and manager panel of the plug-in: localized texts, the plug-in's icon,
// its own background with transparent labels, a remembered position for a reopened modal dialog,
// and a help topic.
#include <adui.h>
#include <browser2/OV4.h>
#include <browser2/Utility.h>

class COV4Dialog : public CAcUiDialog {
  DECLARE_DYNAMIC(COV4Dialog)
  DECLARE_MESSAGE_MAP()
 public:
  COV4Dialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resource = nullptr);
  ~COV4Dialog() override;

  virtual void DoHelp();
  virtual void ShowHelp();  // the topic "idh_welcome"; each dialog shows its own
  void SetDialogBackgroundColor(COLORREF color);
  COLORREF GetDialogBackgroundColor() const { return m_backgroundColor; }
  HBRUSH GetDialogBackgroundBrush() const { return m_backgroundBrush; }

  void EndModalLoop(int result) override;
  BOOL OnInitDialog() override;

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  BOOL OnEraseBkgnd(CDC*) { return BOOL(Default()); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnHelp();
  BOOL OnHelpInfo(HELPINFO* info);

  COLORREF m_backgroundColor = 0;
  BOOL m_bPositionSaved = FALSE;
  RECT m_savedWindowRect{};
  CBrush m_backgroundBrush;
};
