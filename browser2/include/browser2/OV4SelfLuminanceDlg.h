#pragma once
// The self-luminance page of the object-properties sheet: how the selected entities glow (type,
// strength, colour); values the entities differ in stay undecided and are kept unless settled.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ObjectPropertyPage.h>
#include <nkt/number_edit.h>

#define OV4_SELF_LUMINANCE_TEMPLATE 12104
#define OV4_SELF_LUMINANCE_HELP u"Object_Properties/idh_object_properties_self_luminance"

class COV4SelfLuminanceDlg : public COV4ObjectPropertyPage {
 public:
  enum {
    kStrength = 8281,
    kSlider = 8280,
    kColor = 2120,
    kLuminance = 8282,
    kStrengthLabel = 8283,
    kColorLabel = 8284,
  };
  static const int kTypeButtons[4];  // types 0 to 3

  COV4SelfLuminanceDlg();
  ~COV4SelfLuminanceDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  int Type() const { return m_iType; }
  // The luminance a strength stands for, in cd/m2: 30001 to the power of the strength, minus 1.
  static double Luminance(double strength);

 private:
  void Refresh();
  void ApplyVisibility();
  void ReadControls();
  void PickColor();

  int m_iType = 0;
  float m_fStrength = 0;
  bool m_bStrengthDiffers = false;
  COLORREF m_color = 0;
  CNKTRealNumberEdit m_editStrength;
  COV4ColorPickerButton m_buttonColor;
};
