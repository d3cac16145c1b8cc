#pragma once
// The dialogs and services the render-settings, batch and network-job commands reach: the render
// settings sheet, the batch manager and the drawing's batch storage, the network job dialog and the
// queue submitter. Each is one entry point here, so that its dialog or service takes its place when
// it is built and a test can answer for it. All are the real ones: the render settings sheets, the
// batch manager with the drawing's batch jobs and their runner, and the network job's queue client,
// job dialog and submitter.
#include <afxwin.h>

class AcApDocument;
class COV4View;

// A network-rendering job as the command collects it.
struct OV4NetworkJob {
  CString name;
  CString owner;
  int priorityIndex = 1;  // 0..3
  int queueAs2000 = 1;
  int priority = 50;      // 10, 50, 70 or 90, from the index
  int includeRadiosity = 0;
};

struct OV4RenderCommandServices {
  // The render settings sheet over the view (caption, parent, first page, model-load options):
  // IDOK when accepted.
  int (*renderSettingsSheet)(COV4View* view, const WCHAR* caption, CWnd* parent, int firstPage, BOOL modelLoadOptions);
  // The batch manager dialog: 174 when closed with its Run button, the job selected last in job.
  int (*batchManagerDialog)(CString& job);
  // The number of batch jobs the drawing stores.
  int (*batchJobCount)(AcApDocument* drawing);
  // Runs the drawing's named batch job (a missing or unreadable one is reported by it).
  void (*runBatchJob)(const WCHAR* job);
  // The queue manager answers on this machine.
  bool (*queueServerActive)();
  // The network job dialog, preset with the job: IDOK with the job's four values taken.
  int (*networkJobDialog)(OV4NetworkJob& job);
  // Hands the drawing with the job to the queue: TRUE on success.
  BOOL (*submitNetworkJob)(const OV4NetworkJob& job);
  // The render settings sheet over a camera's own settings (caption, parent, the camera's save
  // name and save type counted from 1): its focal distance, destination, model-load options and
  // target residual hidden, its save section working by save type. IDOK when accepted; what the
  // user set stays in the view and its document.
  int (*cameraSettingsSheet)(COV4View* view, const WCHAR* caption, CWnd* parent, const WCHAR* saveName, int saveType);
};
// The camera's render settings sheet through the services in place.
int OV4CameraSettingsSheet(COV4View* view, const WCHAR* caption, CWnd* parent, const WCHAR* saveName, int saveType);
// Puts the services in place (a null member keeps the standing answer); null restores them all.
void OV4SetRenderCommandServices(const OV4RenderCommandServices* services);
