// The sky dome's property sheet and its two pages.
#include <browser2/OV4LightDomePS.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/PidlMgr.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>
#include <shellsupport/OV4PreviewFileDialog.h>

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/shlobj.h>
#include <win32/text.h>

#include "ov3objects/image_map.h"

#include <cmath>

namespace {

// PresetOf and the list handler both use this order: list entry i + 1 stands for element i, so
// entry 3 selects 4100. Entry 0 of the list has no element here.
const float kPresetKelvin[5] = {3000, 3500, 4100, 5000, 6500};

CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

void show_help() { ShowHelpTopic(CString(u"Lights/idh_light_dome")); }

const WCHAR* kHdrFilter = u"All HDR Image Formats|*.hdr;*.ovi|High Dynamic Range Files (*.hdr)|*.hdr|Orvista Image Files (*.ovi)|*.ovi||";

bool has_entity(COV4Light* light) { return !light->ObjectId().isNull(); }

// A light without an object id lives only in memory, so its new values stay in the object and
// nothing is written to the drawing. The id is copied to a local because Store takes a pointer to
// it.
void store(COV4Light* light) {
  if (!has_entity(light)) return;
  AcDbObjectId id = light->ObjectId();
  light->Store(&id);
}

}  // namespace

// Asks the shell for a thumbnail of the file, at most width by height as requested, and hands the
// bitmap to the caller. A null or empty path, a name the shell can't parse or a failed extraction
// gives null.
HBITMAP OV4FileThumbnail(const WCHAR* path, int width, int height) {
  IShellFolder* desktop = nullptr;
  if (!path || !*path || FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  WCHAR name[MAX_PATH] = {};
  // The shell's parser takes a writable string, so the path is copied first. The copy holds at
  // most MAX_PATH - 1 characters and the terminator; a longer path is cut.
  lstrcpynW(name, path, MAX_PATH);
  LPITEMIDLIST item = nullptr;
  HBITMAP bitmap = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &item, nullptr)) && item &&
      !COV4ShellUtilities::ExtractThumbnailImage(item, bitmap, width, height))
    bitmap = nullptr;
  CPidlMgr().Delete(item);
  desktop->Release();
  return bitmap;
}

// ---- The general page ----------------------------------------------------------------------------

COV4LightDomeGeneralPP::COV4LightDomeGeneralPP() : CPropertyPage(OV4_LIGHT_DOME_GENERAL_TEMPLATE) {
  m_psp.dwFlags |= PSP_HASHELP;  // the sheet's Help button opens the dome's topic
}

// Copies the light and its dome into the page's members before the base call, because the base
// call runs the first data exchange and shows what the members hold then. Without a light or a
// dome the members keep their earlier values.
BOOL COV4LightDomeGeneralPP::OnInitDialog() {
  if (COV4SkyDome* dome = m_pLight ? m_pLight->SkyDome() : nullptr) {
    WCHAR name[256] = {};
    m_pLight->Name(name);
    m_strName = name;
    m_bOn = m_pLight->On();
    m_dFalloff = m_pLight->FalloffExponent();
    m_dDarkness = m_pLight->ShadowDarkness();
    m_dSoftness = m_pLight->ParallelLightShadowSoftness();
    m_dJitter = m_pLight->ShadowJitter();
    m_iSamples = m_pLight->ShadowSamples();
    m_iHorz = dome->Horz();
    m_iVert = dome->Vert();
    m_dDownOutput = dome->DownOutput();
    m_iUpHorz = dome->UpHorz();
    m_iUpVert = dome->UpVert();
    m_dUpOutput = dome->UpOutput();
  }
  m_falloff.SetBounds(0, 4);
  m_darkness.SetBounds(0, 1);
  m_softness.SetBounds(0, 4);
  m_jitter.SetBounds(0, 1);
  m_downOutput.SetBounds(0, 4);
  m_upOutput.SetBounds(0, 4);
  m_samples.SetBounds(0, 16);
  for (CNKTIntegerNumberEdit* edit : {&m_horz, &m_vert, &m_upHorz, &m_upVert}) edit->SetBounds(0, 20);
  return CPropertyPage::OnInitDialog();
}

