#pragma once
// The walkabout manager's view section: the walkabout camera of the current drawing through the
// drawing's render view: camera and target points, lens length, field of view, near clipping plane
// and rotation. Every edit reaches the view and the walkabout camera; with the walkabout window
// open the window is redrawn and the change announced. The camera and target points can be picked
// in the drawing.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RealNumberEdit.h>

#define OV4_WALKABOUT_VIEW_SECTION_TEMPLATE 12091

class COV4RenderPreviewManagerViewSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kNear = 8068, kLens = 8037, kFov = 8038, kCameraZ = 8034, kCameraY = 8033, kCameraX = 8046, kTargetZ = 8036,
    kTargetY = 8035, kTargetX = 2212, kRotation = 8179, kPickCamera = 2130, kPickTarget = 2131
  };
  static const int kLabels[9];

  explicit COV4RenderPreviewManagerViewSection(CWnd* parent);
  ~COV4RenderPreviewManagerViewSection() override;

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

  void OnCameraChanged();
  void DisplayCurrentValues();
  void UpdateVariablesFromDisplay();
  void OnVariableChanged();
  void OnEnKillfocusEditLens();
  void OnEnKillfocusEditFov();
  void OnButtonPickCameraPoint();
  void OnButtonPickTargetPoint();

  double FieldOfView() const { return m_dFov; }
  double Lens() const { return m_dLens; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnHelpInfo(HELPINFO* info);
  // The edits and their members, in the order of `kFields`.
  COV4RealNumberEdit* Edit(int field);
  double& Member(int field);
  // Picks a point of the walkabout camera through the command that asks for it.
  void PickPoint(void (*command)());

  double m_dCamera[3] = {0.0, 0.0, 0.0};
  double m_dTarget[3] = {0.0, 0.0, 0.0};
  double m_dFov = 0.0;
  double m_dLens = 0.0;
  double m_dNear = 0.001;
  double m_dRotation = 0.0;
  COV4RealNumberEdit m_edits[10];
  COV4BitmapButton m_pickCamera, m_pickTarget;
};
