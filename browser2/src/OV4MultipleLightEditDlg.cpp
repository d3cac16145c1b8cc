// The editor of several lights at once over the current drawing's lights.
#include <browser2/OV4MultipleLightEditDlg.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/PidlMgr.h>

#include <win32/text.h>

// Edits several lights in one dialog. The caller adds the lights before DoModal, and each is
// loaded into a COV4Light that the dialog owns. OnInitDialog compares the lights and shows a value
// where they agree, or a blank or varying state where they differ. OnOK goes through the lights
// again, applies the controls that hold a definite value, and stores each light. The dimmer and
// beam fields are factors on each light's own value, while the other controls replace it. No light
// is changed before OnOK.
IMPLEMENT_DYNAMIC(COV4MultipleLightEditDlg, COV4Dialog)

namespace {

CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

// A channel 0 to 1 as a byte: times 255, truncated.
BYTE byte_of(float channel) { return BYTE(channel * 255.0f); }

// Values of COV4Light::Type() that matter on opening: one spot among the lights enables the beam
// factor, one luminaire enables the material controls.
constexpr int kSpot = 2;
constexpr int kLuminaire = 999;

}  // namespace

COV4MultipleLightEditDlg::COV4MultipleLightEditDlg(CWnd* parent) : COV4Dialog(OV4_MULTIPLE_LIGHT_TEMPLATE, parent) {}

COV4MultipleLightEditDlg::~COV4MultipleLightEditDlg() {
  // The entries hold raw pointers made by AddLight, and this is where they are freed, so a copy of
  // an entry must not outlive the dialog.
  for (LMED_INFO& info : m_lights) delete info.light;
}

// Loads one light and takes ownership of it. If Load reports 0 or less, the object is deleted and
// nothing is added, so the list holds only lights that were loaded.
int COV4MultipleLightEditDlg::AddLight(AcDbObjectId id) {
  auto* light = new COV4Light(OV4CurrentScene());
  if (light->Load(&id) <= 0) {
    delete light;
    return 0;
  }
  m_lights.push_back({light, id});
  return 1;
}

void COV4MultipleLightEditDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kDimmer, m_dimmer);
  DDX_Control(dx, kBeamFactor, m_beam);
  DDX_Control(dx, kLampColor, m_kelvin);
  DDX_Control(dx, kLampSwatch, m_lampSwatch);
  DDX_Control(dx, kFilterSwatch, m_filterSwatch);
}

// The box shows the first light's state as a two-state box while every light agrees, else it is
// a three-state box left indeterminate.
void COV4MultipleLightEditDlg::CheckBoxFor(int id, int (COV4Light::*read)()) {
  // This needs at least one light, which OnInitDialog checks before calling. The three-state style
  // also lets the user click back to the indeterminate state, which OnOK takes as leaving that
  // property alone.
  const int first = (m_lights.front().light->*read)();
  bool same = true;
  for (const LMED_INFO& info : m_lights) same = same && (info.light->*read)() == first;
  ::SendDlgItemMessageW(m_hWnd, id, BM_SETSTYLE, same ? BS_AUTOCHECKBOX : BS_AUTO3STATE, TRUE);
  ::SendDlgItemMessageW(m_hWnd, id, BM_SETCHECK, same ? (first ? BST_CHECKED : BST_UNCHECKED) : BST_INDETERMINATE, 0);
}

