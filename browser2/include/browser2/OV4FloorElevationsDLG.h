#pragma once
// The drawing's storeys: the floor list (upper floors +1, +2 ... from the lowest, basements -1,
// -2 ... from the highest; +1 always exists) with the current floor, and the light and camera
// insertion heights and the gap between floors. Everything is kept in metres and shown in
// drawing units; OK writes the working copy back under a lock of the drawing.
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>

#include <vector>

#define OV4_FLOOR_ELEVATIONS_TEMPLATE 12051

class COV4FloorElevationsDLG : public COV4Dialog {
 public:
  enum {
    kList = 8150,
    kAddUpper = 2121,
    kAddLower = 2120,
    kRemove = 2130,
    kMakeCurrent = 2141,
    kRespace = 8148,
    kElevation = 8149,
    kPickElevation = 8151,
    kLightHeight = 8146,
    kPickLight = 8152,
    kCameraHeight = 8147,
    kPickCamera = 8153,
    kGap = 8160,
    kPickGap = 8162,
    kElevationLabel = 8154,
    kElevationUnits = 8155,
  };
  static constexpr COLORREF kCurrentFloorColor = RGB(255, 200, 200);

  explicit COV4FloorElevationsDLG(CWnd* parent = nullptr);
  ~COV4FloorElevationsDLG() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnOK() override;
  void ShowHelp() override;

  void GetFloorDataFromDocument();
  void RefreshFloorsDisplay();
  void EnableDisableControls();
  void SetValues();
  void SelectFloor(int floor);
  void SetCurrentlySelectedFloor();

  // The selected floor's number (0 without a selection).
  int SelectedFloor() const;
  int CurrentFloor() const { return m_iCurrentFloor; }

 private:
  double& ElevationOf(int floor);
  void ReadControls();
  void OnSelectionChanged();
  void AddUpper();
  void AddLower();
  void Respace();
  void Remove();
  void Pick(int id);

  std::vector<double> m_upper, m_lower;  // metres
  int m_iCurrentFloor = 1;
  int m_iReselect = 0;
  double m_dScale = 1;
  double m_dElevation = 0, m_dLightHeight = 0, m_dCameraHeight = 0, m_dGap = 0;  // drawing units
  BOOL m_bInitializeFromDocument = TRUE;
  BOOL m_bFilling = FALSE;
  COV4RealNumberEdit m_editElevation, m_editLight, m_editCamera, m_editGap;
};

// The floors command's dialog, run modally over the parent: its result.
int OV4RunFloorElevationsDialog(CWnd* parent);
