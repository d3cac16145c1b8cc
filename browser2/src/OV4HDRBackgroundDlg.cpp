// The HDR background dialog over an environment's extension record.
#include <browser2/OV4HDRBackgroundDlg.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4LightDomePS.h>
#include <nkt/file_utils.h>
#include <shellsupport/OV4PreviewFileDialog.h>

#include <win32/text.h>

namespace {

// Edits the HDR background settings of one environment record in a dialog. OnInitDialog copies the
// record into the controls, and nothing goes back until OnOK has accepted the file. The file field
// drives the rest: after it changes, RefreshProjectionList must run to match the projection
// choices to its extension, and UpdatePreview to redraw the thumbnail. Data exchange binds the
// controls but moves no values, so OnInitDialog and OnOK carry each setting themselves.
const WCHAR* kHdrFilter = u"All HDR Image Formats|*.hdr;*.ovi|High Dynamic Range Files (*.hdr)|*.hdr|Orvista Image Files (*.ovi)|*.ovi||";

bool is_ovi(const WCHAR* path) { return lstrcmpiW(NKTGetFileExtension(path).Wide(), u"ovi") == 0; }

}  // namespace

// The record is not copied: OnInitDialog reads through this pointer and OnOK writes through it, so
// it must stay valid until the dialog closes.
COV4_HDRBackgroundDlg::COV4_HDRBackgroundDlg(COV4EnvironmentExtensions* record, CWnd* parent)
    : COV4Dialog(OV4_HDR_BACKGROUND_TEMPLATE, parent), m_pRecord(record) {}

void COV4_HDRBackgroundDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kRotation, m_rotation);
  DDX_Control(dx, kTransparency, m_transparency);
  DDX_Control(dx, kBrightness, m_brightness);
  DDX_Control(dx, kContrast, m_contrast);
  DDX_Control(dx, kBlurAmount, m_blurAmount);
  DDX_Control(dx, kBlurSamples, m_blurSamples);
  // Data exchange can run more than once in a dialog's life, and the preview window may be
  // subclassed only once.
  if (!m_preview.m_hWnd) m_preview.SubclassDlgItem(kPreview, this);
}

BOOL COV4_HDRBackgroundDlg::OnInitDialog() {
  m_iRadio = m_pRecord->m_iLuminosityIndex;
  COV4Dialog::OnInitDialog();
  // The index counts from the first radio button; a value outside the group checks no button here.
  if (m_iRadio >= 0 && m_iRadio <= kLastLuminosity - kFirstLuminosity)
    CheckRadioButton(m_hWnd, kFirstLuminosity, kLastLuminosity, kFirstLuminosity + m_iRadio);
  m_rotation.SetBounds(0, 360);
  m_rotation.SetDecimalPlaces(1);
  m_transparency.SetBounds(0, 1);
  m_transparency.SetPercent(true);
  m_brightness.SetBounds(-5, 5);
  m_brightness.SetDecimalPlaces(3);
  m_contrast.SetBounds(0.001, 1);
  m_contrast.SetDecimalPlaces(3);
  m_blurAmount.SetBounds(0, 1);
  m_blurSamples.SetBounds(1, 100);
  HWND tone = ::GetDlgItem(m_hWnd, kToneOperator);
  ::SendMessageW(tone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(20051)));
  ::SendMessageW(tone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(20050)));
  ::SetDlgItemTextW(m_hWnd, kFile, m_pRecord->m_strFilename.Wide());
  // The record keeps the angle in radians and the control shows degrees: a stored pi/2 appears as
  // 90.0.
  m_rotation.SetValue(radianToDegree(m_pRecord->m_dRotation), true);
  m_transparency.SetValue(m_pRecord->m_dTransparency, true);
  m_brightness.SetValue(m_pRecord->m_dBrightness, true);
  m_contrast.SetValue(m_pRecord->m_dContrast, true);
  m_blurAmount.SetValue(m_pRecord->m_dBlurAmount, true);
  m_blurSamples.SetValue(m_pRecord->m_iBlurSamples, true);
  // Combo entries 0 and 1 are the stored values themselves. For other values -1 clears the
  // selection, and unless the user picks an entry, OnOK leaves the record's operator alone.
  const int op = m_pRecord->m_iToneOperator;
  ::SendMessageW(tone, CB_SETCURSEL, op == 0 || op == 1 ? WPARAM(op) : WPARAM(-1), 0);
  // This first call fills the list, so that the stored projection can be selected in it. The
  // second call keeps that selection for an .hdr file, but for an .ovi file puts back the fixed
  // third entry. Both read the file field, which must already be filled.
  RefreshProjectionList();
  const int projection = m_pRecord->m_iProjection;
  if (projection == 5 || projection == 6) ::SendDlgItemMessageW(m_hWnd, kProjection, CB_SETCURSEL, WPARAM(projection - 5), 0);
  RefreshProjectionList();
  UpdatePreview();
  return TRUE;
}

