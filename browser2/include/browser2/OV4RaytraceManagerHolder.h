#pragma once
// The lower part of the render manager panel: the render settings, rendering progress, exposure,
// post-processing and panorama sections stacked in the library's scrolling holder, each one's
// open state kept per user under its localized title.
#include <nkt/expanding_scrolling_dialog.h>

#define OV4_RAYTRACE_MANAGER_SECTIONS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\RaytraceManagerSections\\"

// A section of the render manager: it knows its index in the holder (-1 until it has one).
class COV4RaytraceManagerSection : public CNKTExpandingSectionDlg {
 public:
  COV4RaytraceManagerSection(UINT templateId, CWnd* parent) : CNKTExpandingSectionDlg(templateId, parent) {}
  void SetSectionIndex(int index) { m_nSectionIndex = index; }
  int SectionIndex() const { return m_nSectionIndex; }

 private:
  int m_nSectionIndex = -1;
};

class COV4RaytraceManagerHolder : public CNKTExpandingScrollingDialog {
  DECLARE_MESSAGE_MAP()
 public:
  // The kinds by which the sections are asked for.
  enum SectionKind { kRenderSettings = 0, kPostProcessing = 1, kRenderingProgress = 2, kExposure = 3, kPanorama = 4 };
  // The rows, top to bottom: title string, dialog template, kind.
  struct SectionRow {
    int titleId;
    UINT templateId;
    int kind;
  };
  static const SectionRow kRows[5];

  COV4RaytraceManagerHolder() = default;
  ~COV4RaytraceManagerHolder() override = default;

  BOOL Create(const WCHAR* windowName, const RECT& rect, CWnd* parent) override;
  void OnExpandSection(int index, BOOL expand) override;
  BOOL ScrollSectionIntoView(int index) override { return CNKTExpandingScrollingDialog::ScrollSectionIntoView(index); }

  // The holder's index of the section of a kind; 0 for an unknown kind or a section not there.
  int SectionIndexOf(int kind);
  // The section of a row while the holder holds it, else null.
  COV4RaytraceManagerSection* SectionOfRow(int row);
  void ReadSectionStateToRegistry();
  void WriteSectionStateToRegistry();
  BOOL IsInitialized() const { return m_bInitialized; }

 protected:
  // Each makes its row's section without a parent; null while the system has no such section.
  virtual COV4RaytraceManagerSection* CreateRenderSettingsSection();
  virtual COV4RaytraceManagerSection* CreateRenderingProgressSection();
  virtual COV4RaytraceManagerSection* CreateExposureSection();
  virtual COV4RaytraceManagerSection* CreatePostProcessSection();
  virtual COV4RaytraceManagerSection* CreatePanoramaSection();

  void OnShowWindow(BOOL show, UINT status) { CWnd::OnShowWindow(show, status); }

 private:
  // The key of a section's state: the settings key and the section's title.
  CString StateKey(int index);

  // By row; a pointer is compared with the base's record and never followed once the base may
  // have deleted the section.
  COV4RaytraceManagerSection* m_pSections[5] = {};
  int m_nIndex[5] = {-1, -1, -1, -1, -1};
  BOOL m_bInitialized = FALSE;
};
