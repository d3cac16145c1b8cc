// The statistics panel and its figures.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4StatisticsManager.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <nkt/diagnostics.h>
#include <win32/crt.h>

#include <cstdio>

namespace {

// Shows figures about the current drawing in a two-column tree, grouped by zone.
// RegisterAllStatistics fills this list, which has to happen before the panel's OnInitDialog,
// because AddStatisticsToTree builds the rows from it once. Each row keeps its statistic's id,
// from which a refresh makes a new COV4Statistic and asks for its value. GetFormattedValue gathers
// the numbers from the document and the view, and OV4FormatStatistic turns them into text.
std::list<COV4Statistic> g_statistics;

CString OV4Text(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

AcApDocument* CurrentDocument() { return acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr; }

CString Number(long long value) {
  char text[32];
  snprintf(text, sizeof text, "%lld", value);
  return CString(text);
}

// The division drops the remainder: 2047 bytes read as 1Kb and anything under 1024 as 0Kb.
CString Kilobytes(long long bytes) {
  char text[32];
  snprintf(text, sizeof text, "%lldKb", bytes / 1024);
  return CString(text);
}

const WCHAR kNotAvailable[] = u"N/A";

// A span between two stamps: running (start later than end) up to now, finished, or never run.
CString Span(int64_t start, int64_t end, int64_t now) {
  // Equal stamps also cover a run that began and ended within the same second. Otherwise start 100
  // and end 145 give 45, while start 100 with an older end of 40 is still running and gives 30 at
  // time 130.
  if (start == end) return CString(kNotAvailable);
  return OV4FormatTimeSpan(start > end ? now - start : end - start);
}

}  // namespace

// ---- Figures ----------------------------------------------------------------------------------

COV4Statistic::COV4Statistic(int id) : m_nId(id) {
  SetNameForId();
  SetZoneForId();
}

// Names lie in one block of the string table in id order: id 1 takes text 41100 and id 30 takes
// 41129. The order of ids and texts must stay in step.
void COV4Statistic::SetNameForId() { m_name = OV4Text(41099 + m_nId); }

// Ids 18 to 26 fall through to zone 3, as does any id outside the listed ranges. The result also
// selects the heading in GetZoneName, from text 41050 for zone 1 to 41054 for zone 5.
int COV4Statistic::ZoneForId(int id) {
  if (id >= 1 && id <= 9) return 1;
  if (id >= 10 && id <= 17) return 2;
  if (id >= 27 && id <= 30) return 4;
  if (id >= 31 && id <= 33) return 5;
  return 3;
}

CString COV4Statistic::GetZoneName(int zone) { return OV4Text(41049 + zone); }

// Works from its arguments alone, so the same sources and the same now give the same text. Null
// sources stand for no open drawing or view and give N/A for every id.
CString OV4FormatStatistic(int id, const OV4StatisticSources* s, int64_t now) {
  if (!s) return CString(kNotAvailable);
  const _OV3_DOC_STATS& d = s->doc;
  const _OV3_RAD_STATS& r = s->rad;
  const int* t = s->rt.rays;
  switch (id) {
    case 1: return Number(d.counter1);
    case 2: return Number(d.counter8);
    case 3: return Number(d.counter9);
    case 4: return Number(d.render_lights);
    case 5: return Number(r.faces);
    case 6: return Number(r.counter12);
    case 7: return Number(r.counter13);
    case 8: return Number(r.counter14);
    // Widened before adding, so the sum is formed in 64 bits.
    case 9: return Number((long long)r.counter13 + r.counter14);
    case 10: return Kilobytes(d.memory_bytes);
    case 11: return Kilobytes(d.voxel_bytes);
    case 12: return Kilobytes(s->rt.frustum_bytes);
    case 14: return Kilobytes(d.bitmap_bytes);
    // A fixed figure that does not depend on the sources.
    case 16: return Number(12672) + u"Kb";
    case 18: return Span(s->times[0], s->times[1], now);
    case 19: return Number(t[0]);
    case 20: return Number(t[1]);
    case 21: return Number(t[2]);
    case 22: return Number(t[3]);
    case 23: return Number(t[6]);
    // An average per unit of t[0], cut to a whole number: 500 over 200 shows 2. Until t[0] is
    // counted there is nothing to divide by, so N/A is shown.
    case 24: return t[0] ? Number((long long)t[1] / t[0]) : CString(kNotAvailable);
    case 25: return t[0] ? Number(((long long)t[1] + t[2] + t[3] + t[6]) / t[0]) : CString(kNotAvailable);
    case 26: return Number(t[4]);
    case 27: return Span(s->times[2], s->times[3], now);
    case 28: return Number(r.evaluations);
    case 29: return Number(r.samples);
    case 30: return Number(r.shadow_rays);
    default: return CString(kNotAvailable);  // 13, 15, 17 and the unregistered ids
  }
}

// Each lookup depends on the ones before it: the document needs toolkit and drawing, and the view
// needs the document as well. One missing link leaves doc or view null and the result is N/A.
CString COV4Statistic::GetFormattedValue() const {
  AcApDocument* drawing = CurrentDocument();
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  COV4Doc* doc = toolkit && drawing ? toolkit->SpecificAcadDoc(drawing) : nullptr;
  COV4View* view = documents && drawing && doc ? documents->GetViewForDocument(drawing, nullptr) : nullptr;
  if (!doc || !view) return OV4FormatStatistic(m_nId, nullptr, 0);
  OV4StatisticSources sources;
  doc->DocumentStats(&sources.doc);
  doc->RadiosityStats(&sources.rad);
  view->RaytraceStats(&sources.rt);
  // Render times are numbered from 1 but stored from 0. Kinds 1 and 2 become the start and end of
  // statistic 18, kinds 3 and 4 those of statistic 27.
  for (int kind = 1; kind <= 4; ++kind) sources.times[kind - 1] = view->GetRenderTime(kind);
  return OV4FormatStatistic(m_nId, &sources, _time64(nullptr));
}

// ---- The registered list ----------------------------------------------------------------------

BOOL COV4StatisticsManager::RegisterAllStatistics() {
  for (int id = 1; id <= 30; ++id) RegisterStatistic(COV4Statistic(id));
  return TRUE;
}

void COV4StatisticsManager::RegisterStatistic(const COV4Statistic& statistic) { g_statistics.push_back(statistic); }

const std::list<COV4Statistic>& COV4StatisticsManager::RegisteredStatistics() { return g_statistics; }

// ---- The panel --------------------------------------------------------------------------------

COV4StatisticsManager::COV4StatisticsManager(CWnd* parent)
    : COV4Docker(OV4_STATISTICS_MANAGER_TEMPLATE, parent, nullptr) {}

// As long as this destructor runs the object still has its own message handlers, so the window is
// taken down here rather than in a base class.
COV4StatisticsManager::~COV4StatisticsManager() {
  UnregisterEventSink();
  if (m_hWnd) DestroyWindow();
}

COV4Docker* COV4StatisticsManager::Make(AcApDocument*) { return new COV4StatisticsManager; }

void COV4StatisticsManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(10, &Make); }

