// The list dialog: one of the drawing's seasons, environments, cameras, batch jobs, layer states or
// panoramas.
#include <browser2/OV4GenericListDlg.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4CameraManager.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <dblayerstate.h>
#include <ov4acobjects/panorama.h>

namespace {

// Offers one kind of named item in a combo box and returns the name the user picks. The kind, 0 to
// 5, selects the gathering function in Entries, the help topic, and the caption and label texts.
// OnInitDialog fills the box in gathered order and preselects a match for m_strInitial, OnOK
// copies the chosen text while the controls still exist, and OV4GenericListDialog passes it to its
// caller.
constexpr const WCHAR* kHelpTopics[] = {u"Managers/idh_manager_plants",  u"Managers/idh_manager_environment",
                                        u"Managers/idh_manager_cameras", u"Utilities/idh_batch_rendering",
                                        u"Managers/idh_manager_materials",
                                        u"Managers/Render_Manager/idh_render_manager_panoramas"};
constexpr unsigned kKinds = 6;

void environments(std::vector<CString>& out) {
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, true);
  if (!dict) return;
  // The entries are copied out so that the dictionary can be closed before each one is looked up.
  const auto entries = dict->entries();
  dict->close();
  for (const auto& entry : entries) {
    CString name;
    int code = 0;
    if (GetEnvironmentStorageName(entry.second, name, code)) out.push_back(name);
  }
}

void cameras(std::vector<CString>& out) {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (!doc || !g_pOV4) return;
  if (COV4ContentUsage* usage = OV4ContentUsageFor(doc)) usage->UpdateFromDocument();
  COV4DockerManager* dockers = g_pOV4->GetDockerManager();
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(6) : nullptr;
  COV4ObjectManager* manager = list ? list->GetRecordForDocument(doc) : nullptr;
  if (!manager) return;
  // The manager remembers its place between GetNextObject calls, so the enumeration has to be
  // restarted here.
  manager->ResetObjectCounter();
  for (;;) {
    WCHAR name[OV4_TREE_TEXT_CHARS] = {}, zone[OV4_TREE_TEXT_CHARS] = {};
    int image = 0;
    COV4ObjectTreeData* data = nullptr;
    if (!manager->GetNextObject(name, zone, &image, &data)) break;
    // Only what the enumeration lists comes with its data.
    if (!data) continue;
    // The data object belongs to this loop once returned; only the name is needed, so it is freed
    // at once.
    delete data;
    out.push_back(name);
  }
}

void layer_states(std::vector<CString>& out) {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (!doc || !doc->database()) return;
  // Passing false creates nothing: a drawing without layer states gives a null id and an empty
  // list.
  const AcDbObjectId id = AcDbLayerStateManager(doc->database()).getLayerStatesDictionaryId(false);
  AcDbDictionary* dict = nullptr;
  if (id.isNull() || acdbOpenObject(dict, id, AcDb::kForRead) != Acad::eOk) return;
  for (const auto& entry : dict->entries()) out.push_back(entry.first.c_str());
  dict->close();
}

void panoramas(std::vector<CString>& out) {
  COV4Doc* doc = OV4CurrentScene();
  if (!doc) return;
  // The list has to be given back, so its head is kept and the names are copied before it is
  // freed.
  COv4AcPanorama* list = doc->Panoramas();
  for (COv4AcPanorama* p = list; p; p = p->Next()) out.push_back(p->Name() ? p->Name() : u"");
  if (list) doc->FreePanoramaList(list);
}

}  // namespace

COV4GenericListDlg::COV4GenericListDlg(unsigned listKind, CWnd* parent)
    : COV4Dialog(OV4_GENERIC_LIST_TEMPLATE, parent), m_nKind(listKind) {}

COV4GenericListDlg::~COV4GenericListDlg() = default;

std::vector<CString> COV4GenericListDlg::Entries(unsigned listKind) {
  std::vector<CString> out;
  switch (listKind) {
    case 0:
      // These entries need no drawing; they are the strings 1547 to 1553.
      for (int i = 0; i < 7; ++i) out.push_back(OV4Text(1547 + i));
      break;
    case 1: environments(out); break;
    case 2: cameras(out); break;
    case 3: {
      CString name;
      // No count is asked for: the first index without a job ends the loop.
      for (int i = 0; COV4BatchStorage::GetBatchJobNameForIndex(name, i); ++i) out.push_back(name);
      break;
    }
    case 4: layer_states(out); break;
    case 5: panoramas(out); break;
    default: break;
  }
  return out;
}

void COV4GenericListDlg::ShowHelp() {
  if (m_nKind < kKinds) ShowHelpTopic(CString(kHelpTopics[m_nKind]));
}

BOOL COV4GenericListDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  ::SetWindowTextW(m_hWnd, OV4Text(32000 + int(m_nKind)));
  ::SetDlgItemTextW(m_hWnd, kLabel, OV4Text(32050 + int(m_nKind)));
  const std::vector<CString> entries = Entries(m_nKind);
  // m_nIndex counts in entries but is used as a position in the box, so the box must keep the
  // order of insertion.
  for (const CString& entry : entries) ::SendDlgItemMessageW(m_hWnd, kList, CB_ADDSTRING, 0, LPARAM(LPCWSTR(entry)));
  if (!m_strInitial.IsEmpty()) {
    // From the second entry on, the first last.
    m_nIndex = -1;
    const size_t n = entries.size();
    for (size_t k = 1; k <= n && m_nIndex < 0; ++k) {
      // Three entries are visited as 1, 2, 0. The test is a prefix match without regard to case,
      // so of Oak and Oakley the initial text Oak selects Oakley. An empty list never reaches the
      // modulo.
      const CString& entry = entries[k % n];
      if (entry.GetLength() >= m_strInitial.GetLength() && !entry.Left(m_strInitial.GetLength()).CompareNoCase(m_strInitial))
        m_nIndex = int(k % n);
    }
  }
  ::SendDlgItemMessageW(m_hWnd, kList, CB_SETCURSEL, WPARAM(m_nIndex), 0);
  return TRUE;
}

void COV4GenericListDlg::OnOK() {
  m_nIndex = int(::SendDlgItemMessageW(m_hWnd, kList, CB_GETCURSEL, 0, 0));
  m_strValue.Empty();
  if (m_nIndex >= 0) {
    WCHAR text[512] = {};
    // The buffer holds 511 characters and the terminator; a longer entry is not fetched and leaves
    // the value empty.
    if (::SendDlgItemMessageW(m_hWnd, kList, CB_GETLBTEXTLEN, WPARAM(m_nIndex), 0) < 512)
      ::SendDlgItemMessageW(m_hWnd, kList, CB_GETLBTEXT, WPARAM(m_nIndex), LPARAM(text));
    m_strValue = text;
  }
  COV4Dialog::OnOK();
}

int OV4GenericListDialog(int listKind, CWnd* parent, CString& chosen) {
  // A negative kind becomes a huge unsigned one, which gets no entries and no help topic.
  COV4GenericListDlg dialog(unsigned(listKind), parent);
  if (dialog.DoModal() != IDOK) return IDCANCEL;
  chosen = dialog.GetStringValue();
  // OK without a chosen name counts as a cancel.
  return chosen.IsEmpty() ? IDCANCEL : IDOK;
}
