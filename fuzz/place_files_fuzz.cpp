// The place page's files, ov_city.uni (the user's city list) and ov_maps.uni (map names), read from
// the string folder; the first byte chooses the file, the rest is its content.
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <win32/paths.h>

#include "core/core_state.h"
#include "ov3/place.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = ovfuzz::host_file("strings");
    mkdir(f.c_str(), 0700);
    lstrcpynW(ov_string_dir, (ovw_windows_path(f) + u"\\").c_str(), OV3_DIR_CHARS);
    return f;
  }();
  if (size == 0) return 0;
  const bool cities = data[0] & 1;
  const std::string path = folder + (cities ? "/ov_city.uni" : "/ov_maps.uni");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  if (cities) {
    ov_read_city_database([](void*, _OV3_CITY* c) { return c->name[0] ? 1 : 0; }, nullptr);
    // What was read goes out again.
    ov_write_city_database();
    ov_free_city_list();
  } else {
    ov_read_map_names();
    _OV3_MAP map;
    ov_find_map_by_name(u"Africa", &map);
  }
  std::remove(path.c_str());
  return 0;
}