void COV4LightDomeGeneralPP::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  // The numeric fields appear twice in this exchange: here the edit objects, which carry the
  // bounds, are attached to their windows, and further down the numbers move between those windows
  // and the members. The attaching has to come first.
  DDX_Control(dx, kFalloff, m_falloff);
  DDX_Control(dx, kDarkness, m_darkness);
  DDX_Control(dx, kSoftness, m_softness);
  DDX_Control(dx, kJitter, m_jitter);
  DDX_Control(dx, kSamples, m_samples);
  DDX_Control(dx, kHorz, m_horz);
  DDX_Control(dx, kVert, m_vert);
  DDX_Control(dx, kDownOutput, m_downOutput);
  DDX_Control(dx, kUpHorz, m_upHorz);
  DDX_Control(dx, kUpVert, m_upVert);
  DDX_Control(dx, kUpOutput, m_upOutput);
  DDX_Text(dx, kName, m_strName);
  DDX_Check(dx, kOn, m_bOn);
  DDX_NKTRealNumber(dx, kFalloff, m_dFalloff);
  DDX_NKTRealNumber(dx, kDarkness, m_dDarkness);
  DDX_NKTRealNumber(dx, kSoftness, m_dSoftness);
  DDX_NKTRealNumber(dx, kJitter, m_dJitter);
  DDX_NKTIntegerNumber(dx, kSamples, m_iSamples);
  DDX_NKTIntegerNumber(dx, kHorz, m_iHorz);
  DDX_NKTIntegerNumber(dx, kVert, m_iVert);
  DDX_NKTRealNumber(dx, kDownOutput, m_dDownOutput);
  DDX_NKTIntegerNumber(dx, kUpHorz, m_iUpHorz);
  DDX_NKTIntegerNumber(dx, kUpVert, m_iUpVert);
  DDX_NKTRealNumber(dx, kUpOutput, m_dUpOutput);
}

BOOL COV4LightDomeGeneralPP::OnKillActive() { return CPropertyPage::OnKillActive(); }

void COV4LightDomeGeneralPP::OnOK() {
  // Brings the typed values into the members; without it the light would receive what the last
  // exchange left there.
  UpdateData(TRUE);
  if (COV4SkyDome* dome = m_pLight ? m_pLight->SkyDome() : nullptr) {
    m_pLight->SetName(m_strName);
    m_pLight->SetFalloffExponent(float(m_dFalloff));
    m_pLight->SetShadowDarkness(float(m_dDarkness));
    m_pLight->SetParallelLightShadowSoftness(float(m_dSoftness));
    m_pLight->SetShadowJitter(float(m_dJitter));
    m_pLight->SetShadowSamples(m_iSamples);
    dome->SetHorz(m_iHorz);
    dome->SetVert(m_iVert);
    dome->SetDownOutput(float(m_dDownOutput));
    dome->SetUpHorz(m_iUpHorz);
    dome->SetUpVert(m_iUpVert);
    dome->SetUpOutput(float(m_dUpOutput));
    m_pLight->SetOn(m_bOn);
  }
  // The setters above change only the objects in memory, so the light is stored after the last of
  // them. Storing earlier would leave the later values out of the drawing.
  if (m_pLight) store(m_pLight);
  CPropertyPage::OnOK();
}

