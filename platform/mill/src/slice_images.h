#pragma once
// The slice images that workers store and the job's image that the queue manager puts together
// from them.
#include "job_description.h"

#include <string>
#include <vector>

namespace mill {

// Whether the file is a whole bitmap (every pixel the header promises is there) with rows rows;
// its width in *width when it is.
bool slice_image_complete(const std::string& path, int rows, int* width = nullptr);

// Writes the slices' images, each in its rows from the top, as one 24-bit bitmap at path (through a
// file beside it that is renamed into place, so no reader sees half an image). False with the reason
// when a slice is missing, has other rows than planned or another width than the first.
bool assemble_image(const std::vector<std::string>& slicePaths, const std::vector<SliceRows>& rows,
                    const std::string& path, std::string& why);

}  // namespace mill
