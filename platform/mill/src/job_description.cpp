// Reading and completing job descriptions, and cutting their images into slices.
#include "job_description.h"

#include <netrender/messages.h>
#include <netrender/xml_line.h>

#include <ov_image_limits.h>

#include <strings.h>

#include <algorithm>

namespace mill {

namespace {

// Turns a description file's bytes into a checked JobDescription, writes one back with new slice
// counts, and divides an image's rows into slices. The attributes keep their order from reading to
// writing, and their names are matched without regard to case both times. Reading fills a local
// result that is moved out after the last check, so a failure leaves the caller's job as it was.
constexpr char kHeight[] = "nr_job_heightinpixels";
constexpr char kMinimumSlice[] = "nr_job_minimumsliceheight";
constexpr char kSlicesToRender[] = "nr_job_slicestorender";
constexpr char kSlicesRendered[] = "nr_job_slicesrendered";

bool positive(const std::vector<std::pair<std::string, std::string>>& attributes, const char* name, int& value) {
  for (const auto& [n, v] : attributes)
    if (strcasecmp(n.c_str(), name) == 0) return NRParseInt(v, value) && value > 0;
  return false;
}

}  // namespace

bool is_job_guid(const std::string& name) {
  if (name.size() != 36) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool read_job_description(const std::string& fileBytes, JobDescription& job, std::string& why) {
  std::string line;
  if (!NRFirstLineOfBytes(fileBytes.data(), fileBytes.size(), line)) {
    why = "no UTF-16 line with its byte-order mark";
    return false;
  }
  JobDescription out;
  CNRXMLLine reader;
  // A repeated name is the submitter's fault, not something to ask a user about.
  reader.SetDuplicateTrace([&out](const std::string& name) { out.duplicates.push_back(name); });
  if (!reader.Read(line.c_str())) {
    why = "the first line is no XML line";
    return false;
  }
  out.attributes = reader.Attributes();
  if (!positive(out.attributes, kHeight, out.heightInPixels)) {
    why = "no positive nr_job_heightinpixels";
    return false;
  }
  // Only the height is known here, so the bound is tested with a width of 1.
  if (!ov_image_size_allowed(1, out.heightInPixels)) {
    why = "a height beyond any image";
    return false;
  }
  if (!positive(out.attributes, kMinimumSlice, out.minimumSliceHeight)) {
    why = "no positive nr_job_minimumsliceheight";
    return false;
  }
  job = std::move(out);
  return true;
}

std::string description_with_counts(const JobDescription& job, int slicesToRender, int slicesRendered) {
  auto attributes = job.attributes;
  // Replaces the value where the name already stands and appends it otherwise, so repeated updates
  // do not lengthen the list.
  auto set = [&attributes](const char* name, int value) {
    for (auto& [n, v] : attributes)
      if (strcasecmp(n.c_str(), name) == 0) {
        v = std::to_string(value);
        return;
      }
    attributes.emplace_back(name, std::to_string(value));
  };
  set(kSlicesToRender, slicesToRender);
  set(kSlicesRendered, slicesRendered);
  std::string line = "<XML><";
  for (const auto& [n, v] : attributes) line += n + " = \"" + v + "\" ";
  line += "/></XML>";
  return NRLineFileBytes(line);
}

std::vector<SliceRows> plan_slices(int height, int minimumRows) {
  std::vector<SliceRows> slices;
  if (height <= 0) return slices;
  // Each slice is a cluster job: a tall image with a low minimum is cut into wider slices instead of
  // flooding the cluster.
  const int rowsAtLeast = std::max(minimumRows, (height + kMaxSlices - 1) / kMaxSlices);
  // The minimum was raised by a division rounded up, which holds the count to kMaxSlices: 2500
  // rows with a minimum of 1 give 3499 / 1000 = 3 rows at least, hence 833 slices. As height is
  // positive here, the divisor is at least 1.
  const int count = height >= rowsAtLeast ? height / rowsAtLeast : 1;
  // 100 rows with a minimum of 30 make 3 slices of 33 with 1 row over, which the last slice takes:
  // 0 to 32, 33 to 65 and 66 to 99.
  const int rows = height / count, longer = height % count;
  int start = 0;
  for (int i = 0; i < count; ++i) {
    const int n = rows + (i >= count - longer ? 1 : 0);
    slices.push_back({start, start + n - 1});
    start += n;
  }
  return slices;
}

}  // namespace mill
