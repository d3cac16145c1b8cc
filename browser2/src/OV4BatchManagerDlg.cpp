// The batch manager dialog over the drawing's jobs, and the runner that works through a job's tasks
// in the current drawing.
#include <browser2/OV4BatchManagerDlg.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4View.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>
#include <dblayerstate.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <ov3objects/scene.h>
#include <win32/shell.h>

#include <algorithm>
#include <iterator>

namespace {

// Shows the drawing's batch jobs with their tasks, edits them, and works through a job in the
// current drawing. A task edit reads the selected job from COV4BatchStorage, changes its task
// list, writes it and refills the list control, so a row number is also the task's index. OnRun
// only closes the dialog with OV4_BATCH_RUN. OV4RunBatchJob does the work on a dialog object whose
// window is not created: RunBatchJob hands each task to DispatchTask and calls itself for nested
// jobs, with m_running holding the names of the jobs under way.
constexpr const WCHAR* kLibrariesPathsKey = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
// Indexed by a task's fileType, which is stored with the job: 0 is jpg, 3 is tif. Changing the
// order would change the format of jobs already saved.
constexpr const WCHAR* kImageExtensions[] = {u"jpg", u"bmp", u"tga", u"tif", u"png", u"epx", u"ovi", u"jp2"};

struct IconButton {
  int id;
  UINT icon;
};
// Matched by position with m_buttons; the loop in OnInitDialog has the count of eight written out.
constexpr IconButton kButtons[8] = {{COV4BatchManagerDlg::kAddJob, 200},     {COV4BatchManagerDlg::kDeleteJob, 207},
                                    {COV4BatchManagerDlg::kAddTask, 201},    {COV4BatchManagerDlg::kDeleteTask, 208},
                                    {COV4BatchManagerDlg::kEditTask, 203},   {COV4BatchManagerDlg::kRun, 209},
                                    {COV4BatchManagerDlg::kMoveUp, 206},     {COV4BatchManagerDlg::kMoveDown, 204}};

// How each control follows the dialog's size: flag 1 move right, 2 move down, 16 stretch wide, 32
// stretch tall, by the percentage of the change.
struct Resize {
  int id, flag, percent;
};
// A control may have several rules, and their effects add up. When the dialog grows 100 pixels
// wider, 8193 stretches by 30 while 8195 moves right by 30 and stretches by 70, so the gap between
// them stays the same.
constexpr Resize kResize[] = {{8193, 16, 30}, {8193, 32, 100}, {8195, 1, 30},   {8195, 16, 70},  {8195, 32, 100},
                              {1, 1, 100},    {1, 2, 100},     {2, 1, 100},     {2, 2, 100},     {9, 1, 100},
                              {9, 2, 100},    {2130, 2, 100},  {2131, 2, 100},  {2141, 2, 100},  {2141, 1, 30},
                              {8196, 2, 100}, {8196, 1, 30},   {8197, 2, 100},  {8197, 1, 30},   {8198, 2, 100},
                              {8168, 1, 30},  {8168, 2, 100},  {8169, 1, 30},   {8169, 2, 100}};

// The add-task menu: (string id, task kind); 0 a separator.
constexpr int kAddTaskMenu[][2] = {{31053, 4}, {31063, 14}, {0, 0},      {31050, 1},  {31051, 2},  {31052, 3},
                                   {31057, 8}, {31058, 9},  {0, 0},      {31062, 13}, {0, 0},      {31054, 5},
                                   {31055, 6}, {31056, 7},  {31059, 10}, {31060, 11}, {31061, 12}};

AcApDocument* current() { return acDocManagerPtr()->curDocument(); }

void raise_settings_changed() {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr) sinks->OnRaytraceSettingsChanged(current());
}

// A render task's text names the image in the output folder: nothing that leads elsewhere.
bool is_plain_name(const CString& text) {
  // The colon keeps out drive prefixes such as "D:x". An empty name passes here, so Render tests
  // for that itself.
  const std::u16string s = LPCWSTR(text);
  return s.find_first_of(u"\\/:") == std::u16string::npos && s.find(u"..") == std::u16string::npos;
}

