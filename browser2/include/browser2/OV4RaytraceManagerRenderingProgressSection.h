#pragma once
// The render manager's rendering progress section: the rendering drawing and its phase, a bar with
// the percentage and pass, the elapsed time and the time left (for radiosity the converged
// percentage), kept running between reports by a half-second timer.
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/TextProgressCtrl.h>
#include <win32/crt.h>

#define OV4_PROGRESS_TIMER 768

// "%D:%H:%M:%S" of a span of seconds: days without leading zeros, the others with two digits.
CString OV4FormatTimeSpan(__time64_t seconds);

class COV4RaytraceManagerRenderingProgressSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4RaytraceManagerRenderingProgressSection(CWnd* parent);
  ~COV4RaytraceManagerRenderingProgressSection() override;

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
  void OnRaytraceProgress(UINT_PTR code, LONG_PTR value) override;
  void OnRadiosityProgress(UINT_PTR code, LONG_PTR status) override;
  void OnWalkaboutViewUpdated(AcApDocument* doc) override;
  void OnRenderingStateChanged() override;

  void DisplayTimerValues(float fraction);
  void DisplayCurrentRenderDocument();
  float LastFraction() const { return m_fLastFraction; }

 protected:
  void OnTimer(UINT_PTR id);
  BOOL OnHelpInfo(HELPINFO* info);
  // Controls follow the rendering unless the current drawing is the one rendering.
  void EnableUnlessRenderingCurrent();
  void show(CStatic& label, const CString& text);

  CStatic m_document;
  CStatic m_label;
  CStatic m_elapsed;
  CStatic m_phase;
  CStatic m_remaining;
  CTextProgressCtrl m_progress;
  __time64_t* m_pStartTime = nullptr;
  float m_fLastFraction = 0.0f;
  __time64_t m_lastChange = 0;
};
