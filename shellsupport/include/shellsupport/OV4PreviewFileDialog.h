#pragma once
// An image file dialog that shows a thumbnail of the selected file beside the common dialog's
// controls, with a progress bar for the extraction and a "Preview" check box that turns it off.
#include <shellsupport/OV4SSBaseFileDialog.h>

#include <afxext.h>

class CNKTBitmapPreview;

class OV4SS_EXPORT CPreviewFileDialog : public COV4SSBaseFileDialog {
  DECLARE_DYNAMIC(CPreviewFileDialog)
  DECLARE_MESSAGE_MAP()

 public:
  CPreviewFileDialog(BOOL open, const WCHAR* defExt = nullptr, const WCHAR* fileName = nullptr,
                     DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const WCHAR* filter = nullptr,
                     CWnd* parent = nullptr);
  ~CPreviewFileDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy);
  BOOL OnFileNameOK() override;
  void OnFileNameChange() override;
  void OnFolderChange() override;
  void OnCheckPreview();

  CNKTBitmapPreview* m_pPreview;
  CButton m_checkPreview;
  CProgressCtrl m_progress;
  int m_bPreview = BST_CHECKED;

 private:
  void Clear(int progress);
};
