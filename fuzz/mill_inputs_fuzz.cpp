// The queue manager's readers of outside input: a job description file as a submitter (or anyone
// with access to the queue folder) left it, cut into slices and written back with its counts; and
// the cluster commands' output, read as sbatch, squeue and scontrol answers.
#include "fuzz_input.h"
#include "job_description.h"
#include "slurm_control.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  mill::JobDescription job;
  std::string why;
  if (mill::read_job_description(bytes, job, why)) {
    const auto slices = mill::plan_slices(job.heightInPixels, job.minimumSliceHeight);
    if (slices.empty() || slices.size() > size_t(mill::kMaxSlices) || slices.front().start != 0 ||
        slices.back().end != job.heightInPixels - 1)
      std::abort();
    mill::JobDescription again;
    if (!mill::read_job_description(mill::description_with_counts(job, int(slices.size()), 0), again, why) ||
        again.heightInPixels != job.heightInPixels)
      std::abort();
  }

  const unsigned long id = mill::parse_sbatch_job_id(bytes);
  for (const auto& [job, state] : mill::parse_squeue_states(bytes)) mill::outcome_of_state(state);
  mill::outcome_of_state(mill::parse_scontrol_state(bytes, id ? id : 1));
  return 0;
}
