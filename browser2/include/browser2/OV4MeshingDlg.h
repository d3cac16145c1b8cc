#pragma once
// The meshing page of the object-properties sheet: radiosity mesh level, smoothing break angle and
// circle resolution of any number of entities; a value the entities differ in stays undecided and
// each keeps its own unless the user settles it.
#include <browser2/OV4ObjectPropertyPage.h>
#include <nkt/number_edit.h>

#define OV4_MESHING_TEMPLATE 12105
#define OV4_MESHING_HELP u"Object_Properties/idh_object_properties_meshing"

class COV4MeshingDlg : public COV4ObjectPropertyPage {
 public:
  enum {
    kLevel1 = 2773,  // to 2776
    kBreakFixedLow = 2777,
    kBreakFixedHigh = 2778,
    kBreakAngle = 2779,
    kAngle = 8291,
    kAngleLabel = 8292,
    kCircleDefault = 2771,
    kCircleExplicit = 8289,
    kResolution = 2212,
    kResolutionLabel = 8290,
  };

  COV4MeshingDlg();
  ~COV4MeshingDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int LevelIndex() const { return m_iLevel; }
  int BreakMode() const { return m_iBreakMode; }
  int CircleMode() const { return m_iCircleMode; }

 private:
  void ShowState();
  void ApplyVisibility();
  void ReadControls();

  int m_iLevel = 0;
  int m_iBreakMode = 0;
  double m_dAngle = 0;
  bool m_bAngleDiffers = false;
  int m_iCircleMode = 0;
  int m_iResolution = 4;
  bool m_bResolutionDiffers = false;
  CNKTRealNumberEdit m_editAngle;
  CNKTIntegerNumberEdit m_editResolution;
};
