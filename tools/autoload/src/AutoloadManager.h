#pragma once
// The autoload manager: for each installed CAD product with a loader of ours, whether the CAD
// product loads it at start-up, kept in the product's Applications entry.
#include <afxwin.h>

#include <string>
#include <vector>

#define IDD_OV4AUTOLOADMANAGER_DIALOG 102
#define IDR_MAINFRAME 129
#define IDC_PRODUCT_LIST 1001

// One installed CAD product.
struct CAutoCADProduct {
  std::string m_strProductName;
  std::string m_strRelease;     // the release key, such as R17.0
  std::string m_strProductKey;  // the product key, such as ACAD-5001:409
  std::string m_strAcadLocation;
  bool m_bAutoload = false;  // LOADCTRLS is 6
};

// The products in the order the registry lists them, with a read cursor.
class CAutoCADProductList {
 public:
  // Reads the machine's CAD products, keeping those with a loader module and a program folder.
  void Read();
  void ResetCursor() { m_cursor = 0; }
  const CAutoCADProduct* GetNext() { return m_cursor < m_products.size() ? &m_products[m_cursor++] : nullptr; }
  size_t GetCount() const { return m_products.size(); }

 private:
  std::vector<CAutoCADProduct> m_products;
  size_t m_cursor = 0;
};

// The installation folder without trailing separators; empty when the product is not installed.
std::string GetInstallPath();
// The loader module of the product's release; empty when there is none.
std::string GetLoaderFileName(const CAutoCADProduct& product);
void WriteAutoloadEntry(bool enable, const CAutoCADProduct& product);

class COV4AutoloadManagerDlg : public CDialog {
 public:
  explicit COV4AutoloadManagerDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  HICON m_hIcon = nullptr;
  CListCtrl m_list;
};

class COV4AutoloadManagerApp : public CWinApp {
 public:
  BOOL InitInstance() override;  // FALSE: the program ends when the dialog closes
};
