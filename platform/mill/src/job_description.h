#pragma once
// A queued job as the queue manager sees it: the description file that the submitter wrote, the
// rows it cuts into slices, and the two slice counts it keeps in the description for the workers.
#include <string>
#include <utility>
#include <vector>

namespace mill {

// A job's name in the queue folder: 36 characters, upper-case hexadecimal digits with hyphens after
// the 8th, 12th, 16th and 20th.
bool is_job_guid(const std::string& name);

struct JobDescription {
  std::vector<std::pair<std::string, std::string>> attributes;  // in the order of the line
  int heightInPixels = 0;
  int minimumSliceHeight = 0;
  std::vector<std::string> duplicates;  // names repeated in the line (reading stopped at the first)
};

// Reads a description file's bytes (UTF-16 LE, mark FF FE, first line an XML line); false with the
// reason when it is not one, or lacks a positive nr_job_heightinpixels (within the image bound) or
// nr_job_minimumsliceheight.
bool read_job_description(const std::string& fileBytes, JobDescription& job, std::string& why);

// The description file with the two counts set (added at its end the first time), every other
// attribute kept as read, empty values too, since the workers insist on the keys being there.
std::string description_with_counts(const JobDescription& job, int slicesToRender, int slicesRendered);

struct SliceRows {
  int start = 0;  // first row, 0 the top
  int end = 0;    // last row, inclusive
};
// The most slices a job is cut into.
inline constexpr int kMaxSlices = 1000;

// Cuts height rows into as many slices as hold at least minimumRows each (but no more than
// kMaxSlices), the longer ones last; an image lower than minimumRows is one slice.
std::vector<SliceRows> plan_slices(int height, int minimumRows);

}  // namespace mill