// A non-zero path type selects the configured folder, otherwise the drawing's own folder is used.
// Whichever branch ran, an empty result falls back to the user's documents folder: a configured
// path that can't be read, or a drawing whose name has no backslash, ends there and not in the
// other branch.
CString output_folder() {
  CNKTRegistry registry;
  DWORD type = 0;
  CString folder;
  if (registry.ReadDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"BatchRenderingOutputPathType", type) &&
      type != 0) {
    CNKTString path;
    if (registry.ReadString(HKEY_CURRENT_USER, kLibrariesPathsKey, u"BatchRenderingOutput", path))
      folder = path.Wide();
  } else if (AcApDocument* doc = current()) {
    const CString file = doc->fileName() ? doc->fileName() : u"";
    const int slash = file.ReverseFind(u'\\');
    if (slash >= 0) folder = file.Left(slash);
  }
  if (folder.IsEmpty()) {
    WCHAR documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents))) folder = documents;
  }
  // Render puts a backslash between folder and name, so a trailing one is dropped here.
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\') folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

}  // namespace

BEGIN_MESSAGE_MAP(COV4BatchManagerDlg, COV4Dialog)
  ON_BN_CLICKED(COV4BatchManagerDlg::kAddJob, OnAddJob)
  ON_BN_CLICKED(COV4BatchManagerDlg::kDeleteJob, OnDeleteJob)
  ON_BN_CLICKED(COV4BatchManagerDlg::kAddTask, OnAddTask)
  ON_BN_CLICKED(COV4BatchManagerDlg::kDeleteTask, OnDeleteTask)
  ON_BN_CLICKED(COV4BatchManagerDlg::kEditTask, OnEditTask)
  ON_BN_CLICKED(COV4BatchManagerDlg::kRun, OnRun)
  ON_BN_CLICKED(COV4BatchManagerDlg::kMoveUp, OnMoveUp)
  ON_BN_CLICKED(COV4BatchManagerDlg::kMoveDown, OnMoveDown)
  ON_NOTIFY(LVN_ITEMCHANGED, COV4BatchManagerDlg::kJobs, OnJobChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, COV4BatchManagerDlg::kTasks, OnTaskChanged)
  ON_NOTIFY(NM_DBLCLK, COV4BatchManagerDlg::kTasks, OnTaskDoubleClick)
  ON_NOTIFY(LVN_ENDLABELEDITW, COV4BatchManagerDlg::kJobs, OnEndJobLabelEdit)
  ON_WM_SIZE()
END_MESSAGE_MAP()

COV4BatchManagerDlg::COV4BatchManagerDlg(CWnd* parent) : COV4Dialog(OV4_BATCH_MANAGER_TEMPLATE, parent) {}

COV4BatchManagerDlg::~COV4BatchManagerDlg() = default;

void COV4BatchManagerDlg::ShowHelp() { ShowHelpTopic(CString(u"Utilities/idh_batch_rendering")); }

// ---- Task texts ----

CString COV4BatchManagerDlg::GetTaskDescription(const OV3_TASK& task) {
  // The string ids follow the kind: 31199 + kind, so kind 4 reads 31203. Kind 1 uses its string as
  // a format for the step count, and kind 7 adds a season name, where seasons 0 to 6 map to 1547
  // to 1553 and others add nothing. A kind outside 1 to 15 gives an empty text.
  CString text;
  const int kind = task.kind;
  if (kind == 1) {
    text.Format(OV4Text(31200), task.radiositySteps);
  } else if (kind >= 2 && kind <= 6) {
    text.Format(u"%s %s", OV4Text(31199 + kind), task.text);
  } else if (kind == 7) {
    text = CString(OV4Text(31206)) + (task.season >= 0 && task.season < 7 ? OV4Text(1547 + task.season) : u"");
  } else if (kind == 8 || kind == 9) {
    text = OV4Text(31199 + kind);
  } else if (kind >= 10 && kind <= 15) {
    text = CString(OV4Text(31199 + kind)) + task.text;
  }
  return text;
}

// Kinds 8 and 9 are left out because DispatchTask uses neither text nor numbers of theirs, so
// there is nothing to edit.
BOOL COV4BatchManagerDlg::IsTaskEditable(const OV3_TASK& task) {
  return (task.kind >= 1 && task.kind <= 7) || (task.kind >= 10 && task.kind <= 15);
}

// ---- The dialog ----

