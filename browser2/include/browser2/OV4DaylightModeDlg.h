#pragma once
// Before a sun-lit rendering: is the scene an interior or an exterior? OK stays disabled until one
// is chosen; the box says whether to ask again next time.
#include <afxwin.h>

#define OV4_DAYLIGHT_MODE_TEMPLATE 12097

class COV4DaylightModeDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  enum { kInterior = 2771, kExterior = 2781, kAlwaysAsk = 8271 };
  explicit COV4DaylightModeDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  // 2 selects the interior, 1 the exterior, any other value neither.
  void SetDaylightMode(int mode) { m_iRadio = mode == 2 ? 0 : mode == 1 ? 1 : -1; }
  // 2 interior, 1 exterior, 0 none; valid after IDOK.
  int GetDaylightMode() const { return m_iDaylightMode; }
  void SetAlwaysAsk(int ask) { m_iAlwaysAsk = ask; }
  int GetAlwaysAsk() const { return m_iAlwaysAsk; }

 private:
  BOOL OnHelpInfo(HELPINFO* info);
  void ReadRadio();
  int m_iDaylightMode = 0;
  int m_iRadio = -1;
  int m_iAlwaysAsk = 1;
};
