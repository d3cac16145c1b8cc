// The walkabout manager's section holder.
#include <browser2/OV4.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4RenderPreviewManagerAnalysisSection.h>
#include <browser2/OV4RenderPreviewManagerDisplaySection.h>
#include <browser2/OV4RenderPreviewManagerMotionSection.h>
#include <browser2/OV4RenderPreviewManagerViewSection.h>
#include <browser2/OV4RenderPreviewManagerSectionHolder.h>
#include <nkt/registry.h>

// Builds the five sections of an expanding dialog and keeps which of them are expanded in the
// current user's registry. Create makes the sections, then the window, and then restores the
// stored states; from there on OnExpandSection writes them after a change and OnQuitWillStart once
// more at the end. The row constants tie this together: they pick the class in MakeSection, the
// title and template in this table and the slot in m_pSections, so the table's order has to match
// their values. SectionOfRow is the lookup that showing, hiding, reading and writing go through.
const COV4RenderPreviewManagerSectionHolder::SectionRow COV4RenderPreviewManagerSectionHolder::kRows[5] = {
    {25340, 12109}, {25300, 12091}, {20014, 12088}, {25320, 12092}, {25200, 12093}};

COV4RenderPreviewManagerSectionHolder::~COV4RenderPreviewManagerSectionHolder() { UnregisterEventSink(); }

// An unknown row yields null, and CreateSection stops on that before it indexes kRows.
COV4RaytraceManagerSection* COV4RenderPreviewManagerSectionHolder::MakeSection(int row) {
  switch (row) {
    case kProgress: return new COV4RaytraceManagerRenderingProgressSection(nullptr);
    case kDisplay: return new COV4RenderPreviewManagerDisplaySection(nullptr);
    case kMotion: return new COV4RenderPreviewManagerMotionSection(nullptr);
    case kView: return new COV4RenderPreviewManagerViewSection(nullptr);
    case kAnalysis: return new COV4RenderPreviewManagerAnalysisSection(nullptr);
    default: return nullptr;
  }
}

// AddSection gets the resource handle in force at the call, so callers need a COV4ResourceOverride
// around this, as Create and ShowAnalysisSection have. The slot in m_pSections is filled only
// after the base has accepted the section.
BOOL COV4RenderPreviewManagerSectionHolder::CreateSection(int row) {
  COV4RaytraceManagerSection* section = MakeSection(row);
  if (!section) return FALSE;
  CString title;
  if (g_pOV4) title = g_pOV4->GetOV4String(kRows[row].titleId, false).Wide();
  const int index = AddSection(title, section, kRows[row].templateId, AfxGetResourceHandle(), TRUE);
  if (index < 0) {
    // Refused by the base, so owned by nobody else.
    delete section;
    return FALSE;
  }
  section->SetSectionIndex(index);
  m_pSections[row] = section;
  return TRUE;
}

BOOL COV4RenderPreviewManagerSectionHolder::CreateAnalysisSection() {
  if (!CreateSection(kAnalysis)) return FALSE;
  // The section starts hidden; ShowAnalysisSection brings it up.
  ShowSection(m_pSections[kAnalysis]->SectionIndex(), FALSE);
  return TRUE;
}
BOOL COV4RenderPreviewManagerSectionHolder::CreateViewSection() { return CreateSection(kView); }
BOOL COV4RenderPreviewManagerSectionHolder::CreateRenderingProgressSection() { return CreateSection(kProgress); }
BOOL COV4RenderPreviewManagerSectionHolder::CreateMotionSection() { return CreateSection(kMotion); }
BOOL COV4RenderPreviewManagerSectionHolder::CreateDisplaySection() { return CreateSection(kDisplay); }

