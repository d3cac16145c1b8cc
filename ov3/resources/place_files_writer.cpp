// Build tool: writes the place page's files into a folder: ov_city.uni with every built-in city, in
// the table's order, as the city list writes it, and ov_maps.uni with the names of the 22 maps. With
// --atlas it writes instead the map table as the rows of a C++ initializer, from which the map
// library's pictures are drawn.
//   place_files_writer <folder>
//   place_files_writer --atlas <file>
#include <windows.h>

#include <win32/files.h>
#include <win32/paths.h>

#include <cstdio>
#include <string>

#include "core/core_state.h"
#include "ov3/memory.h"
#include "ov3/place.h"
#include "ov3/sys_calls.h"

namespace {

int map_index_of(int id) {
  struct Find {
    int id, row = 0, found = -1;
  } find{id};
  ov_enum_maps(
      [](void* user, const _OV3_MAP* map) {
        auto* f = static_cast<Find*>(user);
        if (map->id == f->id) f->found = f->row;
        ++f->row;
        return 1;
      },
      &find);
  return find.found;
}

int write_atlas_rows(const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) return 1;
  std::fprintf(f, "// Written by place_files_writer from the core's map table: id, west, north, east, south, name.\n");
  ov_enum_maps(
      [](void* user, const _OV3_MAP* map) {
        std::string name;
        for (const WCHAR* c = map->name; *c; ++c) name += static_cast<char>(*c);
        std::fprintf(static_cast<FILE*>(user), "{%d, %.17g, %.17g, %.17g, %.17g, u\"%s\"},\n", map->id, map->west,
                     map->north, map->east, map->south, name.c_str());
        return 1;
      },
      f);
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--atlas") return write_atlas_rows(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: place_files_writer <folder>\n");
    return 2;
  }
  std::u16string folder = ovw_windows_path(argv[1]) + u"\\";
  lstrcpynW(ov_string_dir, folder.c_str(), OV3_DIR_CHARS);
  // The list is written head first: the last row goes in first.
  const _OV3_BUILTIN_CITY* rows = ov_builtin_cities();
  for (int i = OV3_BUILTIN_CITY_COUNT - 1; i >= 0; --i) {
    auto* city = static_cast<_OV3_CITY*>(ov_calloc(1, sizeof(_OV3_CITY)));
    u16snprintf(city->name, OV3_PLACE_NAME_CHARS, u"%s, %s", rows[i].name, rows[i].country);
    city->map_index = map_index_of(rows[i].map_id);
    city->longitude = rows[i].longitude * 0.017453292519444445;
    city->latitude = rows[i].latitude * 0.017453292519444445;
    city->time_zone = rows[i].time_zone / 60.0;
    ov_push_city(city);
  }
  const int cities = ov_write_city_database();
  ov_free_city_list();

  FILE* maps = ov_open_file((folder + u"ov_maps.uni").c_str(), u"wb");
  if (!maps) return 1;
  const unsigned char mark[2] = {0xFF, 0xFE};
  std::fwrite(mark, 1, 2, maps);
  ov_enum_maps(
      [](void* user, const _OV3_MAP* map) {
        u16fprintf(static_cast<FILE*>(user), u"%s\n", map->name);
        return 1;
      },
      maps);
  const bool written = std::fflush(maps) == 0 && !std::ferror(maps);
  return std::fclose(maps) == 0 && written && cities ? 0 : 1;
}