BOOL COV4BatchManagerDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  m_jobs.Attach(::GetDlgItem(m_hWnd, kJobs));
  m_tasks.Attach(::GetDlgItem(m_hWnd, kTasks));
  for (int i = 0; i < 8; ++i) {
    m_buttons[i].SubclassDlgItem(UINT(kButtons[i].id), this);
    m_buttons[i].LoadFromResourceIcon(kButtons[i].icon, 0, 0, TRUE);
  }
  const DWORD styles = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES;
  m_jobs.SetExtendedStyle(styles);
  m_tasks.SetExtendedStyle(styles);
  m_jobs.InsertColumn(0, OV4Text(31018), LVCFMT_LEFT, 180);
  m_tasks.InsertColumn(0, OV4Text(31019), LVCFMT_LEFT, 600);
  // Where the resizing starts from.
  CRect client;
  GetClientRect(&client);
  m_initialSize = {client.Width(), client.Height()};
  for (const Resize& r : kResize) {
    HWND control = ::GetDlgItem(m_hWnd, r.id);
    // A control with several rules is stored once, because OnSize applies all its rules to one
    // rectangle.
    if (!control || std::any_of(m_initialRects.begin(), m_initialRects.end(), [&](const auto& e) { return e.first == r.id; }))
      continue;
    // Taken in screen coordinates and mapped to the dialog's client area, which is what MoveWindow
    // expects for a child window.
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    m_initialRects.emplace_back(r.id, rect);
  }
  AddJobsToList();
  if (m_jobs.GetItemCount() > 0) {
    m_jobs.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    DisplaySelectedJob();
  }
  EnableButtons();
  return TRUE;
}

