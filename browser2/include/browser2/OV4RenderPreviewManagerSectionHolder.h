#pragma once
// The middle of the walkabout manager panel: the lighting analysis, view, rendering progress,
// motion and display sections stacked in the library's scrolling holder, top to bottom. Each
// one's open state is kept per user under its localized title; the analysis section shows only
// while the walkabout view displays the lighting analysis.
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <nkt/expanding_scrolling_dialog.h>

#define OV4_RENDER_PREVIEW_SECTIONS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\RenderPreviewManagerSections\\"

class COV4RenderPreviewManagerSectionHolder : public CNKTExpandingScrollingDialog, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  // The rows in the order of making, which is their order in the holder.
  enum Row { kAnalysis = 0, kView = 1, kProgress = 2, kMotion = 3, kDisplay = 4 };
  struct SectionRow {
    int titleId;
    UINT templateId;
  };
  static const SectionRow kRows[5];

  COV4RenderPreviewManagerSectionHolder() = default;
  ~COV4RenderPreviewManagerSectionHolder() override;

  // Makes the five sections (a missing one is left out), then the window; registered for every
  // drawing's notifications and the stored states read once the window exists.
  BOOL Create(const WCHAR* windowName, const RECT& rect, CWnd* parent) override;
  void OnExpandSection(int index, BOOL expand) override;
  void OnQuitWillStart() override;

  BOOL CreateAnalysisSection();
  BOOL CreateViewSection();
  BOOL CreateRenderingProgressSection();
  BOOL CreateMotionSection();
  BOOL CreateDisplaySection();
  // The analysis section shown (made first when missing) or hidden.
  void ShowAnalysisSection();
  void HideAnalysisSection();
  // The section of a row while the holder holds it, else null.
  COV4RaytraceManagerSection* SectionOfRow(int row);
  void ReadSectionStateToRegistry();
  void WriteSectionStateToRegistry();
  bool IsCreated() const { return m_bCreated; }

 protected:
  // The section object of a row, without a parent; null while the system has no such section.
  virtual COV4RaytraceManagerSection* MakeSection(int row);

 private:
  BOOL CreateSection(int row);
  // The key of a section's state: the settings key and the section's title.
  CString StateKey(int index);

  COV4RaytraceManagerSection* m_pSections[5] = {};
  bool m_bCreated = false;
};
