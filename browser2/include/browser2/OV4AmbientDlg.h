#pragma once
// The current drawing's ambient light: the ray-trace, radiosity and simple ray-tracing levels in
// percent and the simple ray-tracing ambient colour. It keeps no values of its own: it reads the
// drawing's document when it opens and writes it on OK.
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/color_button.h>

#define OV4_AMBIENT_TEMPLATE 12037

class COV4AmbientDlg : public COV4Dialog {
 public:
  enum { kColor = 2120, kRaytraceAmbient = 8095, kRadiosityAmbient = 2212, kSimpleAmbient = 2213 };
  explicit COV4AmbientDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;
  void OnButtonColor();

 private:
  COV4RealNumberEdit m_editRaytrace, m_editRadiosity, m_editSimple;
  CNKTColorButton m_color;
};
