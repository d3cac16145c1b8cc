// Photometric data files (the 1986, 1991 and 1995 editions of the lighting society's format): the
// reader that turns one into a measured distribution, with its totals.
#include "lights/lights_internal.h"
#include "ov3/memory.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <win32/files.h>
#include <win32/text.h>

using namespace ov_lights;

namespace {

constexpr double kDegreeToRadian = 0.017453292519444445;
constexpr int kLineLimit = 1024;
// No measured table comes near these; a count beyond them is a damaged file.
constexpr long long kMaxAngles = 10000;
constexpr long long kMaxValues = 4000000;

// The reader's working record: what the file says, of which only the multiplier, the ballast
// factor, the photometric type, the counts, the angles and the values reach the distribution.
struct IesData {
  int format = 0;                 // 2 "IESNA:LM-63-1995", 1 "IESNA91", 0 without a header line
  std::vector<std::string> labels;
  std::string tilt;
  int tilt_geometry = 0;
  std::vector<float> tilt_angles;
  std::vector<float> tilt_factors;
  int lamps = 0;
  float lumens_per_lamp = 0, multiplier = 0;
  int vertical_count = 0, horizontal_count = 0, photometric_type = 0, units = 0;
  float width = 0, length = 0, height = 0;
  float ballast = 0, ballast_lamp = 0, watts = 0;
  std::vector<float> vertical;    // degrees
  std::vector<float> horizontal;  // degrees
  std::vector<float> values;      // horizontal_count rows of vertical_count
};

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// One file being read, line by line.
class Lines {
 public:
  Lines(FILE* f, const std::string& name) : f_(f), name_(name) {}

  // The next line without its line end; false at the end of the file (with the error written).
  bool next(std::string& line) {
    char buffer[kLineLimit + 1];
    if (!fgets(buffer, sizeof buffer, f_)) {
      report_end();
      return false;
    }
    line.assign(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
  }

  void report_end() {
    if (reported_) return;
    reported_ = true;
    if (ferror(f_)) std::fprintf(stderr, "ERROR: could not read file %s\n", name_.c_str());
    else std::fprintf(stderr, "ERROR: unexpected end of file %s\n", name_.c_str());
  }

  // Reads numbers of the kinds in `kinds` ('d' integer, 'f' float) starting on a new line; they may
  // run over further lines and be separated by white space or commas.
  bool scan(const char* kinds, const std::vector<void*>& out) {
    std::string line;
    if (!next(line)) return false;
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    for (size_t k = 0; kinds[k]; ++k) {
      for (;;) {
        while (at < line.size() && (std::isspace(static_cast<unsigned char>(line[at])) || line[at] == ',')) ++at;
        if (at < line.size()) break;
        if (!next(line)) return false;
        at = 0;
      }
      const char* start = line.c_str() + at;
      char* end = nullptr;
      errno = 0;
      switch (kinds[k]) {
        case 'd':
        case 'D': {
          const long v = std::strtol(start, &end, 10);
          *static_cast<int*>(out[k]) = static_cast<int>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
          break;
        }
        case 'f':
        case 'F':
          *static_cast<float*>(out[k]) = std::strtof(start, &end);
          break;
        default:
          return false;
      }
      if (end == start) return false;
      at += static_cast<size_t>(end - start);
    }
    return true;
  }

  bool floats(int count, std::vector<float>& out) {
    out.assign(static_cast<size_t>(count), 0.0f);
    std::string kinds(static_cast<size_t>(count), 'f');
    std::vector<void*> slots(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) slots[static_cast<size_t>(i)] = &out[static_cast<size_t>(i)];
    return count == 0 || scan(kinds.c_str(), slots);
  }

 private:
  FILE* f_;
  std::string name_;
  bool reported_ = false;
};

long long file_length(FILE* f) {
  const long here = ftell(f);
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  const long long n = ftell(f);
  fseek(f, here, SEEK_SET);
  return n;
}

// Tilt data: the geometry, the number of pairs, then the angles and the factors.
bool read_tilt(Lines& lines, long long length, IesData& d) {
  int pairs = 0;
  if (!lines.scan("d", {&d.tilt_geometry})) return false;
  if (!lines.scan("d", {&pairs})) return false;
  if (pairs < 0 || pairs > kMaxAngles || 2LL * pairs > length) return false;
  return lines.floats(pairs, d.tilt_angles) && lines.floats(pairs, d.tilt_factors);
}

bool strictly_rising(const std::vector<float>& v) {
  for (size_t i = 1; i < v.size(); ++i)
    if (!(v[i] > v[i - 1])) return false;
  return true;
}

// A TILT file is a bare name beside the data file; anything that would lead elsewhere is refused.
bool bare_name(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..";
}

// Text mode: line ends of either convention read as one.
FILE* open_text(const std::u16string& path) { return _wfopen(path.c_str(), u"rt"); }

std::string narrow_name(const std::u16string& path) {
  char narrow[512];
  if (WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr) <= 0) return {};
  return narrow;
}

bool parse_ies(const std::u16string& path, IesData& d) {
  File file(open_text(path));
  if (!file) return false;
  Lines lines(file.get(), narrow_name(path));
  const long long length = file_length(file.get());
  std::string line;
  if (!lines.next(line)) return false;
  if (line == "IESNA:LM-63-1995") {
    d.format = 2;
  } else if (line == "IESNA91") {
    d.format = 1;
  } else {
    d.format = 0;
    std::rewind(file.get());
  }
  for (;;) {
    if (!lines.next(line)) return false;
    if (line.compare(0, 5, "TILT=") == 0) break;
    d.labels.push_back(line);
  }
  d.tilt = line.substr(5);
  if (d.tilt == "INCLUDE") {
    if (!read_tilt(lines, length, d)) return false;
  } else if (d.tilt != "NONE") {
    if (!bare_name(d.tilt)) return false;
    const size_t slash = path.find_last_of(u"/\\");
    std::u16string tilt_path = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    for (unsigned char c : d.tilt) tilt_path += static_cast<char16_t>(c);
    File tilt_file(open_text(tilt_path));
    if (!tilt_file) return false;
    Lines tilt_lines(tilt_file.get(), narrow_name(tilt_path));
    if (!read_tilt(tilt_lines, file_length(tilt_file.get()), d)) return false;
  }
  if (!lines.scan("dffddddfff", {&d.lamps, &d.lumens_per_lamp, &d.multiplier, &d.vertical_count, &d.horizontal_count,
                                 &d.photometric_type, &d.units, &d.width, &d.length, &d.height}))
    return false;
  if (!lines.scan("fff", {&d.ballast, &d.ballast_lamp, &d.watts})) return false;
  // Every value takes at least a character and a separator of the file.
  const long long nv = d.vertical_count, nh = d.horizontal_count;
  if (nv < 1 || nh < 1 || nv > kMaxAngles || nh > kMaxAngles || nv * nh > kMaxValues || nv + nh + nv * nh > length)
    return false;
  if (!lines.floats(d.vertical_count, d.vertical) || !lines.floats(d.horizontal_count, d.horizontal)) return false;
  d.values.resize(static_cast<size_t>(nv * nh));
  std::vector<float> row;
  for (long long j = 0; j < nh; ++j) {
    if (!lines.floats(d.vertical_count, row)) return false;
    std::copy(row.begin(), row.end(), d.values.begin() + j * nv);
  }
  return true;
}

int symmetry_of(const IesData& d) {
  const double first = d.horizontal.front(), last = d.horizontal.back();
  if (d.photometric_type == 2) return first == 0.0 && last <= 90.0 ? 3 : 0;
  if (d.horizontal_count == 1) return 1;
  if (first == 90.0 && last == 270.0) return 4;
  if (last == 90.0) return 2;
  if (last == 180.0) return 3;
  return 0;
}

double candela_over_sphere(void* user, double u, double v) {
  return ov_goniometry_candela(static_cast<const _OV3_GONIOMETRY*>(user), u, v + kPi / 2);
}

template <class T>
T* allocate(size_t count) {
  return static_cast<T*>(ov_calloc(static_cast<int>(count), sizeof(T)));
}

void free_tables(_OV3_GONIOMETRY* g) {
  ov_free(g->vertical_angles);
  ov_free(g->horizontal_angles);
  if (g->rows)
    for (int j = 0; j < g->horizontal_count; ++j) ov_free(g->rows[j]);
  ov_free(g->rows);
  g->vertical_angles = g->horizontal_angles = nullptr;
  g->rows = nullptr;
}

}  // namespace

