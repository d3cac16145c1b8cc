// The autoload manager's products, their registry entries and the dialog.
#include "AutoloadManager.h"

#include <nkt/registry.h>
#include <win32/list_view_checks.h>
#include <win32/list_view_delete.h>
#include <win32/messagebox.h>
#include <win32/text.h>

namespace {

// Lists the installed AutoCAD products and switches the loading of Orvista 4 on or off for each
// through registry values under the product's own key. InitInstance stops when no install path is
// recorded; otherwise it runs the dialog, which fills its list from CAutoCADProductList::Read.
// Each list item owns a copy of its product with the state found at that time. OnOK compares the
// check boxes with those copies and passes the differences to WriteAutoloadEntry, so nothing is
// written before the user confirms.
constexpr char kAutoCADKey[] = "Software\\Autodesk\\AutoCAD";
constexpr char kApplication[] = "Applications\\Orvista 4";
// Read counts a product as switched on only when LOADCTRLS is exactly kLoads; a missing value or
// any other number shows as unchecked.
constexpr DWORD kLoads = 6, kDoesNotLoad = 13;

std::u16string wide(const std::string& s) { return ansi_to_utf16(s); }
std::string narrow(const CNKTString& s) { return utf16_to_ansi(std::u16string_view(s.Wide())); }

// A failed read and an empty value both come back as an empty string, which callers treat as "not
// there".
std::string read_text(const std::string& key, const char16_t* name) {
  CNKTString text;
  return CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, wide(key).c_str(), name, text) ? narrow(text) : std::string();
}

// For release "R17.0" and product key "P" this gives
// "Software\Autodesk\AutoCAD\R17.0\P\Applications\Orvista 4".
std::string application_key(const CAutoCADProduct& product) {
  return std::string(kAutoCADKey) + "\\" + product.m_strRelease + "\\" + product.m_strProductKey + "\\" + kApplication;
}

}  // namespace