BOOL COV4LightDomeGeneralPP::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDHELP) {
    show_help();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The colour page -----------------------------------------------------------------------------

COV4LightDomeColorPP::COV4LightDomeColorPP() : CPropertyPage(OV4_LIGHT_DOME_COLOR_TEMPLATE) {
  m_psp.dwFlags |= PSP_HASHELP;
}

// Gives the list entry for a temperature, comparing whole kelvins so that small fractions don't
// matter: 2999.6 rounds to 3000 and gives 1, 6500 gives 5. A value such as 3200 matches nothing
// and gives 0, the list's first entry.
int COV4LightDomeColorPP::PresetOf(float kelvin) {
  const long whole = std::lround(kelvin);
  for (int i = 0; i < 5; ++i)
    if (whole == long(kPresetKelvin[i])) return i + 1;
  return 0;
}

BOOL COV4LightDomeColorPP::OnInitDialog() {
  COV4SkyDome* dome = m_pLight ? m_pLight->SkyDome() : nullptr;
  if (dome) {
    CNKTString file;
    dome->ImageMapFilename(file);
    m_strImage = file.Wide();
    // The path and the temperature have exchange entries, so they are read before the base call
    // shows them. The check box and the rotation have none and are set by hand after it.
    m_fKelvin = m_pLight->LampColor();
  }
  CPropertyPage::OnInitDialog();
  CheckDlgButton(m_hWnd, kUseBitmap, dome && dome->UseBitmap() ? BST_CHECKED : BST_UNCHECKED);
  m_kelvin.SetBounds(1000, 14000);
  m_rotation.SetBounds(0, 360);
  m_rotation.SetDecimalPlaces(1);
  // The dome keeps the angle in radians while the page shows degrees; OnOK converts back the other
  // way.
  if (dome) m_rotation.SetValue(radianToDegree(dome->HDRRotation()), true);
  // Six texts are added, one more than there are presets: the first is the entry shown for a
  // temperature that matches no preset, the other five follow the order of kPresetKelvin.
  for (int id = 32200; id <= 32205; ++id)
    ::SendDlgItemMessageW(m_hWnd, kPresets, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(id)));
  UpdateSwatch();
  UpdateListPosition();
  UpdateEnabling();
  UpdatePreview();
  return TRUE;
}

void COV4LightDomeColorPP::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kKelvin, m_kelvin);
  DDX_Control(dx, kRotation, m_rotation);
  DDX_Control(dx, kSwatch, m_swatch);
  // The exchange runs again with each UpdateData, but a window may be subclassed only once, hence
  // the test for a handle.
  if (!m_preview.m_hWnd) m_preview.SubclassDlgItem(kPreview, this);
  DDX_Text(dx, kImage, m_strImage);
  DDX_NKTRealNumber(dx, kKelvin, m_fKelvin);
}

// Reads the live check box rather than the dome. The dome learns of a change only in OnOK, so the
// page must follow the box until then.
bool COV4LightDomeColorPP::UseBitmap() { return IsDlgButtonChecked(m_hWnd, kUseBitmap) == BST_CHECKED; }

void COV4LightDomeColorPP::UpdateSwatch() { m_swatch.SetColor(ColorTemperatureToRGB(m_fKelvin), false); }

// Moves the selection to match m_fKelvin, so callers bring that member up to date first. A
// selection set by message sends no LBN_SELCHANGE, so this doesn't lead back into the list
// handler.
void COV4LightDomeColorPP::UpdateListPosition() {
  ::SendDlgItemMessageW(m_hWnd, kPresets, LB_SETCURSEL, WPARAM(PresetOf(m_fKelvin)), 0);
}

// Image controls and lamp colour controls exclude each other, following the check box. The
// projection list is rebuilt on each call because its contents depend on the image's extension.
void COV4LightDomeColorPP::UpdateEnabling() {
  const bool bitmap = UseBitmap();
  for (int id : {int(kImage), int(kBrowse)}) ::EnableWindow(::GetDlgItem(m_hWnd, id), bitmap);
  for (int id : {int(kPresets), int(kKelvin), int(kSwatch)}) ::EnableWindow(::GetDlgItem(m_hWnd, id), !bitmap);
  HWND combo = ::GetDlgItem(m_hWnd, kProjection);
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(1601)));
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(1602)));
  // The path is taken from the edit window, not from m_strImage, so the text on screen decides.
  // The extension is compared without regard to case.
  WCHAR path[MAX_PATH] = {};
  ::GetDlgItemTextW(m_hWnd, kImage, path, MAX_PATH);
  if (lstrcmpiW(NKTGetFileExtension(path).Wide(), u"ovi") != 0) {
    ::EnableWindow(combo, TRUE);
    COV4SkyDome* dome = m_pLight ? m_pLight->SkyDome() : nullptr;
    // The dome's projection 5 is entry 0 and 6 is entry 1; another value, or no dome, leaves the
    // list without a selection. For an .ovi image the list is disabled and shows a third entry
    // instead, which OnOK doesn't write.
    const int projection = dome ? dome->HDRProjection() : 0;
    ::SendMessageW(combo, CB_SETCURSEL, projection == 5 ? 0 : projection == 6 ? 1 : WPARAM(-1), 0);
  } else {
    ::EnableWindow(combo, FALSE);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(34)));
    ::SendMessageW(combo, CB_SETCURSEL, 2, 0);
  }
}

