#pragma once
// The render host's string table as the build writes it, made the host's own for one test and
// taken back again.
#include "acad_test_util.h"
#include "host_parts.h"
#include "ov3/strings.h"

namespace ov4test {

class HostStrings {
 public:
  HostStrings() = default;
  HostStrings(const HostStrings&) = delete;
  HostStrings& operator=(const HostStrings&) = delete;
  ~HostStrings() { release(); }

  // Reads the table and hands it to the host; false when it could not be read.
  bool load() {
    release();
    table_ = ov_create_string_table(acadtest::wpath(OV4AC_UNI).c_str(), OV_STRING_TABLE_SLOTS, 0);
    if (table_) ov4::set_string_table(table_);
    return table_ != nullptr;
  }
  // Takes the table back from the host and frees it.
  void release() {
    if (!table_) return;
    ov4::set_string_table(nullptr);
    ov_free_string_table(table_, OV_STRING_TABLE_SLOTS);
    table_ = nullptr;
  }

 private:
  _OV3_STRING_TABLE table_ = nullptr;
};

}  // namespace ov4test