BOOL COV4StatisticsManager::Create(UINT templateId, CWnd* parent) {
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

BOOL COV4StatisticsManager::PreTranslateMessage(MSG* msg) {
  // Enter and Escape are swallowed, because their default handling in a dialog would close the
  // panel.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  return CAcUiDialog::PreTranslateMessage(msg);
}

void COV4StatisticsManager::ShowHelp() { ShowHelpTopic(CString(u"Managers/idh_manager_statistics")); }

// Only -1 makes Windows give up creating the window, so every other result is turned into 0.
int COV4StatisticsManager::OnCreate(LPCREATESTRUCTW) { return Default() == -1 ? -1 : 0; }

BOOL COV4StatisticsManager::OnInitDialog() {
  COV4Docker::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  RegisterEventSink(nullptr);
  {
    // The tree's pictures and cursors are the plug-in's own resources.
    COV4ResourceOverride plugIn(false);
    // The small rectangle is a placeholder; OnSize stretches the tree over the panel.
    m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(5, 5, 10, 10), this, kTree);
  }
  m_tree.SetStyle(0x2777E9);
  m_tree.InsertColumn(OV4Text(41001), 0x104145, 175);
  m_tree.InsertColumn(OV4Text(41002), 0x104245, 100);
  m_tree.SetColumnModify(0, 0);
  m_tree.SetColumnModify(1, 0);
  if (CreateImageList()) m_tree.SetImageList(&m_imageList);
  AddStatisticsToTree();
  return TRUE;
}