// Works from m_strImage, so callers run UpdateData(TRUE) first when the text may have changed. The
// thumbnail is asked for at the size of the preview's client area; with the box off a null bitmap
// clears the preview.
void COV4LightDomeColorPP::UpdatePreview() {
  HBITMAP thumbnail = nullptr;
  if (UseBitmap()) {
    RECT area{};
    m_preview.GetClientRect(&area);
    thumbnail = OV4FileThumbnail(m_strImage, area.right - area.left, area.bottom - area.top);
  }
  m_preview.SetBitmap(thumbnail);
}

void COV4LightDomeColorPP::Browse() {
  CString path;
  {
    // The inner block ends the resource override together with the dialog, before the page's own
    // fields are touched. Cancelling leaves the page as it was.
    COV4ResourceOverride localized(true);
    CPreviewFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kHdrFilter, this);
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
  }
  // The fields are read before the path is replaced: this keeps a temperature typed but not yet
  // exchanged, and reading afterwards would overwrite the chosen path with the old text.
  UpdateData(TRUE);
  m_strImage = path;
  UpdateData(FALSE);
  UpdateEnabling();
  UpdatePreview();
}

BOOL COV4LightDomeColorPP::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDHELP) {
    show_help();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kUseBitmap) {
    const BOOL handled = CPropertyPage::OnCommand(wParam, lParam);  // the box changes its state first
    UpdateData(TRUE);
    UpdateEnabling();
    UpdatePreview();
    // Turning the image on without a path opens the file dialog at once. If that is cancelled the
    // path stays empty, and OnKillActive then refuses to leave the page.
    if (UseBitmap() && m_strImage.IsEmpty()) Browse();
    return handled;
  }
  if (code == BN_CLICKED && id == kBrowse) {
    Browse();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kSwatch) {
    // Reads the typed temperature first, so that the colour dialog starts from what the field
    // shows. Afterwards the field, the swatch and the list are all refreshed from m_fKelvin.
    UpdateData(TRUE);
    if (CMyOv3Toolkit* host = toolkit()) host->UIColorTemp(m_hWnd, m_fKelvin);
    UpdateData(FALSE);
    UpdateSwatch();
    UpdateListPosition();
    UpdateEnabling();
    return TRUE;
  }
  if (code == LBN_SELCHANGE && id == kPresets) {
    UpdateData(TRUE);
    const int entry = int(::SendDlgItemMessageW(m_hWnd, kPresets, LB_GETCURSEL, 0, 0));
    // Entry 0 and no selection (LB_ERR, which is -1) leave the temperature alone; entry 2 gives
    // 3500. The range test also keeps the index within the table.
    if (entry >= 1 && entry <= 5) m_fKelvin = kPresetKelvin[entry - 1];
    UpdateData(FALSE);
    UpdateSwatch();
    UpdateEnabling();
    return TRUE;
  }
  const BOOL handled = CPropertyPage::OnCommand(wParam, lParam);
  if (code == EN_KILLFOCUS && id == kImage) {
    UpdateData(TRUE);
    UpdateEnabling();
    UpdatePreview();
  } else if (code == EN_KILLFOCUS && id == kKelvin) {
    UpdateData(TRUE);
    UpdateSwatch();
    UpdateListPosition();
  }
  return handled;
}

