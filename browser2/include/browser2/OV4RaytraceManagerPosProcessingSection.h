#pragma once
// The render manager's post-processing section: the effect list of the current drawing with the
// buttons that move the selected effect up and down the chain and open its options.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4PostProcessListCtrl.h>
#include <browser2/OV4RaytraceManagerHolder.h>

#define OV4_POST_PROCESSING_SECTION_TEMPLATE 12090

class COV4RaytraceManagerPosProcessingSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kList = 8242, kOptions = 8167, kMoveUp = 8168, kMoveDown = 8169 };

  explicit COV4RaytraceManagerPosProcessingSection(CWnd* parent);
  ~COV4RaytraceManagerPosProcessingSection() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void EnableDisableControls() override;
  void ArrangeControls(BOOL record) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnWalkaboutViewUpdated(AcApDocument* doc) override;
  void OnRenderingStateChanged() override;

  // Fills the list from the current drawing's chain.
  void DisplayPostEffects();
  void OnOptions();
  void OnMoveUp();
  void OnMoveDown();

  COV4PostProcessListCtrl& List() { return m_list; }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnHelpInfo(HELPINFO* info);
  void EnableUnlessRendering();
  // Moves the selected effect and selects it again in the refilled list.
  void Move(bool up);

  COV4PostProcessListCtrl m_list;
  COV4BitmapButton m_options, m_moveUp, m_moveDown;
};
