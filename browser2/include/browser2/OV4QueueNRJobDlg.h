#pragma once
// The network job dialog: the job's name and owner, its priority and whether it is queued in the
// 2000 format (a switch the dialog keeps off). After OK the caller reads the four values.
#include <browser2/OV4Dialog.h>

#define OV4_QUEUE_NR_JOB_TEMPLATE 12070

class COV4QueueNRJobDlg : public COV4Dialog {
 public:
  // Control ids of the template.
  enum { kPriority = 4322, kJobName = 8235, kJobOwner = 2212, kQueueAs2000 = 4334 };

  // Starts with the current drawing's title as the job's name, the user as its owner and the
  // second priority.
  explicit COV4QueueNRJobDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void ShowHelp() override;

  const CString& GetJobName() const { return m_jobName; }
  const CString& GetJobOwner() const { return m_jobOwner; }
  int GetPriorityIndex() const { return m_priorityIndex; }  // 0 to 3
  int GetQueueAs2000() const { return m_queueAs2000; }

 private:
  CString m_jobName;
  CString m_jobOwner;
  int m_priorityIndex = 1;
  int m_queueAs2000 = 0;
};