BOOL COV4StatisticsManager::CreateImageList() {
  if (!m_imageList.Create(16, 16, ILC_MASK | ILC_COLOR24, 0, 1)) return FALSE;
  // The pictures are copied into the list: the library is let go again at once.
  if (HMODULE library = OV4LoadIconLibrary()) {
    // The order fixes the picture numbers that AddStatisticsToTree uses: 245 becomes 0 for the
    // root, 242 becomes 1 for the figures and 244 becomes 2 for the zones.
    for (int id : {245, 242, 244})
      if (auto icon = HICON(LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR))) {
        ImageList_AddIcon(m_imageList.GetSafeHandle(), icon);
        DestroyIcon(icon);
      }
    FreeLibrary(library);
  }
  return TRUE;
}

// Looks only at the root's direct children and ignores case. Null means the zone has no row yet,
// or that the tree has no root.
CTreeListItem* COV4StatisticsManager::FindZone(const WCHAR* name) {
  CTreeListItem* root = m_tree.GetRootItem();
  for (CTreeListItem* zone = root ? m_tree.GetChildItem(root) : nullptr; zone; zone = m_tree.GetNextSiblingItem(zone))
    if (u16icmp(m_tree.GetItemText(zone, 0), name) == 0) return zone;
  return nullptr;
}

void COV4StatisticsManager::AddStatisticsToTree() {
  CTreeListItem* root = m_tree.InsertItem(OV4Text(41000));
  if (!root) return;
  m_tree.SetItemImage(root, 0, 0, 0, 0);
  // A zone's row is made when its first statistic turns up, so the zones appear in the order of
  // the registered list.
  for (const COV4Statistic& statistic : g_statistics) {
    const CString zoneName = COV4Statistic::GetZoneName(statistic.GetZone());
    CTreeListItem* zone = FindZone(zoneName);
    if (!zone) {
      zone = m_tree.InsertItem(zoneName, root);
      // Zero marks a row without a figure. Registered ids start at 1, so UpdateStatsCallback can
      // tell the two apart by this value.
      m_tree.SetItemData(zone, 0);
      m_tree.SetItemImage(zone, 2, 2, 2, 2);
    }
    CTreeListItem* item = m_tree.InsertItem(statistic.GetName(), zone);
    m_tree.SetItemText(item, statistic.GetFormattedValue(), 1);
    m_tree.SetItemData(item, DWORD_PTR(statistic.GetID()));
    m_tree.SetItemImage(item, 1, 1, 1, 1);
    m_tree.Expand(zone, TVE_EXPAND);
  }
  m_tree.Expand(root, TVE_EXPAND);
}

void COV4StatisticsManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  // The tree fills the panel below a strip of 3 pixels. The handle is tested because sizes can
  // arrive before OnInitDialog has created the tree.
  if (m_tree.m_hWnd) m_tree.MoveWindow(0, 3, cx, cy - 3);
}

void COV4StatisticsManager::OnLazyTimer() {
  // Refreshes on roughly one tick in five, since every refresh collects the document and view
  // statistics anew for each row.
  if (NKTRandomOneIn(5)) UpdateStatistics();
}

BOOL COV4StatisticsManager::UpdateStatsCallback(CTreeListItem* item, void* data) {
  // The callback is static, so UpdateStatistics passes the panel itself through data.
  auto* self = static_cast<COV4StatisticsManager*>(data);
  if (const DWORD_PTR id = self->m_tree.GetItemData(item))
    self->m_tree.SetItemText(item, COV4Statistic(int(id)).GetFormattedValue(), 1);
  return TRUE;
}

void COV4StatisticsManager::UpdateStatistics() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* drawing = CurrentDocument();
  // Without a valid drawing the refresh is skipped altogether, so the rows keep their last values
  // instead of changing to N/A.
  if (!documents || !drawing || !documents->IsDocumentValid(drawing) || !m_tree.m_hWnd) return;
  m_tree.ScanTree(&UpdateStatsCallback, this);
}

BEGIN_MESSAGE_MAP(COV4StatisticsManager, COV4Docker)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()
