// The manager panels' base.
#include <browser2/OV4Docker.h>
#include <nkt/diagnostics.h>

IMPLEMENT_DYNAMIC(COV4Docker, COV4Dialog)

COV4Docker::COV4Docker(UINT templateId, CWnd* parent, HINSTANCE resource) : COV4Dialog(templateId, parent, resource) {
  OV4_TRACE();
}

COV4Docker::~COV4Docker() {
  OV4_TRACE();
  // Before the panel's window part goes: no notification reaches a half-destroyed panel.
  UnregisterEventSink();
}

void COV4Docker::SetShown(BOOL shown) {
  OV4_TRACE();
  m_bShown = shown;
}

BOOL COV4Docker::IsVisible() {
  OV4_TRACE();
  return m_hWnd && (GetStyle() & WS_VISIBLE);
}

void COV4Docker::AdjustPanelRect(RECT*) { OV4_TRACE(); }

BOOL COV4Docker::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  NKTEnableThemeDialogTexture(m_hWnd);
  return TRUE;
}

BEGIN_MESSAGE_MAP(COV4Docker, COV4Dialog)
  ON_WM_CTLCOLOR()
  ON_WM_SIZE()
END_MESSAGE_MAP()