BOOL COV4MultipleLightEditDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  // The code below reads m_lights.front(), which is undefined for an empty vector.
  if (m_lights.empty()) return TRUE;
  m_dimmer.SetBounds(0.0, 2.0);
  m_dimmer.SetDecimalPlaces(3);
  // The dimmer starts at 1.0, the factor that leaves every output as it is; 0.5 halves it and 2.0
  // doubles it. The beam factor below works the same way.
  m_dimmer.SetValue(1.0, true);
  m_beam.SetBounds(0.1, 1.9);
  m_beam.SetDecimalPlaces(3);
  m_beam.SetValue(1.0, true);
  bool spot = false, luminaire = false;
  for (const LMED_INFO& info : m_lights) {
    spot = spot || info.light->Type() == kSpot;
    luminaire = luminaire || info.light->Type() == kLuminaire;
  }
  // With no spot among the lights the field stays disabled at 1.0, so the multiplication in OnOK
  // leaves the beam angles alone. With one spot it is enabled, and the factor then applies to all
  // the lights.
  m_beam.EnableWindow(spot);
  if (CWnd* label = GetDlgItem(kBeamLabel)) label->EnableWindow(spot);

  CheckBoxFor(kOn, &COV4Light::On);
  CheckBoxFor(kVisible, &COV4Light::Visibility);

  CString first, material;
  m_lights.front().light->GetMaterialAsString(first);
  bool sameMaterial = true;
  for (const LMED_INFO& info : m_lights) {
    info.light->GetMaterialAsString(material);
    // Names that differ only in case count as the same material. If any differs, the field is left
    // empty, which OnOK reads as no change.
    sameMaterial = sameMaterial && lstrcmpiW(material, first) == 0;
  }
  ::SetDlgItemTextW(m_hWnd, kMaterial, sameMaterial ? LPCWSTR(first) : u"");

  const float kelvin = m_lights.front().light->LampColor();
  float filter[3] = {};
  m_lights.front().light->ColorFilter(filter);
  bool sameKelvin = true, sameFilter = true;
  for (const LMED_INFO& info : m_lights) {
    // The comparison is exact, so lamps at 3000 and 3000.5 count as different and the field opens
    // indeterminate.
    sameKelvin = sameKelvin && info.light->LampColor() == kelvin;
    float other[3] = {};
    info.light->ColorFilter(other);
    sameFilter = sameFilter && other[0] == filter[0] && other[1] == filter[1] && other[2] == filter[2];
  }
  if (sameKelvin) {
    m_lampSwatch.SetColor(ColorTemperatureToRGB(kelvin), false);
    m_kelvin.SetValue(kelvin, true);
  } else {
    m_lampSwatch.SetVaries(true);
    m_kelvin.SetIndeterminate(true);
  }
  if (sameFilter)
    m_filterSwatch.SetColor(RGB(byte_of(filter[0]), byte_of(filter[1]), byte_of(filter[2])), false);
  else
    m_filterSwatch.SetVaries(true);
  m_kelvin.SetBounds(1000.0, 14000.0);
  m_kelvin.SetDecimalPlaces(1);

  // The material text is for display only and changes through OnMaterial, whose button is enabled
  // when there is at least one luminaire.
  if (CWnd* edit = GetDlgItem(kMaterial)) edit->EnableWindow(FALSE);
  for (int id : {int(kMaterialLabel), int(kMaterialButton), int(kMaterialLabel2)})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(luminaire);
  return TRUE;
}

BOOL COV4MultipleLightEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case kLampSwatch: OnLampColor(); return TRUE;
      case kFilterSwatch: OnColorFilter(); return TRUE;
      case kMaterialButton: OnMaterial(); return TRUE;
      default: break;
    }
  }
  const BOOL handled = COV4Dialog::OnCommand(wParam, lParam);
  if (code == EN_KILLFOCUS) {
    // The number edits take what was typed first (the base's handling), then the dialog follows.
    if (id == kLampColor && !m_kelvin.IsIndeterminate()) m_lampSwatch.SetColor(ColorTemperatureToRGB(float(m_kelvin.GetValue())), false);
    if (id == kDimmer && !m_dimmer.IsIndeterminate()) m_dimmer.SetValue(m_dimmer.GetValue(), false);
    if (id == kBeamFactor && !m_beam.IsIndeterminate()) m_beam.SetValue(m_beam.GetValue(), false);
  }
  return handled;
}

void COV4MultipleLightEditDlg::OnLampColor() {
  // When the lamps differ there is no common temperature to start from, so the picker opens at
  // 5000. A result below 1 leaves both the field and the swatch as they were.
  float kelvin = m_kelvin.IsIndeterminate() ? 5000.0f : float(m_kelvin.GetValue());
  CMyOv3Toolkit* host = toolkit();
  if (!host || host->UIColorTemp(m_hWnd, kelvin) < 1) return;
  m_kelvin.SetValue(kelvin, true);
  m_lampSwatch.SetColor(ColorTemperatureToRGB(kelvin), false);
}

void COV4MultipleLightEditDlg::OnColorFilter() {
  // Differing filters start the picker from white, which is 1.0 in each channel.
  const COLORREF start = m_filterSwatch.IsVaries() ? RGB(255, 255, 255) : m_filterSwatch.GetColor();
  float rgb[3] = {GetRValue(start) / 255.0f, GetGValue(start) / 255.0f, GetBValue(start) / 255.0f};
  CMyOv3Toolkit* host = toolkit();
  if (!host || host->UIColorPicker(m_hWnd, rgb) < 1) return;
  m_filterSwatch.SetColor(RGB(byte_of(rgb[0]), byte_of(rgb[1]), byte_of(rgb[2])), false);
}

