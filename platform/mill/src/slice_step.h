#pragma once
// The batch step of one slice, run by the cluster on the node it chose: it hands the slice to the
// worker of that node and waits for the worker's image.
#include <string>

namespace mill {

struct SliceStep {
  std::string queuePath;  // the queue folder, as the workers are told it
  std::string sdfPath;    // the job's scene package
  std::string slicePath;  // where the worker stores the slice image
  std::string index;      // the slice's number, as text
  int start = 0, end = 0;  // its rows, the last inclusive
};

struct StepTiming {
  int offerMs = 1000;          // between offers: a worker listens in short passes
  int pollMs = 100;            // between looks at the lock and the image, so a quick drop is seen
  int staleLockSeconds = 180;  // a lock unrefreshed this long is a worker that went away
};

// Exit code of the step: 0 once the slice's image is whole; 1 when no worker runs on this node, the
// worker goes away before claiming, drops the slice (its lock vanishes) or leaves its lock
// unrefreshed too long (the lock is then removed, so the slice can be offered again).
int run_slice_step(const SliceStep& step, const StepTiming& timing = {});

// Whether a worker runs on this machine: its presence mailslot is held.
bool worker_present();

}  // namespace mill
