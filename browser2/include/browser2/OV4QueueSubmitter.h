#pragma once
// Hands the current drawing to the network-rendering queue: its description and its scene archive
// (the drawing's transmittal package, with the radiosity solution when asked) under one new job id
// in the folder the queue manager announces.
#include <afxwin.h>
#include <browser2/NRQueueClient.h>
#include <nkt/wide_string.h>

// The worker plug-in that renders the product's jobs.
#define OV4_NR_PLUGIN_ID "7BFF6552-D40F-4690-BA16-E385857573CA"

class COV4_NR_QueueSubmitter {
 public:
  virtual ~COV4_NR_QueueSubmitter() = default;

  void SetJobName(const WCHAR* name) { m_jobName = name; }
  void SetJobOwner(const WCHAR* owner) { m_jobOwner = owner; }
  void SetPriority(int priority) { m_priority = priority; }  // 10, 50, 70 or 90
  void SetQueueAs2000(int on) { m_queueAs2000 = on; }
  void SetIncludeRadiosity(int on) { m_includeRadiosity = on; }

  BOOL IsServerActive();
  // The whole submission of the current drawing, told on the command line. A submission that
  // fails after its description was queued takes the description (and whatever it made of the
  // archive) back out of the queue.
  BOOL SubmitThisDocument();
  BOOL QueueInfoFile(CNRJobInfo* job);
  BOOL QueueSceneDescriptionFile(CNRJobInfo* job);
  // Adds the drawing's radiosity solution (computed first when there is none) as "<archive
  // title>.rad", saved through the temporary folder, to the package (the archive itself when none
  // is named).
  BOOL AddRadiosityFile(const WCHAR* archivePath, const WCHAR* packagePath = nullptr);

 private:
  CNKTString m_jobName;
  CNKTString m_jobOwner;
  int m_queueAs2000 = 1;
  int m_includeRadiosity = 0;
  int m_priority = 0;
};