OV3_API int ov_read_ies_file(const WCHAR* path, _OV3_GONIOMETRY* distribution) {
  if (!path || !distribution) return 0;
  // The name as the narrow code page holds it, in at most 512 bytes.
  if (narrow_name(path).empty()) return 0;
  IesData d;
  if (!parse_ies(path, d)) return 0;
  // The measured directions must rise; a table without light says nothing about a luminaire.
  if (!strictly_rising(d.vertical) || !strictly_rising(d.horizontal)) return 0;
  const float largest = *std::max_element(d.values.begin(), d.values.end());
  if (!(largest > 0.0f)) return 0;

  _OV3_GONIOMETRY g{};
  g.vertical_count = d.vertical_count;
  g.horizontal_count = d.horizontal_count;
  g.vertical_angles = allocate<float>(d.vertical.size());
  g.horizontal_angles = allocate<float>(d.horizontal.size());
  g.rows = allocate<float*>(d.horizontal.size());
  bool ok = g.vertical_angles && g.horizontal_angles && g.rows;
  for (int j = 0; ok && j < g.horizontal_count; ++j) ok = (g.rows[j] = allocate<float>(d.vertical.size())) != nullptr;
  if (!ok) {
    std::fprintf(stderr, "ERROR: out of memory\n");
    free_tables(&g);
    return 0;
  }
  for (int i = 0; i < g.vertical_count; ++i) g.vertical_angles[i] = static_cast<float>(d.vertical[i] * kDegreeToRadian);
  for (int j = 0; j < g.horizontal_count; ++j) {
    g.horizontal_angles[j] = static_cast<float>(d.horizontal[j] * kDegreeToRadian);
    for (int i = 0; i < g.vertical_count; ++i)
      g.rows[j][i] = d.values[static_cast<size_t>(j) * d.vertical_count + i] / largest;
  }
  g.symmetry = symmetry_of(d);
  const double f = get_distribution_factor(256, candela_over_sphere, &g);
  const double ballast = std::min(d.ballast, 1.0f);
  g.max_candela = static_cast<float>(d.multiplier * ballast * largest);
  g.lumens = static_cast<float>(f * g.max_candela);
  g.lumens_per_max_cd = static_cast<float>(std::max(f, 1e-12));

  free_tables(distribution);
  *distribution = g;
  return 1;
}