void COV4_HDRBackgroundDlg::RefreshProjectionList() {
  HWND combo = ::GetDlgItem(m_hWnd, kProjection);
  // Read before the reset, which drops the selection. CB_GETCURSEL gives -1 when nothing is
  // selected, and the first entry is then used.
  int entry = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
  if (entry < 0) entry = 0;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(1601)));
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(1602)));
  WCHAR path[MAX_PATH] = {};
  ::GetDlgItemTextW(m_hWnd, kFile, path, MAX_PATH);
  // An .ovi file gets a third entry, selected and locked. When the file changes back to another
  // type, the old selection 2 no longer exists and becomes 1.
  if (is_ovi(path)) {
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(34)));
    ::SendMessageW(combo, CB_SETCURSEL, 2, 0);
    ::EnableWindow(combo, FALSE);
  } else {
    ::EnableWindow(combo, TRUE);
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(entry > 1 ? 1 : entry), 0);
  }
}

void COV4_HDRBackgroundDlg::UpdatePreview() {
  WCHAR path[MAX_PATH] = {};
  ::GetDlgItemTextW(m_hWnd, kFile, path, MAX_PATH);
  if (!NKTFileExists(path)) {
    m_preview.SetBitmap(nullptr);
    return;
  }
  RECT area{};
  m_preview.GetClientRect(&area);
  if (HBITMAP thumbnail = OV4FileThumbnail(path, area.right - area.left, area.bottom - area.top)) m_preview.SetBitmap(thumbnail);
}

void COV4_HDRBackgroundDlg::Browse() {
  CString path;
  {
    // The braces limit the resource override to the file dialog; it also ends when the user
    // cancels and the method returns early.
    COV4ResourceOverride localized(true);
    CPreviewFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kHdrFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
  }
  ::SetDlgItemTextW(m_hWnd, kFile, path);
  RefreshProjectionList();
  UpdatePreview();
}

BOOL COV4_HDRBackgroundDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == kBrowse) {
    Browse();
    return TRUE;
  }
  const BOOL handled = COV4Dialog::OnCommand(wParam, lParam);
  if (code == EN_KILLFOCUS && id == kFile) {
    RefreshProjectionList();
    UpdatePreview();
  } else if (code == EN_KILLFOCUS && (id == kRotation || id == kTransparency)) {
    RefreshProjectionList();
  }
  return handled;
}

void COV4_HDRBackgroundDlg::OnOK() {
  WCHAR typed[MAX_PATH] = {};
  ::GetDlgItemTextW(m_hWnd, kFile, typed, MAX_PATH);
  // Both file checks come before the first write, so a refused file leaves the record untouched
  // and the dialog open.
  if (!NKTFileExists(typed)) {
    WCHAR found[MAX_PATH] = {};
    CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
    if (!host || !host->OV4FindFile(NKTGetFileName(typed).Wide(), found)) {
      if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 20, 14, MB_OK);
      return;
    }
  }
  const CNKTString extension = NKTGetFileExtension(typed);
  if (lstrcmpiW(extension.Wide(), u"hdr") != 0 && lstrcmpiW(extension.Wide(), u"ovi") != 0) {
    if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 21, 14, MB_OK);
    return;
  }
  m_pRecord->m_dRotation = degreeToRadian(m_rotation.GetValue());
  m_pRecord->m_dTransparency = m_transparency.GetValue();
  m_pRecord->m_dBrightness = m_brightness.GetValue();
  m_pRecord->m_dContrast = m_contrast.GetValue();
  m_pRecord->m_dBlurAmount = m_blurAmount.GetValue();
  m_pRecord->m_iBlurSamples = m_blurSamples.GetValue();
  const int tone = int(::SendDlgItemMessageW(m_hWnd, kToneOperator, CB_GETCURSEL, 0, 0));
  if (tone == 0 || tone == 1) m_pRecord->m_iToneOperator = tone;
  const int projection = int(::SendDlgItemMessageW(m_hWnd, kProjection, CB_GETCURSEL, 0, 0));
  // Entries 0 and 1 are stored as 5 and 6, the reverse of OnInitDialog. The third entry of an .ovi
  // file, or no selection, leaves the stored projection alone.
  if (projection == 0 || projection == 1) m_pRecord->m_iProjection = projection + 5;
  m_pRecord->m_strFilename = typed;
  m_pRecord->m_bOn = 1;
  for (int id = kFirstLuminosity; id <= kLastLuminosity; ++id)
    if (IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) m_pRecord->m_iLuminosityIndex = id - kFirstLuminosity;
  CAcUiDialog::OnOK();
}

void COV4_HDRBackgroundDlg::ShowHelp() { ShowHelpTopic(CString(u"Environment/idh_environment_hdri")); }