void COV4BatchManagerDlg::OnSize(UINT type, int cx, int cy) {
  CAdUiDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive before OnInitDialog has collected the rectangles, and then there is nothing
  // to lay out.
  if (m_initialRects.empty() || type == SIZE_MINIMIZED) return;
  const int dx = cx - m_initialSize.cx, dy = cy - m_initialSize.cy;
  for (const auto& [id, start] : m_initialRects) {
    // Each layout starts from the initial rectangle, not the current one, so the rounding of the
    // percentages doesn't build up over many resizes: a change of 55 at 30 percent gives 16,
    // whatever sizes came between.
    RECT r = start;
    for (const Resize& rule : kResize) {
      if (rule.id != id) continue;
      const int mx = dx * rule.percent / 100, my = dy * rule.percent / 100;
      if (rule.flag & 1) r.left += mx, r.right += mx;
      if (rule.flag & 2) r.top += my, r.bottom += my;
      if (rule.flag & 16) r.right += mx;
      if (rule.flag & 32) r.bottom += my;
    }
    ::MoveWindow(::GetDlgItem(m_hWnd, id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void COV4BatchManagerDlg::AddJobsToList() {
  m_jobs.DeleteAllItems();
  // Opening the dialog on a drawing without jobs creates one, so the list normally has a row to
  // select.
  if (COV4BatchStorage::NumberOfJobs() == 0) COV4BatchStorage::AddBatchJob();
  CString name;
  for (int i = 0; COV4BatchStorage::GetBatchJobNameForIndex(name, i); ++i) m_jobs.InsertItem(i, name);
}

// Answers -1 both when nothing is selected and when the list isn't attached yet, so callers need
// only test for a negative value.
int COV4BatchManagerDlg::SelectedJob() const {
  return m_jobs.m_hWnd ? int(m_jobs.SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
}

int COV4BatchManagerDlg::SelectedTask() const {
  return m_tasks.m_hWnd ? int(m_tasks.SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
}

void COV4BatchManagerDlg::SelectTask(int index) {
  if (index < 0 || index >= m_tasks.GetItemCount()) return;
  m_tasks.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_tasks.EnsureVisible(index, FALSE);
}

BOOL COV4BatchManagerDlg::GetCurrentJob(COV4BatchStorage& job) {
  const int selected = SelectedJob();
  if (selected < 0) return FALSE;
  // The row's text is the key into the storage, so a row must show exactly the stored name;
  // OnEndJobLabelEdit therefore renames the stored job before it changes the row.
  if (!job.Read(m_jobs.GetItemText(selected, 0))) {
    if (g_pOV4) g_pOV4->ErrorBox(u"Couldn't read current batch job.");
    return FALSE;
  }
  return TRUE;
}

void COV4BatchManagerDlg::DisplaySelectedJob() {
  // Taken before the rows are deleted, which would lose the selection. It is only a row number:
  // after a change of job it selects the same row in the new job, and SelectTask ignores it when
  // the new list is shorter.
  const int remembered = SelectedTask();
  m_tasks.DeleteAllItems();
  COV4BatchStorage job;
  if (GetCurrentJob(job)) {
    // Recorded on each successful display, since the list control can no longer be asked once the
    // dialog has closed. A failed read leaves the earlier name in place.
    m_strLastJob = job.Name();
    int i = 0;
    for (const OV3_TASK& task : job.Tasks()) m_tasks.InsertItem(i++, GetTaskDescription(task));
  }
  if (remembered >= 0) SelectTask(remembered);
  EnableButtons();
}

void COV4BatchManagerDlg::EnableButtons() {
  const int job = SelectedJob(), task = SelectedTask(), tasks = m_tasks.m_hWnd ? m_tasks.GetItemCount() : 0;
  bool editable = false;
  if (job >= 0 && task >= 0) {
    // Read directly and not through GetCurrentJob, which shows an error box: this runs on each
    // selection change, and an unreadable job here only leaves the edit button disabled.
    COV4BatchStorage current(m_jobs.GetItemText(job, 0));
    if (current.Read() && task < int(current.Tasks().size()))
      editable = IsTaskEditable(*std::next(current.Tasks().begin(), task)) != FALSE;
  }
  // The move buttons follow the row's place: of three tasks, row 0 can only go down, row 2 only
  // up, and row 1 both ways.
  const struct {
    int id;
    bool on;
  } states[] = {{kAddJob, true},
                {kDeleteJob, job >= 0},
                {kAddTask, job >= 0},
                {kDeleteTask, job >= 0 && task >= 0},
                {kEditTask, job >= 0 && task >= 0 && editable},
                {kRun, job >= 0},
                {kMoveUp, job >= 0 && task > 0},
                {kMoveDown, job >= 0 && task >= 0 && task < tasks - 1}};
  for (const auto& s : states) ::EnableWindow(::GetDlgItem(m_hWnd, s.id), s.on);
}

void COV4BatchManagerDlg::OnJobChanged(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // One click sends several of these notifications, for the row losing the selection, the row
  // gaining it and the focus. Only the change to selected refills the task list; the others just
  // refresh the buttons.
  if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
    DisplaySelectedJob();
  else
    EnableButtons();
  *result = 0;
}

void COV4BatchManagerDlg::OnTaskChanged(NMHDR*, LRESULT* result) {
  EnableButtons();
  *result = 0;
}

void COV4BatchManagerDlg::OnTaskDoubleClick(NMHDR*, LRESULT* result) {
  if (SelectedTask() >= 0) OnEditTask();
  *result = 0;
}

void COV4BatchManagerDlg::OnAddJob() {
  const CString name = COV4BatchStorage::AddBatchJob();
  if (name.IsEmpty()) return;
  const int index = m_jobs.InsertItem(m_jobs.GetItemCount(), name);
  if (index < 0) {
    if (g_pOV4) g_pOV4->ErrorBox(u"Coundn't add job to list.");
    return;
  }
  // A list view needs the keyboard focus before it accepts LVM_EDITLABEL, which at the end of this
  // method opens the new name for typing.
  m_jobs.SetFocus();
  m_jobs.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_jobs.EnsureVisible(index, FALSE);
  DisplaySelectedJob();
  m_jobs.SendMessage(LVM_EDITLABELW, WPARAM(index));
}

void COV4BatchManagerDlg::OnEndJobLabelEdit(NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
  *result = FALSE;
  // A null text means that the label edit was cancelled.
  if (!info->item.pszText) return;
  const CString old = m_jobs.GetItemText(info->item.iItem, 0);
  if (old.IsEmpty()) return;
  // The storage decides whether the name is accepted. If it refuses, the result stays FALSE and
  // the list view puts the old label back.
  if (COV4BatchStorage::RenameBatchJob(old, info->item.pszText)) {
    m_jobs.SetItemText(info->item.iItem, 0, info->item.pszText);
    m_strLastJob = info->item.pszText;
    *result = TRUE;
  } else if (g_pOV4) {
    g_pOV4->ErrorBox(u"Invalid Batch Job Name.");
  }
}

void COV4BatchManagerDlg::OnDeleteJob() {
  const int selected = SelectedJob();
  if (selected < 0 || !g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, 31001, 31000, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  COV4BatchStorage job;
  if (!GetCurrentJob(job)) return;
  // The stored job goes first; if that fails the row stays, so the list still matches the drawing.
  if (!COV4BatchStorage::DeleteBatchJob(job.Name())) return;
  m_jobs.DeleteItem(selected);
  m_tasks.DeleteAllItems();
  // Selects the row that moves up into the gap, or the new last row. Deleting row 2 of rows 0 to 2
  // gives min(2, 1) = 1, and deleting the only job gives -1, so nothing is selected.
  const int next = std::min(selected, m_jobs.GetItemCount() - 1);
  if (next >= 0) m_jobs.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  DisplaySelectedJob();
}

void COV4BatchManagerDlg::OnAddTask() {
  HMENU menu = ::CreatePopupMenu();
  for (const auto& entry : kAddTaskMenu) {
    if (!entry[0]) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else ::AppendMenuW(menu, MF_STRING, UINT_PTR(entry[1]), OV4Text(entry[0]));
  }
  RECT button{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, kAddTask), &button);
  // The menu's command ids are the task kinds themselves, and TPM_RETURNCMD makes the call return
  // the chosen one. Zero means that the menu was dismissed, so no task kind may be 0.
  const int kind = int(::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, button.left,
                                        button.bottom, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  if (kind <= 0) return;
  OV3_TASK task{};
  // Cancelling the setup returns before the job is read, so nothing is written.
  if (!SetupTask(task, kind, TRUE)) return;
  COV4BatchStorage job;
  if (!GetCurrentJob(job)) return;
  const int selected = SelectedTask();
  // The new task goes right after the selected one, or to the end without a selection: with row 1
  // selected it becomes index 2, and that row is selected afterwards.
  auto at = job.Tasks().end();
  int index = int(job.Tasks().size());
  if (selected >= 0 && selected < int(job.Tasks().size())) {
    at = std::next(job.Tasks().begin(), selected + 1);
    index = selected + 1;
  }
  job.Tasks().insert(at, task);
  job.Write();
  DisplaySelectedJob();
  SelectTask(index);
}

void COV4BatchManagerDlg::OnDeleteTask() {
  const int selected = SelectedTask();
  if (selected < 0 || !g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, 31002, 31000, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  COV4BatchStorage job;
  if (!GetCurrentJob(job) || selected >= int(job.Tasks().size())) return;
  job.Tasks().erase(std::next(job.Tasks().begin(), selected));
  job.Write();
  DisplaySelectedJob();
}

void COV4BatchManagerDlg::OnEditTask() {
  const int selected = SelectedTask();
  COV4BatchStorage job;
  if (selected < 0 || !GetCurrentJob(job) || selected >= int(job.Tasks().size())) return;
  // A reference into the job's own list, so that what SetupTask changes is what job.Write stores.
  OV3_TASK& task = *std::next(job.Tasks().begin(), selected);
  // Only a confirmed edit reaches the drawing.
  if (!SetupTask(task, task.kind, FALSE)) return;
  job.Write();
  DisplaySelectedJob();
}

void COV4BatchManagerDlg::MoveTask(int step) {
  const int selected = SelectedTask();
  COV4BatchStorage job;
  if (selected < 0 || !GetCurrentJob(job)) return;
  // The two tasks are exchanged, not shifted, so the tasks between them keep their places if step
  // is more than one row. A target beyond either end leaves the job as it is.
  const int target = selected + step;
  if (target < 0 || target >= int(job.Tasks().size())) return;
  auto a = std::next(job.Tasks().begin(), selected), b = std::next(job.Tasks().begin(), target);
  std::iter_swap(a, b);
  job.Write();
  // Cleared before the refill, so that DisplaySelectedJob finds no row to remember and doesn't
  // select the old one again before SelectTask picks the target.
  m_tasks.SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
  DisplaySelectedJob();
  SelectTask(target);
}

void COV4BatchManagerDlg::OnRun() { EndDialog(OV4_BATCH_RUN); }

// ---- The runner ----

void COV4BatchManagerDlg::Report(const WCHAR* text) {
  // A runner without a window writes to the command line, so a batch isn't held up by a message
  // box waiting for an answer.
  if (m_hWnd && ::IsWindow(m_hWnd) && g_pOV4) g_pOV4->ErrorBox(text);
  else acutPrintf(u"\n%s\n", text);
}

BOOL COV4BatchManagerDlg::CanRunNestedBatchJob(const WCHAR* currentJob, const WCHAR* nestedJob) {
  if (!currentJob || !*currentJob || !nestedJob || !*nestedJob) return FALSE;
  COV4BatchStorage nested;
  if (!COV4BatchStorage::JobExists(nestedJob) || !nested.Read(nestedJob)) {
    acutPrintf(u"%s%s", OV4Text(31006), nestedJob);
    return FALSE;
  }
  // Catches only a nested job that names the current one directly. If A runs B and B names A, B is
  // refused as a whole. In a longer circle, A to B to C to A, neither B nor C names its caller,
  // and RunBatchJob stops it by finding A in m_running.
  for (const OV3_TASK& task : nested.Tasks())
    if (task.kind == 13 && !CString(task.text).CompareNoCase(currentJob)) {
      CString line;
      line.Format(OV4Text(31007), nestedJob);
      acutPrintf(u"%s\n", LPCWSTR(line));
      return FALSE;
    }
  return TRUE;
}

BOOL COV4BatchManagerDlg::RunBatchJob(const WCHAR* jobName) {
  if (!g_pOV4) return FALSE;
  if (!jobName || !COV4BatchStorage::JobExists(jobName)) {
    Report(u"Invalid Batch Job Name.");
    return FALSE;
  }
  COV4BatchStorage job;
  if (!job.Read(jobName)) {
    Report(u"Running Job - Couldn't read job info.");
    return FALSE;
  }
  // Nested jobs come through this same method, so only the first call on the stack may reset the
  // termination flag and end the running state.
  const bool outermost = m_running.empty();
  m_running.push_back(job.Name());
  g_pOV4->SetBatchJobRunning(TRUE);
  if (outermost) g_pOV4->SetRenderingTerminatedFlag(FALSE);
  BOOL result = TRUE;
  for (const OV3_TASK& task : job.Tasks()) {
    if (task.kind == 13) {
      // A job already running further out would start the circle again.
      const bool inside = std::any_of(m_running.begin(), m_running.end(), [&](const CString& n) { return !n.CompareNoCase(task.text); });
      if (inside) {
        CString line;
        line.Format(OV4Text(31007), task.text);
        acutPrintf(u"%s\n", LPCWSTR(line));
        continue;
      }
      if (!CanRunNestedBatchJob(job.Name(), task.text)) continue;
    }
    // The result isn't used: a task that fails doesn't end the job, and the next one still runs.
    // Only a terminated rendering stops the loop.
    DispatchTask(task);
    if (g_pOV4->RenderingWasTerminated()) {
      result = FALSE;
      break;
    }
  }
  // Popped on the terminated path too, since the loop is left with break and not return. m_running
  // must be empty again for the next call to count as outermost.
  m_running.pop_back();
  // A nested job leaves the termination flag set, so the loop of the job around it sees it after
  // DispatchTask and stops as well. The outermost job reports the termination once and then clears
  // the flag.
  if (outermost) {
    if (!result) acutPrintf(u"\n%s\n", OV4Text(31101));
    g_pOV4->SetBatchJobRunning(FALSE);
    g_pOV4->SetRenderingTerminatedFlag(FALSE);
  }
  return result;
}

BOOL COV4BatchManagerDlg::DispatchTask(const OV3_TASK& task) {
  acutPrintf(u"\n%s%s\n", OV4Text(31100), LPCWSTR(GetTaskDescription(task)));
  AcApDocument* doc = current();
  if (!doc) return FALSE;
  COV4Doc* rdoc = OV4CurrentScene();
  switch (task.kind) {
    case 1: return GenerateRadiositySolution(task);
    // The underscore makes the command name independent of the language of AutoCAD, and the dot
    // passes over a redefined command. TRUE says only that the command was issued, as its result
    // isn't looked at.
    case 2: acedCommand(RTSTR, u"_.-ov4_loadradiosity", RTSTR, task.text, RTNONE); return TRUE;
    case 3: acedCommand(RTSTR, u"_.-ov4_saveradiosity", RTSTR, task.text, RTNONE); return TRUE;
    case 4: return Render(task);
    case 5: {
      COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
      if (!storage) return FALSE;
      const AcDbObjectId camera = storage->GetWalkaboutCameraId();
      // The storage object comes back open and has to be closed on each path. Only the camera's id
      // is needed from it, so it is closed before the view is set.
      storage->close();
      return COvCamera().SetToNamedView(camera, task.text) != 0;
    }
    case 6: LoadSchemeFile(CNKTString(task.text), task.flags); return TRUE;
    case 7:
      if (rdoc) rdoc->SetSeason(task.season);
      else acutPrintf(u"Set Season Failed - no document.\n");
      return TRUE;
    case 8:
      // Radiosity, as render method 1 means everywhere else, then the model loaded for it.
      if (rdoc && rdoc->SetRenderMethod(1) >= 1) acedCommand(RTSTR, u"_.-ov4_loadmodel", RTNONE);
      return TRUE;
    case 9:
      if (rdoc) {
        rdoc->SetRenderMethod(0);
        raise_settings_changed();
      } else {
        acutPrintf(u"Disable Radiosity Failed - no document.\n");
      }
      return TRUE;
    case 10: {
      COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
      if (!storage) return FALSE;
      BOOL done = FALSE;
      // Changing the camera needs write access. When the upgrade fails, done stays FALSE, and the
      // object is closed either way.
      if (storage->upgradeOpen() == Acad::eOk) done = storage->SetCurrentCamera(task.text);
      storage->close();
      return done;
    }
    case 11: {
      COV4EnvironmentManager* environments = g_pOV4->GetEnvironmentManager(doc);
      return environments ? BOOL(environments->SetEnvironmentAsCurrent(task.text) != 0) : FALSE;
    }
    case 12: {
      AcDbLayerStateManager states(doc->database());
      // The state is looked up first, so an unknown name gives FALSE without a restore being
      // tried.
      return states.hasLayerState(task.text) && states.restoreLayerState(task.text) == Acad::eOk;
    }
    case 13: return RunBatchJob(task.text);
    case 14: acedCommand(RTSTR, u"_.-ov4_pn", RTSTR, task.text, RTNONE); return TRUE;
    case 15: acutPrintf(u"Couldn't load Orvista View from Named/Current View\n"); return FALSE;
    default: return FALSE;
  }
}

BOOL COV4BatchManagerDlg::GenerateRadiositySolution(const OV3_TASK& task) {
  AcApDocument* doc = current();
  COV4Doc* rdoc = OV4CurrentScene();
  COV4View* view = OV4CurrentView();
  if (!doc || !rdoc || !view) return FALSE;
  // Loads the current settings into the view before the daylight mode is read, so that the mode
  // remembered is the one to give back after the calculation.
  view->GetCurrentRaytraceSettings();
  const int mode = view->DaylightMode();
  view->SetDaylightMode(task.daylightMode);
  view->SaveCurrentRaytraceSettings();
  raise_settings_changed();
  const int steps = rdoc->RadiositySteps();
  rdoc->SetRadiositySteps(task.radiositySteps);
  double residual = 0;
  // Tells the restoring part whether the residual was really replaced. Without a lock, a storage
  // object or write access, the calculation runs with the drawing's own value and there is nothing
  // to put back.
  bool residualSet = false;
  {
    // The lock lasts only for this block and is released before ov4_OV4_RADM runs; a second one is
    // taken afterwards for the restoring.
    CAcadDocLock lock(doc);
    COV4DocumentStorage* storage = lock.Failed() ? nullptr : g_pOV4->GetDocumentStorageObject(doc, TRUE);
    if (storage) {
      if (storage->upgradeOpen() == Acad::eOk) {
        residual = storage->GetTargetResidual();
        // The task holds the percentage times 100000, as OV4ReadBatchChain scales it, while the
        // storage is given the plain percentage: a stored 5 is read as 500000 and set as 5.0. The
        // division is in whole numbers, so a fraction of a percent would be dropped.
        storage->SetTargetResidual(double(task.targetResidual / 100000));
        residualSet = true;
      }
      storage->close();
    }
  }
  ov4_OV4_RADM();
  CAcadDocLock lock(doc);
  // From here the borrowed values go back: the steps, the daylight mode and, if it was replaced,
  // the residual. Store comes after the view's settings are saved, and the listeners are told
  // last, when all is in place.
  rdoc->SetRadiositySteps(steps);
  view->SetDaylightMode(mode);
  view->SaveCurrentRaytraceSettings();
  rdoc->Store();
  if (COV4DocumentStorage* storage = residualSet && !lock.Failed() ? g_pOV4->GetDocumentStorageObject(doc, TRUE) : nullptr) {
    if (storage->upgradeOpen() == Acad::eOk) storage->SetTargetResidual(residual);
    storage->close();
  }
  raise_settings_changed();
  return TRUE;
}

BOOL COV4BatchManagerDlg::Render(const OV3_TASK& task) {
  AcApDocument* doc = current();
  COV4Doc* rdoc = OV4CurrentScene();
  COV4View* view = OV4CurrentView();
  if (!doc || !rdoc || !view) return FALSE;
  const CString name = task.text;
  // Checked before any setting is touched, so this return has nothing to restore. The range test
  // also protects the index into kImageExtensions further down.
  if (name.IsEmpty() || !is_plain_name(name) || task.fileType < 0 || task.fileType >= int(std::size(kImageExtensions))) {
    acutPrintf(u"\nThe image name \"%s\" is not a file name of the output folder: the image is not rendered.\n",
               LPCWSTR(name));
    return FALSE;
  }
  // What is remembered and given back is what the drawing keeps.
  view->GetCurrentRaytraceSettings();
  COv3Environment* environment = rdoc->Environment();
  const int alpha = environment ? environment->AlphaChannelOn() : 0;
  // The view's two channel switches are kept as the bits they are: their getters answer the stored
  // bit, their setters take whether the channel is wanted.
  constexpr int kChannelBits = 0x8000 | 0x10000;
  const int channels = view->RaytraceFlags() & kChannelBits, mode = view->DaylightMode();
  view->SetDaylightMode(task.daylightMode);
  // The bits of the task's flags choose the extra channels: 1 alpha, 2 distance, 4 material id. A
  // value of 5 turns on alpha and material id and turns distance off.
  if (environment) environment->SetAlphaChannelOn((task.flags & 1) ? 1 : 0);
  view->SetDistanceBuffer((task.flags & 2) ? 1 : 0);
  view->SetMaterialIdBuffer((task.flags & 4) ? 1 : 0);
  // The settings must be saved and announced before ov4_OV4_RTM, which takes no arguments and so
  // isn't handed the task's values directly.
  view->SaveCurrentRaytraceSettings();
  raise_settings_changed();
  ov4_OV4_RTM();
  view->SetDaylightMode(mode);
  if (environment) environment->SetAlphaChannelOn(alpha);
  // Only the two channel bits are put back; other flags keep what they hold now. With 0x8000
  // remembered and 0x10004 present, the result is 0x8004.
  view->SetRaytraceFlags((view->RaytraceFlags() & ~kChannelBits) | channels);
  view->SaveCurrentRaytraceSettings();
  // The rendering stored the task's settings with the drawing: the restored ones take their place.
  rdoc->Store();
  raise_settings_changed();
  // Tested only after the restoring, so a terminated rendering also leaves the drawing with its
  // own settings. No image is saved in that case.
  if (g_pOV4->RenderingWasTerminated()) return FALSE;
  // For the folder D:\out, the name hall and fileType 0 this gives D:\out\hall.jpg.
  const CString path = output_folder() + u"\\" + name + u"." + kImageExtensions[task.fileType];
  acutPrintf(u"\n%s %s\n", OV4Text(31004), LPCWSTR(path));
  return view->SaveRaytraceAs(path, TRUE);
}

// ---- The command's services ----

int OV4BatchManagerDialog(CString& job) {
  COV4BatchManagerDlg dialog(acedGetAcadFrame());
  const int result = int(dialog.DoModal());
  // Filled in however the dialog was closed, so the result has to be checked before the job is
  // run.
  job = dialog.GetLastSelectedJob();
  return result;
}

int OV4BatchJobCount(AcApDocument*) { return COV4BatchStorage::NumberOfJobs(); }

void OV4RunBatchJob(const WCHAR* job) {
  COV4BatchManagerDlg runner(acedGetAcadFrame());
  // The outcome isn't passed on; the user learns of it from the messages on the command line.
  runner.RunBatchJob(job);
}