// The colour page is left only with an image it can find while the image is used: an empty path
// says nothing, a path neither found as typed nor by the file search says so.
BOOL COV4LightDomeColorPP::OnKillActive() {
  // The base call runs the exchange, so m_strImage holds the typed text in the tests below.
  if (!CPropertyPage::OnKillActive()) return FALSE;
  if (!UseBitmap()) return TRUE;
  if (m_strImage.IsEmpty()) return FALSE;
  if (NKTFileExists(m_strImage)) return TRUE;
  WCHAR found[MAX_PATH] = {};
  CMyOv3Toolkit* host = toolkit();
  // Only the file name goes to the search, so an image whose typed folder doesn't exist can still
  // be accepted.
  if (host && host->OV4FindFile(NKTGetFileName(m_strImage).Wide(), found)) return TRUE;
  CString message;
  message.Format(OV4Text(32206), LPCWSTR(m_strImage));
  ::MessageBoxW(m_hWnd, message, OV4Text(14), MB_OK | MB_ICONINFORMATION);
  return FALSE;
}

void COV4LightDomeColorPP::OnOK() {
  UpdateData(TRUE);
  if (COV4SkyDome* dome = m_pLight ? m_pLight->SkyDome() : nullptr) {
    if (COv3ImageMap* map = dome->ImageMap()) map->SetFileName(m_strImage);
    m_pLight->SetLampColor(m_fKelvin);
    store(m_pLight);
    dome->SetUseBitmap(UseBitmap() ? 1 : 0);
    store(m_pLight);
    // An indeterminate field has no single number to write, so the dome keeps its rotation.
    // Otherwise degrees become radians: 180 is stored as about 3.1416.
    if (!m_rotation.IsIndeterminate()) dome->SetHDRRotation(degreeToRadian(m_rotation.GetValue()));
    // Only the first two entries are written. The .ovi entry (2) and an empty selection (-1) leave
    // the dome's projection unchanged.
    const int entry = int(::SendDlgItemMessageW(m_hWnd, kProjection, CB_GETCURSEL, 0, 0));
    if (entry == 0) dome->SetHDRProjection(5);
    if (entry == 1) dome->SetHDRProjection(6);
    store(m_pLight);
  }
  CPropertyPage::OnOK();
}

// ---- The sheet -----------------------------------------------------------------------------------

COV4LightDomePS::COV4LightDomePS(const WCHAR*, COV4Light* owner, CWnd* parent, UINT firstPage)
    : CPropertySheet(OV4Text(32100), parent, firstPage), m_pLight(owner) {
  // The pages need the light before their windows are created, since their OnInitDialog reads it.
  m_general.SetOwner(owner);
  m_color.SetOwner(owner);
  AddPage(&m_general);
  AddPage(&m_color);
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

void COV4LightDomePS::OnInitDialog() {
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_pOV4 ? g_pOV4->GetAppIcon() : nullptr));
  const int titles[2] = {32101, 32102};
  OV4SetSheetTabTitles(m_hWnd, titles, 2);
  // Both pages exist from the start, so that both write their values at OK.
  ::SendMessageW(m_hWnd, PSM_SETCURSEL, 1, 0);
  ::SendMessageW(m_hWnd, PSM_SETCURSEL, 0, 0);
}

LRESULT COV4LightDomePS::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The base handling comes first because it sets up the sheet's tabs, which OnInitDialog then
      // renames and switches between.
      const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
      OnInitDialog();
      return result;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDHELP) show_help();  // then the sheet's own handling
      break;
    case WM_HELP:
      show_help();
      break;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

INT_PTR OV4RunLightDomeSheet(const WCHAR* caption, COV4Light* owner, CWnd* parent) {
  // Declared before the sheet and so destroyed after it: the override covers the sheet's
  // construction, with its title text, as well as the whole modal run.
  COV4ResourceOverride localized(true);
  COV4LightDomePS sheet(caption, owner, parent);
  return sheet.DoModal();
}