// Trailing separators are trimmed because WriteAutoloadEntry adds its own: "C:\Orvista4\" becomes
// "C:\Orvista4".
std::string GetInstallPath() {
  std::string path = read_text("SOFTWARE\\Halvek\\Orvista\\Version 4.0", u"InstallPath");
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// Matches by prefix, so "R17.0" and "R17.1" share a loader. An empty result marks an unsupported
// release, and Read leaves such products out.
std::string GetLoaderFileName(const CAutoCADProduct& product) {
  const std::string& release = product.m_strRelease;
  if (release.rfind("R15", 0) == 0) return "ov4_2000loader.arx";
  if (release.rfind("R16", 0) == 0) return "ov4_2004loader.arx";
  if (release.rfind("R17", 0) == 0) return "ov4_2007loader.arx";
  return {};
}

void WriteAutoloadEntry(bool enable, const CAutoCADProduct& product) {
  const std::u16string key = wide(application_key(product));
  CNKTRegistry registry;
  // Switching off changes only LOADCTRLS; the other values of the entry stay as they are.
  if (!enable) {
    registry.WriteDWORD(HKEY_LOCAL_MACHINE, key.c_str(), u"LOADCTRLS", kDoesNotLoad);
    return;
  }
  registry.WriteDWORD(HKEY_LOCAL_MACHINE, key.c_str(), u"LOADCTRLS", kLoads);
  // R15 is pointed to a registry path, while later releases get the loader file named directly.
  if (product.m_strRelease.rfind("R15", 0) == 0) {
    registry.WriteString(HKEY_LOCAL_MACHINE, key.c_str(), u"REGPATH",
                         u"\\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvek\\Orvista\\Version 4.0\\Autoload15");
    return;
  }
  registry.WriteString(HKEY_LOCAL_MACHINE, key.c_str(), u"LOADER",
                       wide(GetInstallPath() + "\\" + GetLoaderFileName(product)).c_str());
  registry.WriteString(HKEY_LOCAL_MACHINE, key.c_str(), u"DESCRIPTION", u"Orvista 4");
}

// Walks two levels, releases and then the product keys below each, and rebuilds the list from the
// start. Without an AutoCAD key the list is simply empty.
void CAutoCADProductList::Read() {
  m_products.clear();
  m_cursor = 0;
  CNKTRegistry releases;
  if (!releases.OpenKeyForEnum(HKEY_LOCAL_MACHINE, wide(kAutoCADKey).c_str())) return;
  CNKTString release;
  while (releases.EnumSubKey(release)) {
    const std::string releaseKey = std::string(kAutoCADKey) + "\\" + narrow(release);
    // The inner enumeration needs an object of its own, because `releases` is still in the middle
    // of its own.
    CNKTRegistry products;
    if (!products.OpenKeyForEnum(HKEY_LOCAL_MACHINE, wide(releaseKey).c_str())) continue;
    CNKTString productKey;
    while (products.EnumSubKey(productKey)) {
      CAutoCADProduct product;
      product.m_strRelease = narrow(release);
      product.m_strProductKey = narrow(productKey);
      const std::string key = releaseKey + "\\" + product.m_strProductKey;
      product.m_strProductName = read_text(key, u"ProductName");
      product.m_strAcadLocation = read_text(key, u"AcadLocation");
      DWORD loadControls = 0;
      product.m_bAutoload = CNKTRegistry().ReadDWORD(HKEY_LOCAL_MACHINE, wide(application_key(product)).c_str(),
                                                      u"LOADCTRLS", loadControls) &&
                            loadControls == kLoads;
      // Keeps only products that have a loader and a recorded location, so a listed product always
      // has a loader name when it is written.
      if (!GetLoaderFileName(product).empty() && !product.m_strAcadLocation.empty()) m_products.push_back(product);
    }
  }
}

COV4AutoloadManagerDlg::COV4AutoloadManagerDlg(CWnd* parent) : CDialog(IDD_OV4AUTOLOADMANAGER_DIALOG, parent) {
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

BOOL COV4AutoloadManagerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  // Without the list control the dialog still opens; OnOK tests m_hWnd for this case.
  if (!m_list.SubclassDlgItem(IDC_PRODUCT_LIST, this)) return TRUE;
  CListCtrl* list = &m_list;
  list->InsertColumn(0, u"Application", LVCFMT_LEFT, 300);
  list->InsertColumn(1, u"Release", LVCFMT_LEFT, 100);
  // The check box style has to be set before the items get their check states below.
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_CHECKBOXES);
  CAutoCADProductList products;
  products.Read();
  int index = 0;
  for (const CAutoCADProduct* product = products.GetNext(); product; product = products.GetNext(), ++index) {
    const int item = list->InsertItem(index, wide(product->m_strProductName).c_str());
    // The item keeps its own copy, freed when the item goes (LVN_DELETEITEM).
    list->SetItemData(item, reinterpret_cast<DWORD_PTR>(new CAutoCADProduct(*product)));
    list->SetItemText(item, 1, wide(product->m_strRelease).c_str());
    ListView_SetCheckState(list->m_hWnd, item, product->m_bAutoload);
  }
  return TRUE;
}

// Frees the product copy of each list item as the control deletes it, the counterpart of the `new`
// in OnInitDialog.
BOOL COV4AutoloadManagerDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->idFrom == IDC_PRODUCT_LIST && header->code == LVN_DELETEITEM) {
    // For this notification the header is the start of an NMLISTVIEW, whose lParam carries the
    // item's data.
    delete reinterpret_cast<CAutoCADProduct*>(reinterpret_cast<NMLISTVIEW*>(lParam)->lParam);
    if (result) *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void COV4AutoloadManagerDlg::OnOK() {
  if (CListCtrl* list = m_list.m_hWnd ? &m_list : nullptr) {
    for (int item = 0; item < list->GetItemCount(); ++item) {
      const auto* product = reinterpret_cast<const CAutoCADProduct*>(list->GetItemData(item));
      const bool checked = ListView_GetCheckState(list->m_hWnd, item) != FALSE;
      // Only boxes that differ from the state read at the start are written; untouched products
      // keep their entries as they are.
      if (product && checked != product->m_bAutoload) WriteAutoloadEntry(checked, *product);
    }
  }
  // Closing comes after the loop, which still needs the items and their copies.
  CDialog::OnOK();
}

BOOL COV4AutoloadManagerApp::InitInstance() {
  if (GetInstallPath().empty()) {
    MessageBoxA(nullptr, "Orvista 4 does not appear to be installed on this computer", "OV4 Autoload Manager",
                MB_OK | MB_ICONERROR);
    return FALSE;
  }
  COV4AutoloadManagerDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // The dialog is a local object, so the pointer is cleared before it goes out of scope.
  m_pMainWnd = nullptr;
  // FALSE makes MFC end the program instead of starting a message loop; the dialog has already
  // done all the work.
  return FALSE;
}
