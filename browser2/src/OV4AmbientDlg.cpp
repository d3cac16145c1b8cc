// The ambient dialog over the current drawing's document.
#include <browser2/OV4AmbientDlg.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>

#include "acdocman.h"

namespace {

// Null when the application object, its toolkit or the drawing's document is absent, so callers
// test the result before use.
COV4Doc* current_doc() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host ? host->SpecificAcadDoc(curDoc()) : nullptr;
}

// A channel 0 to 1 as a byte: times 255, truncated.
BYTE byte_of(float channel) { return BYTE(channel * 255.0f); }

// Channels must lie within 0 to 1 to fit a byte. Truncation makes 0.5 (127.5) into 127, which
// unpack returns as about 0.498, so a color may shift slightly on its way through the dialog.
COLORREF pack(const float rgb[3]) { return RGB(byte_of(rgb[0]), byte_of(rgb[1]), byte_of(rgb[2])); }

void unpack(COLORREF color, float rgb[3]) {
  rgb[0] = float(GetRValue(color)) / 255.0f;
  rgb[1] = float(GetGValue(color)) / 255.0f;
  rgb[2] = float(GetBValue(color)) / 255.0f;
}

}  // namespace

COV4AmbientDlg::COV4AmbientDlg(CWnd* parent) : COV4Dialog(OV4_AMBIENT_TEMPLATE, parent) {}

// Only binds controls. Values move by hand in OnInitDialog and OnOK, so cancelling leaves the
// document as it was.
void COV4AmbientDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kRaytraceAmbient, m_editRaytrace);
  DDX_Control(dx, kRadiosityAmbient, m_editRadiosity);
  DDX_Control(dx, kSimpleAmbient, m_editSimple);
  DDX_Control(dx, kColor, m_color);
}

BOOL COV4AmbientDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  COV4Doc* doc = current_doc();
  // Returning FALSE does not close the dialog; it stays open with its fields unfilled.
  if (!doc) return FALSE;
  m_editRaytrace.EnableWindow(doc->IsDomeSourcePresent(curDoc()) ? FALSE : TRUE);
  for (COV4RealNumberEdit* edit : {&m_editRaytrace, &m_editRadiosity, &m_editSimple}) {
    edit->SetPercent(true);
    // The limits are fractions even in percent mode, matching the levels exchanged with the
    // document.
    edit->SetBounds(0.0, 1.0);
    edit->SetDecimalPlaces(2);
  }
  m_editRaytrace.SetValue(doc->RaytraceAmbient(), true);
  m_editRadiosity.SetValue(doc->RadiosityAmbient(), true);
  m_editSimple.SetValue(doc->AmbientForSimpleRaytracing(), true);
  float rgb[3] = {};
  doc->AmbientColorForSimpleRaytracing(rgb);
  m_color.SetColor(pack(rgb), false);
  return TRUE;
}

BOOL COV4AmbientDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kColor) {
    OnButtonColor();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4AmbientDlg::OnButtonColor() {
  float rgb[3] = {};
  unpack(m_color.GetColor(), rgb);
  // The picker receives the current color and edits rgb in place. The result goes only to the
  // color control; the document gets it in OnOK.
  if (CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr) toolkit->UIColorPicker(m_hWnd, rgb);
  m_color.SetColor(pack(rgb), true);
}

void COV4AmbientDlg::OnOK() {
  // The document is looked up again, not kept from OnInitDialog. If there is none, the dialog
  // still closes with IDOK and nothing is written.
  if (COV4Doc* doc = current_doc()) {
    // The ray-trace level is written also while a dome light keeps its field disabled.
    doc->SetRaytraceAmbient(float(m_editRaytrace.GetValue()));
    doc->SetAmbientForSimpleRaytracing(float(m_editSimple.GetValue()));
    // An indeterminate radiosity field holds no single value to store, so the document keeps its
    // present level.
    if (!m_editRadiosity.IsIndeterminate()) doc->SetRadiosityAmbient(m_editRadiosity.GetValue());
    float rgb[3] = {};
    unpack(m_color.GetColor(), rgb);
    doc->SetAmbientColorForSimpleRaytracing(rgb);
  }
  EndDialog(IDOK);
}

void COV4AmbientDlg::ShowHelp() { ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_render_settings")); }
