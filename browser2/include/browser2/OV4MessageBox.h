#pragma once
// A question with OK and Cancel and a check box (typically: do not ask again) whose state the
// caller reads back whichever button was pressed. Title, message, captions and check-box text are
// the caller's; a text not set keeps its default string.
#include <browser2/OV4Dialog.h>
#include <nkt/wide_string.h>

#define OV4_MESSAGE_BOX_TEMPLATE 12103

class COV4MessageBox : public COV4Dialog {
 public:
  // Control ids of the template.
  enum { kMessage = 8278, kCheck = 4334 };

  explicit COV4MessageBox(CWnd* parent = nullptr);
  ~COV4MessageBox() override = default;
  void SetTitle(const WCHAR* text) { m_strTitle = text; }
  void SetMessage(const WCHAR* text) { m_strMessage = text; }
  void SetCheckBoxText(const WCHAR* text) { m_strCheck = text; }
  void SetOKText(const WCHAR* text) { m_strOK = text; }
  void SetCancelText(const WCHAR* text) { m_strCancel = text; }
  void SetCheck(int check) { m_nCheck = check; }
  int GetCheck() const { return m_nCheck; }

  BOOL OnInitDialog() override;
  // Both keep the check box's state before the dialog closes.
  void OnOK() override;
  void OnCancel() override;

 private:
  void TakeCheck();
  CNKTString m_strTitle, m_strMessage, m_strCheck, m_strOK, m_strCancel;
  int m_nCheck = 0;
};
