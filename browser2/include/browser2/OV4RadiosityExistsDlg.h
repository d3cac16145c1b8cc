#pragma once
// A radiosity solution exists: restart it (ends with 4), continue it (ends with 11) or cancel (2).
#include <browser2/OV4Dialog.h>

#define OV4_RADIOSITY_EXISTS_TEMPLATE 12046

class COV4RadiosityExistsDlg : public COV4Dialog {
 public:
  enum { kRestart = 8128, kContinue = 8127, kRestartCode = 4, kContinueCode = 11 };
  explicit COV4RadiosityExistsDlg(CWnd* parent = nullptr);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ShowHelp() override;
  void OnRestart() { EndDialog(kRestartCode); }
  void OnContinue() { EndDialog(kContinueCode); }
};