void COV4MultipleLightEditDlg::OnMaterial() {
  CString current;
  if (CWnd* item = GetDlgItem(kMaterial)) item->GetWindowText(current);
  WCHAR library[MAX_PATH] = {}, name[MAX_PATH] = {};
  {
    // The inner block ends the file dialog and the resource override before the temporary light is
    // made. The names survive because they are copied to the buffers outside it.
    COV4ResourceOverride localized(true);
    COV4LocalizedFileDialog dialog(TRUE, 0, current, this, nullptr);
    if (dialog.DoModal() != IDOK || !dialog.GetPidl()) return;
    if (!CPidlMgr().GetLibraryNameAndPath(dialog.GetPidl(), library, name)) return;
  }
  // This light is never stored. It only turns the chosen library and name into the single text
  // form that OnOK later hands to SetMaterialFromString.
  COV4Light temporary(OV4CurrentScene());
  temporary.SetLuminaireMaterial(name);
  temporary.SetLuminaireMaterialLibrary(library);
  CString text;
  temporary.GetMaterialAsString(text);
  ::SetDlgItemTextW(m_hWnd, kMaterial, text);
}

void COV4MultipleLightEditDlg::OnOK() {
  // The button states are 0 for unchecked and 1 for checked, so a definite state can be passed to
  // the setters directly.
  const int on = int(::IsDlgButtonChecked(m_hWnd, kOn)), visible = int(::IsDlgButtonChecked(m_hWnd, kVisible));
  CString material;
  if (CWnd* item = GetDlgItem(kMaterial)) item->GetWindowText(material);
  const COLORREF filterColor = m_filterSwatch.GetColor();
  // Bytes go back to the 0 to 1 range here: 51 becomes 0.2 and 255 becomes 1.0. The result is used
  // only when the swatch does not show varying colors.
  const float filter[3] = {GetRValue(filterColor) / 255.0f, GetGValue(filterColor) / 255.0f, GetBValue(filterColor) / 255.0f};
  for (LMED_INFO& info : m_lights) {
    COV4Light* light = info.light;
    if (on != BST_INDETERMINATE) light->SetOn(on);
    if (visible != BST_INDETERMINATE) light->SetVisibility(visible);
    if (!m_dimmer.IsIndeterminate()) {
      const float f = float(m_dimmer.GetValue());
      // Each light is scaled in the unit it is defined by, so mixed selections keep their units:
      // with a factor of 0.5, a 100 watt light goes to 50 watts and a 1200 lumen one to 600
      // lumens. Other brightness types are not dimmed.
      switch (light->BrightnessType()) {
        case 1: light->SetOutputInWatts(light->OutputInWatts(1) * f, 1); break;
        case 2: light->SetOutputInLumens(light->OutputInLumens() * f); break;
        case 3: light->SetOutputInMaxCandelas(light->OutputInMaxCandelas() * f); break;
        default: break;
      }
    }
    if (!m_beam.IsIndeterminate()) light->SetBeamAngle(light->BeamAngle() * float(m_beam.GetValue()));
    if (!m_kelvin.IsIndeterminate()) light->SetLampColor(float(m_kelvin.GetValue()));
    if (!m_filterSwatch.IsVaries()) light->SetColorFilter(filter);
    if (!material.IsEmpty()) light->SetMaterialFromString(material);
    // Storing comes last, after all the setters, so each light is written once with its complete
    // set of changes.
    light->Store(&info.id);
  }
  // This calls the CAcUiDialog handler directly, so code placed in an OnOK of COV4Dialog would not
  // run here.
  CAcUiDialog::OnOK();
}

void COV4MultipleLightEditDlg::ShowHelp() { ShowHelpTopic(CString(u"Utilities/idh_dialog_lights_multiple")); }

int OV4RunMultipleLightEditDialog(const std::vector<AcDbObjectId>& lights, CWnd* parent) {
  // Declared before the dialog, the override is destroyed after it and so covers both its
  // construction and its whole run.
  COV4ResourceOverride localized(true);
  COV4MultipleLightEditDlg dialog(parent);
  for (const AcDbObjectId& id : lights) dialog.AddLight(id);
  // The dialog reads its first light as it opens: with none loaded there is nothing to edit.
  if (dialog.LightCount() == 0) return IDCANCEL;
  return int(dialog.DoModal());
}
