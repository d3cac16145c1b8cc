// The replace and plant-kind questions of the library control, and the items' info tips.
#include "ItemDialogs.h"

#include "ExtractIcon.h"
#include "ov4_nse3.h"

#include <nkt/wide_string.h>

#include <win32/heap.h>
#include <win32/shell.h>
#include <win32/shellapi.h>
#include <win32/user.h>

namespace {

// Puts modal questions to the user and hands the answers back as plain values, and builds the tip
// text of an item. Each question function makes its dialog on the stack, fills it before DoModal
// and reads the answer after it, so no dialog outlives its call. The replace dialog keeps its own
// copies of the item lists and draws its icons, name and dates from them when it opens. The info
// tip stands apart: its text is gathered by Init and copied out on request.
constexpr int kReplaceTemplate = 227, kPlantTypeTemplate = 243;
constexpr int kSystemIcon = 224, kQuestion = 223, kTargetIcon = 225, kSourceIcon = 226, kTargetText = 219,
              kSourceText = 220;
constexpr int kFirstPlantButton = 228, kPlantButtons = 3;
// The plant kind of each button, in the group's order: tree, groundcover, creeper.
constexpr int kPlantKinds[kPlantButtons] = {0, 2, 1};

}  // namespace

// ---- Replace question ---------------------------------------------------------------------------

COV4NSEContentReplaceDlg::COV4NSEContentReplaceDlg(CWnd* parent) : CDialog(kReplaceTemplate, parent) {
  m_hResource = theApp.m_hInstance;
}

COV4NSEContentReplaceDlg::~COV4NSEContentReplaceDlg() {
  m_pidls.Delete(m_source);
  m_pidls.Delete(m_target);
  // The slots stay null until OnInitDialog fills them, so a dialog that was never opened has
  // nothing to destroy here.
  for (HICON icon : m_icons)
    if (icon) DestroyIcon(icon);
}

void COV4NSEContentReplaceDlg::SetSourceItem(LPCITEMIDLIST list) {
  // The former copy is released before the new one is made, so the list passed in must not be the
  // one held here.
  m_pidls.Delete(m_source);
  m_source = m_pidls.Copy(list);
}

void COV4NSEContentReplaceDlg::SetTargetItem(LPCITEMIDLIST list) {
  m_pidls.Delete(m_target);
  m_target = m_pidls.Copy(list);
}

BOOL COV4NSEContentReplaceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  theApp.LocalizeWindow(m_hWnd);
  WCHAR system[MAX_PATH] = {};
  GetWindowsDirectoryW(system, MAX_PATH);
  m_icons[0] = ExtractIconW(AfxGetInstanceHandle(), (CNKTString(system) + u"\\system32\\shell32.dll").Wide(), 66);
  m_icons[1] = GetIconFromPidl(m_target);
  m_icons[2] = GetIconFromPidl(m_source);
  const int iconIds[3] = {kSystemIcon, kTargetIcon, kSourceIcon};
  for (int i = 0; i < 3; ++i)
    if (m_icons[i]) SendDlgItemMessageW(m_hWnd, iconIds[i], STM_SETICON, reinterpret_cast<WPARAM>(m_icons[i]), 0);

  WCHAR text[MAX_PATH] = {};
  if (m_target) m_pidls.getItemText(m_pidls.GetLastItem(m_target), text, MAX_PATH, TRUE);
  SetDlgItemTextW(m_hWnd, kQuestion, NKTFormatPlain(theApp.GetNSEString(1015), text).Wide());
  const WCHAR* dateLabel = theApp.GetNSEString(54000);
  // Both labels carry the target's name and differ only in the date; without an item the date
  // stays empty.
  for (auto [item, label] : {std::pair{m_target, kTargetText}, std::pair{m_source, kSourceText}}) {
    WCHAR date[MAX_PATH] = {};
    if (item) m_pidls.GetDateModified(m_pidls.GetLastItem(item), date, MAX_PATH);
    SetDlgItemTextW(m_hWnd, label, NKTFormatPlain(u"%s\n%s: %s", text, dateLabel, date).Wide());
  }
  return TRUE;
}

