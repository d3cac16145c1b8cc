#pragma once
// The batch manager: the drawing's batch jobs, the selected job's tasks, and the buttons that add,
// delete, rename, reorder and edit them; Run closes it with 174 for the command to run the job.
// The same class runs a job's tasks in the current drawing.
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Dialog.h>

#include <vector>

#define OV4_BATCH_MANAGER_TEMPLATE 12060
#define OV4_BATCH_RUN 174

class COV4BatchManagerDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kJobs = 8193,
    kTasks = 8195,
    kAddJob = 2130,
    kDeleteJob = 2131,
    kAddTask = 2141,
    kDeleteTask = 8196,
    kEditTask = 8197,
    kRun = 8198,
    kMoveUp = 8168,
    kMoveDown = 8169,
  };

  explicit COV4BatchManagerDlg(CWnd* parent = nullptr);
  ~COV4BatchManagerDlg() override;

  CString& GetLastSelectedJob() { return m_strLastJob; }

  BOOL RunBatchJob(const WCHAR* jobName);
  BOOL DispatchTask(const OV3_TASK& task);
  BOOL GenerateRadiositySolution(const OV3_TASK& task);
  BOOL Render(const OV3_TASK& task);
  static CString GetTaskDescription(const OV3_TASK& task);
  static BOOL IsTaskEditable(const OV3_TASK& task);
  BOOL GetCurrentJob(COV4BatchStorage& job);
  // The parameters of one task by its kind; TRUE when the task is complete and belongs in the job.
  BOOL SetupTask(OV3_TASK& task, int kind, BOOL isNew);
  BOOL CanRunNestedBatchJob(const WCHAR* currentJob, const WCHAR* nestedJob);

  BOOL OnInitDialog() override;
  void ShowHelp() override;

 protected:
  void AddJobsToList();
  void DisplaySelectedJob();
  void EnableButtons();
  int SelectedJob() const;
  int SelectedTask() const;
  void SelectTask(int index);
  // Swaps the selected task with its neighbour (-1 above, +1 below).
  void MoveTask(int step);

  void OnAddJob();
  void OnDeleteJob();
  void OnAddTask();
  void OnDeleteTask();
  void OnEditTask();
  void OnRun();
  void OnMoveUp() { MoveTask(-1); }
  void OnMoveDown() { MoveTask(1); }
  void OnJobChanged(NMHDR* header, LRESULT* result);
  void OnTaskChanged(NMHDR* header, LRESULT* result);
  void OnTaskDoubleClick(NMHDR* header, LRESULT* result);
  void OnEndJobLabelEdit(NMHDR* header, LRESULT* result);
  void OnSize(UINT type, int cx, int cy);

 private:
  void Report(const WCHAR* text);

  CListCtrl m_jobs, m_tasks;
  COV4BitmapButton m_buttons[8];
  CString m_strLastJob;
  // The jobs the runner is inside, outermost first.
  std::vector<CString> m_running;
  // The client size and control rectangles the resizing starts from.
  SIZE m_initialSize{0, 0};
  std::vector<std::pair<int, RECT>> m_initialRects;
};

// The command's services over the drawing's batch jobs: the manager dialog (174 with the job to
// run), the number of jobs, and the runner.
int OV4BatchManagerDialog(CString& job);
int OV4BatchJobCount(AcApDocument* drawing);
void OV4RunBatchJob(const WCHAR* job);
