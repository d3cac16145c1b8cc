#pragma once
// The queue manager's side of the batch cluster: its commands run with an argument vector (never a
// shell line), and what they print read back.
#include <map>
#include <string>
#include <vector>

namespace mill {

struct CommandResult {
  int status = -1;  // exit code; -1 when the program could not be started or did not exit
  std::string out, err;
};

// Runs the program (found on PATH) with its arguments and collects both outputs; it inherits the
// environment, so SLURM_CONF reaches every cluster command.
CommandResult run_command(const std::vector<std::string>& args);

// What sbatch --parsable printed: the job id before any ";cluster"; 0 when there is none.
unsigned long parse_sbatch_job_id(const std::string& out);

// squeue -h -o "%i %T" lines: job id to state name. Lines that are not "<digits> <STATE>" are
// passed over (array and het-job ids are never ours).
std::map<unsigned long, std::string> parse_squeue_states(const std::string& out);

// scontrol show job -o for one job: its JobState, when the record is that job's; empty otherwise.
std::string parse_scontrol_state(const std::string& out, unsigned long jobId);

enum class JobOutcome { Running, Completed, Failed };
// What a state name means for a slice: COMPLETED is done, the other end states are a failed try, and
// everything else (pending, running, completing, suspended, requeued ...) is still going.
JobOutcome outcome_of_state(const std::string& state);

}  // namespace mill
