#pragma once
// The face file: the faceted geometry of one selection set, written by the faceting pipeline and
// read back by model loading within the same pass. Little-endian records without gaps:
//   header (32 bytes), colour map (32 bytes), one layer record per layer, then the object stream
//   of shells ("E" with vertices, optional normals and faces) and insert brackets ("U" with its
//   block-to-world transform, "O").
// The name words and object ids in it are run-time values of this process only.
#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct ac_face_header {
  uint8_t tag;           // 'H'
  uint8_t zero0;
  int16_t zero1, zero2;
  uint16_t zero3;
  int32_t record_count;  // "E", "U" and "O" records
  int32_t face_count;    // faces of all "E" records
  int32_t layer_count;
  int32_t zero4;
  int16_t map_length;    // 32
  uint16_t zero5;
  uint32_t map_ref;      // no meaning in the file
};
struct ac_face_object_record {
  uint8_t tag;      // 'E', 'U' or 'O'
  uint8_t pad0;
  int16_t flags;    // 2 transform follows, 4 extended data, 8 normals follow
  int16_t kind;     // entity kind code
  uint16_t pad1;
  int32_t name[2];  // the entity's two-word name
  int32_t face_count;
  int32_t vertex_count;
  int16_t color_index;
  uint16_t pad2;
  uint32_t color;   // the 32-bit entity colour
  int32_t layer_index;
  uint32_t material;
};
struct ac_face_insert_ext {
  uint8_t zero0;
  int16_t zero1;
  double xform[4][4];  // block to world, row after row
};
struct ac_face_polygon {
  uint8_t tag;  // 'P'
  uint8_t zero0;
  int16_t zero1;
  int32_t name[2];
  int32_t layer_index;
  int16_t color_index;
  uint16_t zero2;
  uint32_t true_color;  // 0x00RRGGBB
  int16_t index_count;
  uint16_t zero3;
  int32_t zero4;
};
struct ac_face_index {
  uint8_t tag;  // 'X'
  uint8_t zero[3];
  int32_t index;
};
#pragma pack(pop)
static_assert(sizeof(ac_face_header) == 32 && sizeof(ac_face_object_record) == 40 &&
              sizeof(ac_face_insert_ext) == 131 && sizeof(ac_face_polygon) == 32 && sizeof(ac_face_index) == 8,
              "face file records have fixed sizes");

// A layer record: 'L', the name's length in UTF-16 units, the name and one zero unit.
struct ac_face_layer_record {
  uint8_t tag;
  int16_t length;
  const WCHAR* name;
};

// Optional receiver of the records as they are written (one per process). With write_file 0 the
// pipeline writes no file and hands out no name.
class AcReCallout {
 public:
  virtual ~AcReCallout() = default;
  virtual void header(const ac_face_header&, const uint8_t* /*colour_map*/) {}
  virtual void layer(const ac_face_layer_record&) {}
  // "U" (with its extension) or "O" (none).
  virtual void object(const ac_face_object_record&, const ac_face_insert_ext*) {}
  virtual void shell(const ac_face_object_record&) {}
  virtual void vertices(const double* /*xyz*/, int /*count*/) {}
  virtual void normals(const double* /*xyz*/, int /*count*/) {}
  // The face records and, one face after the other, their indices.
  virtual void faces(const ac_face_polygon* /*faces*/, int /*count*/, const int32_t* /*indices*/) {}
  int write_file = 1;
};

// Codes: 0 done, 2 no working database, 3 unreadable selection set, no temporary name or a face
// file that cannot be opened, 7 no temporary folder. On success *out_name is the file's name (a
// host string the caller releases with acutDelString), else null.
OV4_API int ac_ent2face(const ads_name ss, WCHAR** out_name);
OV4_API int ac_run_face_pipeline(const ads_name ss, WCHAR** out_name, int normals);
// Installs the receiver (null clears); 0 when another one is installed already.
OV4_API int ac_set_face_sink(AcReCallout* sink);

// The one reader of the file's records, over an open file, for model loading and for the whole-file
// read below. Every count is checked against the bytes that remain before it sizes or skips
// anything, so a damaged file is refused rather than read past its end.
class AcFaceStream {
 public:
  explicit AcFaceStream(FILE* f);
  // The 32-byte header and the 32-byte colour map (map may be null).
  bool header(ac_face_header& h, uint8_t* map);
  // One layer record, its length read as the whole 16-bit word; name may be null to pass it over.
  bool layer(std::u16string* name);
  bool record(ac_face_object_record& r);
  bool insert(ac_face_insert_ext& x);
  // The 'V' letter, then count points (3 doubles each) into xyz, or passed over when xyz is null.
  bool vertices(int32_t count, double* xyz);
  bool normals(int32_t count, double* xyz);
  // One face: its record and its indices (the record's count, which is checked to be 0 or more).
  bool face(ac_face_polygon& p, std::vector<int32_t>& indices);
  // Whether a shell's vertices (and normals) and faces can fit in what is left of the file.
  bool shell_fits(const ac_face_object_record& r) const;
  uint64_t left() const { return m_size - m_at; }

 private:
  bool take(void* out, uint64_t n);
  bool skip(uint64_t n);
  FILE* m_f;
  uint64_t m_size = 0, m_at = 0;
};

// A face file read back (what the tests and the tools use): false when it is malformed.
struct ac_face_shell {
  ac_face_object_record record;
  std::vector<double> points;   // x, y, z per vertex
  std::vector<double> normals;  // empty without flag 8
  std::vector<ac_face_polygon> faces;
  std::vector<std::vector<int32_t>> indices;
};
struct ac_face_item {
  ac_face_object_record record;
  ac_face_insert_ext insert{};  // "U" only
  int shell = -1;               // "E": index into shells
};
struct ac_face_file {
  ac_face_header header{};
  uint8_t colour_map[32]{};
  std::vector<std::u16string> layers;
  std::vector<ac_face_item> items;  // the object stream in order
  std::vector<ac_face_shell> shells;
};
bool ac_read_face_file(const std::string& bytes, ac_face_file& out, std::string* error = nullptr);
