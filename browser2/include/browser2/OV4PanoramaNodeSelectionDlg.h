#pragma once
// The dialog in which the user picks the nodes (view points) of a panorama network to render: every
// node listed with a check box, all checked at the start.
#include <browser2/OV4Dialog.h>

#include <vector>

class COv4AcPanorama;

#define OV4_PANORAMA_NODE_DIALOG_TEMPLATE 12081

class COV4PanoramaNodeSelectionDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kList = 8249 };
  COV4PanoramaNodeSelectionDlg(COv4AcPanorama* panorama, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ShowHelp() override;
  // TRUE for every node while the dialog was never shown (the caller renders without asking);
  // otherwise TRUE when the node was checked at OK, letter case ignored.
  BOOL IsNodeChecked(const WCHAR* nodeName) const;
  const std::vector<CString>& CheckedNames() const { return m_checked; }

 protected:
  void OnItemChanging(NMHDR*, LRESULT* result) { *result = 0; }

 private:
  COv4AcPanorama* m_pPanorama;
  std::vector<CString> m_checked;
  BOOL m_bInitialized = FALSE;
};

// The node dialog of the network-rendering command: IDOK with the names of the nodes checked.
int OV4RunPanoramaNodeDialog(COv4AcPanorama* panorama, CWnd* parent, std::vector<CString>& checked);
