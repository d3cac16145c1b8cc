#pragma once
// The insertion height dialog, shown after the location of a light (kind 0), content object (1),
// camera (2) or plant (3) was picked: the floor the object stands on, the height above it for
// lights and cameras, or a special height picked in the drawing; the floor elevations dialog from
// it; and, per kind, not to show the dialog again. What it stores reaches the drawing at once
// (before a pick, before the floors dialog and on OK).
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>

#define OV4_INSERT_HEIGHT_TEMPLATE 12055

class COV4InsertHeightDLG : public COV4Dialog {
 public:
  enum {
    kFloor = 8162,
    kElevation = 2212,
    kHeight = 8163,
    kHeightLabel = 8164,
    kGroup = 8140,
    kPick = 2120,
    kFloors = 2130,
    kDontShow = 4334,
  };

  explicit COV4InsertHeightDLG(CWnd* parent = nullptr);
  ~COV4InsertHeightDLG() override;

  void SetType(int kind) { m_iType = kind; }
  int Type() const { return m_iType; }
  // TRUE when the kind's setting ("ShowLightElevation", "ShowRPCElevation", "ShowCameraElevation",
  // "ShowPlantElevation", made 1 when absent) is 0.
  static BOOL GetDontShowElevation(int kind);
  // TRUE with the height when the user picked a special height.
  BOOL SpecialHeight(double* out) const;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;

  void PopulateFloorsCombo(int lowerFloors, int upperFloors);
  void OnSelchangeComboCurrentFloor();
  void OnButtonPick();
  void OnFloorElevations();
  void StoreData();

 private:
  void Refresh();

  int m_iType = 0;
  double m_dHeight = 0;     // drawing units
  double m_dElevation = 0;  // drawing units
  int m_iCurrentFloor = 1;
  int m_iLowerFloors = 0;
  double m_dSpecial = 0;
  BOOL m_bSpecial = FALSE;
  BOOL m_bDontShow = FALSE;
  COV4RealNumberEdit m_editElevation, m_editHeight;
};

// The dialog for one placement of the kind, over the parent: IDOK or IDCANCEL; *picked tells
// whether a special height was picked, *height is that height (drawing units, as picked).
int OV4RunInsertHeightDialog(CWnd* parent, int kind, BOOL* picked, double* height);