BOOL COV4RenderPreviewManagerSectionHolder::Create(const WCHAR* windowName, const RECT& rect, CWnd* parent) {
  BOOL created;
  {
    // The sections' templates come from the localized resource library.
    COV4ResourceOverride localized(true);
    CreateAnalysisSection();
    CreateViewSection();
    CreateRenderingProgressSection();
    CreateMotionSection();
    CreateDisplaySection();
    created = CNKTExpandingScrollingDialog::Create(windowName, rect, parent);
  }
  if (created) {
    RegisterEventSink(nullptr);
    ReadSectionStateToRegistry();
  }
  // Set only after the restore, so that an expansion reported during it does not write a
  // half-restored set back.
  m_bCreated = true;
  return created;
}

// Gives null for a row that is out of range, was never created, or whose record in the base no
// longer names this section; callers then skip it.
COV4RaytraceManagerSection* COV4RenderPreviewManagerSectionHolder::SectionOfRow(int row) {
  if (row < 0 || row >= 5 || !m_pSections[row]) return nullptr;
  const USECTION_RECORD* rec = GetRecord(m_pSections[row]->SectionIndex());
  return rec && rec->section == m_pSections[row] ? m_pSections[row] : nullptr;
}

void COV4RenderPreviewManagerSectionHolder::ShowAnalysisSection() {
  if (!SectionOfRow(kAnalysis)) {
    COV4ResourceOverride localized(true);
    CreateAnalysisSection();
  }
  // Asked again because the creation above may have failed.
  if (COV4RaytraceManagerSection* section = SectionOfRow(kAnalysis)) ShowSection(section->SectionIndex(), TRUE);
}

void COV4RenderPreviewManagerSectionHolder::HideAnalysisSection() {
  if (COV4RaytraceManagerSection* section = SectionOfRow(kAnalysis)) ShowSection(section->SectionIndex(), FALSE);
}

void COV4RenderPreviewManagerSectionHolder::OnExpandSection(int index, BOOL expand) {
  // The base goes first, so that the write below sees the new state.
  CNKTExpandingScrollingDialog::OnExpandSection(index, expand);
  if (m_bCreated) WriteSectionStateToRegistry();
}

void COV4RenderPreviewManagerSectionHolder::OnQuitWillStart() { WriteSectionStateToRegistry(); }

CString COV4RenderPreviewManagerSectionHolder::StateKey(int index) {
  // The title is part of the key, so a section whose title text changes no longer finds its stored
  // state.
  return CString(OV4_RENDER_PREVIEW_SECTIONS_KEY) + GetSectionTitle(index);
}

void COV4RenderPreviewManagerSectionHolder::ReadSectionStateToRegistry() {
  CNKTRegistry registry;
  // A section without a stored value takes the state read for the one before it, so the order of
  // reading decides what a partly stored set opens as.
  DWORD state = 0;
  // With 1 stored for display, 0 for motion and nothing else, display and progress open while
  // motion, view and analysis stay closed. With nothing stored all stay closed.
  for (int row : {kDisplay, kProgress, kMotion, kView, kAnalysis}) {
    COV4RaytraceManagerSection* section = SectionOfRow(row);
    if (!section) continue;
    const int index = section->SectionIndex();
    DWORD stored = 0;
    if (registry.ReadDWORD(HKEY_CURRENT_USER, StateKey(index), u"ExpandWindow", stored)) state = stored;
    const BOOL animated = IsAnimated();
    // Restored states appear at once; the previous animation setting comes back below.
    SetAnimation(FALSE, 40);
    ExpandSection(index, state ? TRUE : FALSE);
    SetAnimation(animated, 40);
  }
}

void COV4RenderPreviewManagerSectionHolder::WriteSectionStateToRegistry() {
  CNKTRegistry registry;
  for (int row : {kView, kProgress, kMotion, kDisplay, kAnalysis}) {
    COV4RaytraceManagerSection* section = SectionOfRow(row);
    if (!section) continue;
    const int index = section->SectionIndex();
    registry.WriteDWORD(HKEY_CURRENT_USER, StateKey(index), u"ExpandWindow", IsSectionExpanded(index) ? 1 : 0);
  }
}

BEGIN_MESSAGE_MAP(COV4RenderPreviewManagerSectionHolder, CNKTExpandingScrollingDialog)
  ON_WM_TIMER()  // the base's animation timer
END_MESSAGE_MAP()
