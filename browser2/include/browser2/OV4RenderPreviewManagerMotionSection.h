#pragma once
// The walkabout manager's motion section: the steps the panel's navigation buttons take, per
// drawing in its document storage. The three rows show the dolly and orbit steps in orbit mode and
// the walk, turn and look-up steps in walk mode; the pan multiplier is shared by both.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RealNumberEdit.h>

#define OV4_WALKABOUT_MOTION_SECTION_TEMPLATE 12092

class COV4RenderPreviewManagerMotionSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kRow1 = 8050, kRow2 = 8052, kRow3 = 8054, kPan = 8057, kLabel1 = 8051, kLabel2 = 8053, kLabel3 = 8055,
    kPanLabel = 8063, kPanIcon = 8056
  };
  static const int kIcons[6];

  explicit COV4RenderPreviewManagerMotionSection(CWnd* parent);
  ~COV4RenderPreviewManagerMotionSection() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void EnableDisableControls() override;
  void ArrangeControls(BOOL record) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentActivated(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnWalkaboutViewUpdated(AcApDocument* doc) override;
  void OnWalkaboutModeChanged(AcApDocument* doc) override;

  void OnDataStorageChanged();
  void DisplayCurrentValues();
  void UpdateVariablesFromDisplay();
  void OnVariableChanged();
  void SetupSpinnerPositions();
  BOOL OnChangeOrbitMode();

  // The walkabout panel's mode: true for orbit (also without a panel).
  static bool OrbitMode();
  double RowValue(int row) const { return m_dRows[row]; }
  double PanMultiplier() const { return m_dPan; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnHelpInfo(HELPINFO* info);
  // Shows a value in its edit and remembers what was shown.
  void Show(int field, double value);
  // The edits and their members: rows 1 to 3, then the pan multiplier.
  COV4RealNumberEdit* Edit(int field);
  double& Member(int field) { return field < 3 ? m_dRows[field] : m_dPan; }

  double m_dRows[3] = {0.03, 0.03, 0.03};
  double m_dPan = 0.03;
  // What each edit was given to show: an edit that still shows it was not changed by the user.
  double m_dShown[4] = {0.0, 0.0, 0.0, 0.0};
  COV4RealNumberEdit m_editPan, m_editRow3, m_editRow2, m_editRow1;
  COV4BitmapButton m_panIcon;
  COV4BitmapButton m_icons[6];
};
