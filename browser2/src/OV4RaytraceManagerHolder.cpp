// The render manager's section holder: which sections exist, in which order and under which
// titles, and their open states in the user's registry.
#include <browser2/OV4.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RaytraceManagerExposureSection.h>
#include <browser2/OV4RaytraceManagerPosProcessingSection.h>
#include <browser2/OV4RaytraceManagerRenderSettingsSection.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4PanoramaControl.h>
#include <nkt/registry.h>

// Builds the render manager's five sections, hands them to the expanding dialog base and keeps
// their open states in the registry. Create walks this table, makes a section for each row and
// remembers the index the base gave it; the other methods go from row to section through
// SectionOfRow. Stored states are read once at the end of Create, and from then on each expansion
// or collapse writes them back. The row order here must match the switch in Create: row 2, for
// instance, pairs the exposure title and template with CreateExposureSection.
const COV4RaytraceManagerHolder::SectionRow COV4RaytraceManagerHolder::kRows[5] = {
    {30000, 12086, kRenderSettings},
    {20014, 12088, kRenderingProgress},
    {20052, 12089, kExposure},
    {20500, 12090, kPostProcessing},
    {20800, 12080, kPanorama},
};

// Like the other factories, returns a heap object without a parent; Create passes it to the base
// or deletes it.
COV4RaytraceManagerSection* COV4RaytraceManagerHolder::CreateRenderSettingsSection() {
  return new COV4RaytraceManagerRenderSettingsSection(nullptr);
}

COV4RaytraceManagerSection* COV4RaytraceManagerHolder::CreatePostProcessSection() {
  return new COV4RaytraceManagerPosProcessingSection(nullptr);
}

COV4RaytraceManagerSection* COV4RaytraceManagerHolder::CreateRenderingProgressSection() {
  return new COV4RaytraceManagerRenderingProgressSection(nullptr);
}

COV4RaytraceManagerSection* COV4RaytraceManagerHolder::CreateExposureSection() {
  return new COV4RaytraceManagerExposureSection(nullptr);
}

COV4RaytraceManagerSection* COV4RaytraceManagerHolder::CreatePanoramaSection() { return new COV4PanoramaControl(nullptr); }

BOOL COV4RaytraceManagerHolder::Create(const WCHAR* windowName, const RECT& rect, CWnd* parent) {
  BOOL created;
  {
    // The sections' templates come from the localized resource library.
    COV4ResourceOverride localized(true);
    // Sections are added before the base window is created, and both steps stay inside the
    // resource override's scope.
    for (int row = 0; row < 5; ++row) {
      COV4RaytraceManagerSection* section = nullptr;
      switch (row) {
        case 0: section = CreateRenderSettingsSection(); break;
        case 1: section = CreateRenderingProgressSection(); break;
        case 2: section = CreateExposureSection(); break;
        case 3: section = CreatePostProcessSection(); break;
        default: section = CreatePanoramaSection(); break;
      }
      if (!section) continue;
      CString title;
      if (g_pOV4) title = g_pOV4->GetOV4String(kRows[row].titleId, false).Wide();
      const int index = AddSection(title, section, kRows[row].templateId, AfxGetResourceHandle(), TRUE);
      if (index < 0) {
        // Refused by the base, so owned by nobody else: it takes no part in anything.
        delete section;
        continue;
      }
      // A row number and a section index are different things: once a row is refused, they need
      // not agree. Both the section and m_nIndex keep the index for later lookups.
      section->SetSectionIndex(index);
      m_pSections[row] = section;
      m_nIndex[row] = index;
    }
    created = CNKTExpandingScrollingDialog::Create(windowName, rect, parent);
  }
  // Must run before m_bInitialized is set. Otherwise an OnExpandSection call during the restore
  // would write all the states while the rows not yet read still had their initial ones.
  ReadSectionStateToRegistry();
  m_bInitialized = TRUE;
  return created;
}

// Compares the stored pointer with the base's record before anyone uses it, so a section the base
// no longer holds at that index comes back as null without being touched.
COV4RaytraceManagerSection* COV4RaytraceManagerHolder::SectionOfRow(int row) {
  if (row < 0 || row >= 5 || !m_pSections[row]) return nullptr;
  const USECTION_RECORD* rec = GetRecord(m_nIndex[row]);
  return rec && rec->section == m_pSections[row] ? m_pSections[row] : nullptr;
}

// Gives 0 for an unknown kind and also for a row whose section is absent.
int COV4RaytraceManagerHolder::SectionIndexOf(int kind) {
  for (int row = 0; row < 5; ++row)
    if (kRows[row].kind == kind) {
      COV4RaytraceManagerSection* section = SectionOfRow(row);
      return section ? section->SectionIndex() : 0;
    }
  return 0;
}

void COV4RaytraceManagerHolder::OnExpandSection(int index, BOOL expand) {
  CNKTExpandingScrollingDialog::OnExpandSection(index, expand);
  // Writes the states of all sections, not just the one that changed, so the stored set is
  // complete after the first toggle.
  if (m_bInitialized) WriteSectionStateToRegistry();
}

// The key ends in the section's displayed title, so changing a title, or showing it in another
// language, starts a new key and leaves the old state unread.
CString COV4RaytraceManagerHolder::StateKey(int index) {
  return CString(OV4_RAYTRACE_MANAGER_SECTIONS_KEY) + GetSectionTitle(index);
}

void COV4RaytraceManagerHolder::ReadSectionStateToRegistry() {
  CNKTRegistry registry;
  // A section without a stored value takes the state of the one read before it, so the order of
  // reading (bottom up) decides what a partly stored set opens as.
  DWORD state = 0;
  // For example, if only row 3 has a stored value and it is 1, row 4 starts closed from the
  // initial 0, row 3 opens, and rows 2, 1 and 0 open after it.
  for (int row = 4; row >= 0; --row) {
    COV4RaytraceManagerSection* section = SectionOfRow(row);
    if (!section) continue;
    const int index = section->SectionIndex();
    DWORD stored = 0;
    if (registry.ReadDWORD(HKEY_CURRENT_USER, StateKey(index), u"ExpandWindow", stored)) state = stored != 0 ? 1 : 0;
    // Animation is switched off so that the restored sections take their state at once, then set
    // back to what it was.
    const BOOL animated = IsAnimated();
    SetAnimation(FALSE, 40);
    ExpandSection(index, state ? TRUE : FALSE);
    SetAnimation(animated, 40);
  }
}

void COV4RaytraceManagerHolder::WriteSectionStateToRegistry() {
  CNKTRegistry registry;
  for (int row = 0; row < 5; ++row) {
    COV4RaytraceManagerSection* section = SectionOfRow(row);
    // An absent section is skipped, which leaves its stored state as it was.
    if (!section) continue;
    const int index = section->SectionIndex();
    registry.WriteDWORD(HKEY_CURRENT_USER, StateKey(index), u"ExpandWindow", IsSectionExpanded(index) ? 1 : 0);
  }
}

BEGIN_MESSAGE_MAP(COV4RaytraceManagerHolder, CNKTExpandingScrollingDialog)
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()  // the base's animation timer
END_MESSAGE_MAP()