BOOL NseAskReplace(HWND parent, LPCITEMIDLIST source, LPCITEMIDLIST target) {
  COV4NSEContentReplaceDlg dialog(CWnd::FromHandle(parent));
  dialog.SetSourceItem(source);
  dialog.SetTargetItem(target);
  return dialog.DoModal() == IDOK;
}

// ---- Plant kind question ------------------------------------------------------------------------

COV4PlantTypeDlg::COV4PlantTypeDlg(CWnd* parent) : CDialog(kPlantTypeTemplate, parent) {
  m_hResource = theApp.m_hInstance;
}

BOOL COV4PlantTypeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  theApp.LocalizeWindow(m_hWnd);
  return TRUE;
}

void COV4PlantTypeDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // The radio group starting at the first button, exchanged as the button's place in it.
  if (dx && dx->m_bSaveAndValidate) {
    // With no button checked this stays -1, which GetPlantType reports as kind 0, the same as the
    // first button.
    m_selected = -1;
    for (int i = 0; i < kPlantButtons; ++i)
      if (IsDlgButtonChecked(m_hWnd, kFirstPlantButton + i) == BST_CHECKED) m_selected = i;
  } else if (m_selected >= 0 && m_selected < kPlantButtons) {
    // The default selection of 0 checks button 228 in the group 228 to 230.
    CheckRadioButton(m_hWnd, kFirstPlantButton, kFirstPlantButton + kPlantButtons - 1, kFirstPlantButton + m_selected);
  }
}

int COV4PlantTypeDlg::GetPlantType() const {
  return m_selected >= 0 && m_selected < kPlantButtons ? kPlantKinds[m_selected] : 0;
}

int NseAskPlantType(HWND parent) {
  COV4PlantTypeDlg dialog(CWnd::FromHandle(parent));
  // Cancelling gives -1 because 0 is already a kind; create_new_entry stops on a negative answer.
  return dialog.DoModal() == IDOK ? dialog.GetPlantType() : -1;
}

// ---- Info tip -----------------------------------------------------------------------------------

void COV4QueryInfo::append(const std::u16string& piece) {
  // Whole pieces only: the first that would pass the limit ends the tip.
  if (m_full || m_tip.size() + piece.size() > kMaxTip) {
    // The flag also keeps out later, shorter pieces, so the tip has no gap: at 1000 characters a
    // piece of 30 is refused, and so is a piece of 5 after it.
    m_full = true;
    return;
  }
  m_tip += piece;
}

int COV4QueryInfo::Init(LPCITEMIDLIST item) {
  CPidlMgr pidls;
  WCHAR text[MAX_PATH] = {}, type[MAX_PATH] = {};
  if (!item || !pidls.getItemText(item, text, MAX_PATH, TRUE)) lstrcpynW(text, u"Unknown", MAX_PATH);
  if (!item || !pidls.getItemStorageType(item, type, MAX_PATH)) lstrcpynW(type, u"Unknown", MAX_PATH);
  // The text is added to what the tip already holds, so a second call would lengthen it, not
  // replace it.
  append(text);
  append(u"\n");
  append(type);
  return 0;
}

// The caller owns the returned buffer and frees it with CoTaskMemFree, so the tip is copied anew
// for each call.
HRESULT COV4QueryInfo::GetInfoTip(DWORD, LPWSTR* tip) {
  if (!tip) return E_POINTER;
  *tip = static_cast<LPWSTR>(CoTaskMemAlloc((m_tip.size() + 1) * sizeof(WCHAR)));
  if (!*tip) return E_OUTOFMEMORY;
  std::copy(m_tip.begin(), m_tip.end(), *tip);
  (*tip)[m_tip.size()] = 0;
  return S_OK;
}

HRESULT COV4QueryInfo::GetInfoFlags(DWORD*) { return E_NOTIMPL; }
