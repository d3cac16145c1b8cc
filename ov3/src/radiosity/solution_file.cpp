// The radiosity solution file: a solved document written as linked records and read back into an
// empty document. Records are appended at the file's end; a record whose links are known only later
// is appended as zeros and rewritten. Every link is an absolute position, 0 for none.
//
// The reader trusts nothing in the file: every record must lie inside the file after the header,
// chains and children link forward (the writer always appends them after the record that names
// them), no record is visited twice, nesting is bounded, and sizes are checked against the file's
// length before they size anything. A file that breaks a rule loads as 0.
#include <algorithm>
#include "dialogs/progress_bar_value.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/core_state.h"
#include "core/source_luminance.h"
#include "image/gamma.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/goniometry_block.h"
#include "ov3/light.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_file.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/strings.h"
#include "ov3/thread_utils.h"
#include "ov3/tone.h"
#include "ov3/voxel_grid.h"
#include "radiosity/rmesh_internal.h"
#include "radiosity/solver_internal.h"

namespace {

// Byte sizes of the fixed records. Writer and reader both size their buffers from these, so a
// field added to one of the field lists must be matched here, and a changed size makes earlier
// files unreadable.
constexpr int kHeader = OV3_RADFILE_HEADER_SIZE;
// 16 bytes of links and padding followed by the 392 bytes that light_fields walks through.
constexpr int kLightBlock = 408;
// 4 bytes of flags, 84 from sun_fields, 8 for the two intensities and 52 of padding.
constexpr int kSunBlock = 148;
constexpr int kMeshRecord = 56;
// Flags, three edge links and four child links. 24 bytes follow when the patch flag is set, and 4
// more for the face link of a top element, so the longest element record is 60 bytes.
constexpr int kElementRecord = 32;
constexpr int kEdgeRecord = 20;
// The fixed part of a vertex: flags, position and normal. One side block per side follows, then
// one direct block per side when the vertex has direct values. A two-sided vertex with them takes
// 28 + 2 * 32 + 2 * 16 = 124 bytes, a one-sided vertex without them 60.
constexpr int kVertexRecord = 28;
constexpr int kSideBlock = 32;
constexpr int kDirectBlock = 16;
constexpr int kMappingBlock = 184;
// Nesting the reader follows: light folders, element children and edge halves. Far beyond what a
// solution makes (the solver stops subdividing long before), short of what a stack can hold.
constexpr int kMaxLightDepth = 32;
// Elements and edges share this limit: an element passes its own depth to its edges, so the halves
// of an edge count on from the depth of the element that reached it first.
constexpr int kMaxElementDepth = 48;
// Texts of a material record and goniometry tables: at most this many bytes or values.
constexpr int64_t kMaxTextBytes = 2 * 1024;
// 4194304 values, which keeps one table's floats within 16 MB.
constexpr int64_t kMaxGoniometryValues = 1 << 22;

// Shared by every save and load in the process. While it is set no progress window is opened, and
// a finished load does not display the solution itself.
OV3_RADFILE_PROGRESS_FN g_progress = nullptr;

// ---- Little-endian records -----------------------------------------------------------------------
struct Rec {
  // The bytes are the host's own representation, copied unchanged, so the format is little-endian
  // because the platform is.
  std::vector<BYTE> b;
  // Reserves room but leaves the record empty, so size() is also the offset of the next field.
  explicit Rec(size_t reserve = 64) { b.reserve(reserve); }
  void raw(const void* p, size_t n) { b.insert(b.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); }
  void i32(int32_t v) { raw(&v, 4); }
  void u32(uint32_t v) { raw(&v, 4); }
  // Takes a double so that double and float fields go through the same call. A double loses
  // precision here, while a float passes through unchanged.
  void f32(double v) {
    const float f = static_cast<float>(v);
    raw(&f, 4);
  }
  void f64(double v) { raw(&v, 8); }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  void gap(int n) { zeros(static_cast<size_t>(n)); }
  int size() const { return static_cast<int>(b.size()); }
};

// A cursor over bytes already in memory. It does no bounds check: the caller must have read at
// least as many bytes as it is going to take. Callers also set the offset directly to jump to a
// fixed place in the header.
struct In {
  const BYTE* p;
  int at = 0;
  explicit In(const BYTE* data) : p(data) {}
  int32_t i32() {
    int32_t v;
    // Copied rather than dereferenced because a field may lie at an address that is not aligned
    // for its type.
    std::memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  uint32_t u32() { return static_cast<uint32_t>(i32()); }
  float f32() {
    float v;
    std::memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  double f64() {
    double v;
    std::memcpy(&v, p + at, 8);
    at += 8;
    return v;
  }
  void skip(int n) { at += n; }
};

// A record read in the writer's words: each call fills the field it names, so one field list
// serves both directions.
struct Get {
  // Held by reference, so the caller's cursor moves along and the caller can go on reading where
  // the field list stopped.
  In& in;
  template <class T>
  void i32(T& v) {
    v = static_cast<T>(in.i32());
  }
  template <class T>
  void f32(T& v) {
    v = static_cast<T>(in.f32());
  }
  template <class T>
  void f64(T& v) {
    v = static_cast<T>(in.f64());
  }
  void gap(int n) { in.skip(n); }
};

// A light block after its links, in the order it is stored; Io is a Rec to write or a Get to read.
template <class Io, class Light, class Link>
void light_fields(Io& io, Light& l, Link& goniometry) {
  // Starts at byte 16 of the block, after the two links and eight bytes of padding. The order of
  // the calls is the file format: moving one breaks existing files in both directions at once,
  // without any mismatch between writer and reader to show it.
  io.i32(l.Flags);
  io.i32(l.Type);
  for (auto* p : {l.Location, l.AxisX, l.AxisY, l.AxisZ})
    for (int a = 0; a < 3; ++a) io.f64(p[a]);
  io.f64(l.Length);
  io.f64(l.Width);
  io.f64(l.Radius);
  io.f64(l.Area);
  io.i32(l.NumSides);
  // These points are doubles in memory but singles in the file, so a round trip keeps about seven
  // digits. The twelve axis and location numbers above are stored in full.
  for (auto* p : {l.V0, l.V1, l.V2, l.V3, l.V4, l.V5, l.V6, l.V7, l.V8, l.V9})
    for (int a = 0; a < 3; ++a) io.f32(p[a]);
  io.i32(l.BrightnessType);
  io.f32(l.Flux);
  io.f32(l.Intensity);
  io.f32(l.Elec);
  io.i32(l.LampType);
  io.f32(l.Rheostat);
  io.f32(l.Luminance);
  io.f32(l.LampColor);
  for (auto& c : l.Color) io.f32(c);
  io.i32(l.Distribution);
  io.f32(l.Beam);
  io.f32(l.Field);
  // Fills bytes 332 to 335 so that the doubles of Target begin at 336, a multiple of eight.
  io.gap(4);
  for (auto& v : l.Target) io.f64(v);
  // The position of the goniometry table, 0 for none. It is passed in separately because the light
  // itself holds a pointer, which means nothing in a file.
  io.i32(goniometry);
  io.f32(l.FalloffExponent);
  io.f32(l.ShadowDarkness);
  io.f32(l.Accuracy);
  io.gap(4);  // this record keeps no value after Accuracy
  for (auto& c : l.ColorIntensity) io.f32(c);
  for (auto& c : l.ColorFlux) io.f32(c);
  io.gap(4);
}

// The sun block after its flags word, up to the intensities that only newer blocks hold.
template <class Io, class Sun>
void sun_fields(Io& io, Sun& s) {
  // These fields fill bytes 4 to 87 of the block: six words, five colour temperatures, six colour
  // components and four more floats. The intensities follow at 88.
  io.f32(s.time_zone);
  io.f32(s.latitude);
  io.f32(s.longitude);
  io.i32(s.date);
  io.i32(s.time);
  io.i32(s.daylight_time);
  io.f32(s.sun_color_temp[0]);
  io.f32(s.sun_color_temp[1]);
  io.f32(s.sky_color_temp[0]);
  io.f32(s.sky_color_temp[1]);
  io.f32(s.cloudy_color_temp);
  for (auto& c : s.sun_rgb) io.f32(c);
  for (auto& c : s.sky_rgb) io.f32(c);
  io.f32(s.cloudiness);
  io.f32(s.north);
  io.f32(s.azimuth);
  io.f32(s.altitude);
}

// ---- Writing -------------------------------------------------------------------------------------
struct Out {
  HANDLE file;
  // Sticky: after the first failure, append returns 0 and rewrite returns false without touching
  // the file, so a caller may make several calls and check once.
  bool failed = false;

  // The record's position, 0 when the write failed.
  int append(const void* data, int n) {
    // Seeks to the end on every call, so appends and rewrites can be mixed freely. Position 0 is
    // both the header's place and the failure value, which is why the header's own append has to
    // be judged by the failed flag instead.
    if (failed) return 0;
    const DWORD pos = SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    // Links are signed 32-bit positions, so a file that would grow past that range fails here and
    // not with a link that wrapped to a negative number. A short write counts as a failure too.
    if (pos == INVALID_SET_FILE_POINTER || pos > 0x7FFFFFF0u || !WriteFile(file, data, n, &written, nullptr) ||
        written != static_cast<DWORD>(n)) {
      failed = true;
      return 0;
    }
    return static_cast<int>(pos);
  }
  int append(const Rec& r) { return append(r.b.data(), r.size()); }
  int append_zeros(int n) {
    Rec r(n);
    r.zeros(n);
    return append(r);
  }
  // Overwrites n bytes at a position an earlier append returned. The caller must keep within that
  // record, since nothing here knows where it ends.
  bool rewrite(int pos, const void* data, int n) {
    if (failed) return false;
    DWORD written = 0;
    if (SetFilePointer(file, pos, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(file, data, n, &written, nullptr) || written != static_cast<DWORD>(n))
      failed = true;
    return !failed;
  }
  bool rewrite(int pos, const Rec& r) { return rewrite(pos, r.b.data(), r.size()); }
};

// A chain of records linked through their first four bytes, each written with a 0 link and linked
// from the one before once its own position is known.
struct Chain {
  int first = 0;  // the first record's position; while the chain is empty, what it was made with
  int last = 0;

  // Links the record at pos after the chain's last; false when the link could not be written.
  bool add(Out& out, int pos) {
    // 0 can stand for an empty chain because the header takes position 0 and no chained record can
    // lie there.
    if (last) {
      const int32_t link = pos;
      // Touches the first four bytes of the previous record and nothing else. That record's own
      // contents must therefore be written before the next one is added, or its rewrite would put
      // the 0 link back.
      if (!out.rewrite(last, &link, 4)) return false;
    } else {
      first = pos;
    }
    last = pos;
    return true;
  }
};

// Length in 16-bit units without the terminator; a null pointer counts as an empty text.
size_t text_units(const WCHAR* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// A wide text with its terminator; returns its position, *bytes its byte count.
int append_text(Out& out, const WCHAR* s, int* bytes) {
  // The byte count includes the terminator, so "ab" gives 6 and a null or empty text gives 2. The
  // reader insists on finding that terminator at the end.
  const size_t n = text_units(s);
  std::vector<WCHAR> t(s, s + n);
  t.push_back(0);
  *bytes = static_cast<int>(2 * t.size());
  return out.append(t.data(), *bytes);
}

// Returns the table's position, or 0 when a count is negative, when a count has no array behind
// it, or when the write fails. The caller treats 0 as a failed save, so an inconsistent table
// stops the save and is not dropped silently.
int write_goniometry(Out& out, const _OV3_GONIOMETRY* g) {
  const int nv = g->vertical_count, nh = g->horizontal_count;
  if (nv < 0 || nh < 0 || (nv && !g->vertical_angles) || (nh && !g->horizontal_angles) || (nh && nv && !g->rows))
    return 0;
  const size_t bytes = size_t(ov_goniometry_block_bytes(nv, nh));
  Rec r(bytes);
  r.zeros(bytes);
  ov_put_goniometry_block(r.b.data(), g);
  return out.append(r);
}

// Bytes 0 to 3 hold the next link, where Chain expects it, and bytes 4 to 7 the first child. The
// eight zeros after them are skipped on reading.
void put_light_block(Rec& r, const _OV3_LIGHT* l, int next, int child, int goniometry) {
  r.i32(next);
  r.i32(child);
  r.zeros(8);
  light_fields(r, *l, goniometry);
}

// One level of the light tree and everything below it; the first block's position (0 for an empty
// level), -1 after a failed write.
int write_lights(Out& out, _OV3_LIGHT* first) {
  Chain chain;
  for (_OV3_LIGHT* l = first; l; l = l->Next) {
    // Space is taken before the children and the goniometry are appended. Their positions are then
    // greater than this one, which the reader demands of forward links.
    const int pos = out.append_zeros(kLightBlock);
    if (!pos || !chain.add(out, pos)) return -1;
    _OV3_P2OFF_TABLE* lights = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
    // Remembers where the light went, so that the mesh properties written later can name it by
    // position. A light already in the table keeps its first position.
    if (!ov_radfile_ptr2offset(l, lights)) ov_radfile_p2off_add_ptr(l, pos, nullptr, lights);
    const int child = l->Child ? write_lights(out, l->Child) : 0;
    if (child < 0) return -1;
    int gonio = 0;
    // A folder's goniometry is left out; the reader refuses a folder block that has one.
    if (l->Type != OV3_LIGHT_FOLDER && l->Goniometry) {
      gonio = write_goniometry(out, l->Goniometry);
      if (!gonio) return -1;
    }
    // The next link was 0 when appended; a later sibling rewrites it.
    Rec r(kLightBlock);
    put_light_block(r, l, 0, child, gonio);
    if (!out.rewrite(pos, r)) return -1;
  }
  return chain.first;
}

Rec sun_block(const _OV3_SUNSKY* s) {
  Rec r(kSunBlock);
  // The top byte of the stored flags belongs to the format: the bit set here says that the two
  // intensities are present. Flags of 0x12345678 are stored as 0x40345678, and reading gives back
  // 0x00345678.
  r.i32((s->flags & 0x00FFFFFF) | 0x40000000);
  sun_fields(r, *s);
  r.f32(s->sun_intensity);
  r.f32(s->sky_intensity);
  r.zeros(52);
  return r;
}

// Writes the records below one mesh and returns their positions. The pointer tables make a vertex,
// edge or material that several records use appear once, with the same position given out each
// time.
struct MeshWriter {
  Out& out;
  _OV3_RMESH* mesh;
  // 1 for a solid mesh, otherwise 2. It fixes the size of each vertex record, and the reader
  // derives the same number from the mesh flags.
  int sides;

  int vertex(_OV3_RMESH_VERTEX* v) {
    _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_VERTICES);
    if (int pos = ov_radfile_ptr2offset(v, table)) return pos;
    const bool solid = sides == 1;
    // 1 and 2 are one-sided, 3 and 4 two-sided; the even numbers have direct blocks. The number
    // replaces the low 16 bits of the flags, so whatever the vertex held there in memory is not
    // stored.
    const uint32_t layout = solid ? (v->direct ? 2 : 1) : (v->direct ? 4 : 3);
    Rec r(kVertexRecord + 2 * (kSideBlock + kDirectBlock));
    r.u32((v->flags & ~0xFFFFu) | layout);
    for (float x : v->position) r.f32(x);
    for (float x : v->normal) r.f32(x);
    for (int s = 0; s < sides; ++s) {
      float c[3];
      // Colours are kept packed in memory but stored as three plain floats.
      ov_unpack_color(v->sides[s].direct, c);
      for (float x : c) r.f32(x);
      ov_unpack_color(v->sides[s].indirect, c);
      for (float x : c) r.f32(x);
      r.raw(v->sides[s].direct_direction, 3);
      r.raw(v->sides[s].indirect_direction, 3);
      // Pads 24 bytes of colour and 6 of direction to the 32 of a side block.
      r.zeros(2);
    }
    if (v->direct)
      for (int s = 0; s < sides; ++s) {
        for (float x : v->direct->color[s]) r.f32(x);
        r.raw(v->direct->direction[s], 3);
        r.zeros(1);
      }
    const int pos = out.append(r);
    if (pos) ov_radfile_p2off_add_ptr(v, pos, nullptr, table);
    return pos;
  }

  // Appends the edge as zeros, then its halves, then its two vertices, and finally fills the
  // record in. Returns 0 when any part of that fails.
  int edge(_OV3_RMESH_EDGE* e) {
    _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_EDGES);
    if (int pos = ov_radfile_ptr2offset(e, table)) return pos;
    const int pos = out.append_zeros(kEdgeRecord);
    if (!pos) return 0;
    // Entered before the halves are written, so the position is known from the moment the space is
    // taken, even though the record still holds zeros.
    ov_radfile_p2off_add_ptr(e, pos, nullptr, table);
    int half[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
      if (e->half[k] && !(half[k] = edge(e->half[k]))) return 0;
    int vtx[2];
    for (int k = 0; k < 2; ++k)
      if (!(vtx[k] = vertex(e->vertex[k]))) return 0;
    Rec r(kEdgeRecord);
    r.u32(e->flags);
    r.i32(vtx[0]);
    r.i32(vtx[1]);
    r.i32(half[0]);
    r.i32(half[1]);
    return out.rewrite(pos, r) ? pos : 0;
  }

  // Writes an element and its subdivision. A nonzero face marks a top element and is the position
  // of its face record; children are written with 0 and have no such field.
  int element(_OV3_RMESH_ELEMENT* e, int face) {
    int edges[3];
    // The edges come before the children. The halves of a split edge are then written from that
    // edge and get later positions, and a child that uses a half finds it in the table. With the
    // children first, a half could land before its edge, which the reader refuses.
    for (int k = 0; k < 3; ++k)
      if (!(edges[k] = edge(e->edges[k]))) return 0;
    const bool patch = (e->flags & OV3_ELEMENT_PATCH) != 0;
    // A top element with a patch takes 32 + 24 + 4 = 60 bytes, a child without one 32.
    const int size = kElementRecord + (patch ? 24 : 0) + (face ? 4 : 0);
    const int pos = out.append_zeros(size);
    if (!pos) return 0;
    ov_radfile_p2off_add_ptr(e, pos, nullptr, ov_radfile_p2off_table(OV3_P2OFF_ELEMENTS));
    int children[4] = {0, 0, 0, 0};
    // Children come in fours or not at all. The first one decides, and a gap among the other three
    // fails the save.
    if (e->children[0])
      for (int k = 0; k < 4; ++k)
        if (!e->children[k] || !(children[k] = element(e->children[k], 0))) return 0;
    Rec r(size);
    r.u32(e->flags);
    for (int p : edges) r.i32(p);
    for (int p : children) r.i32(p);
    if (patch) {
      // A patch flag without patch data still writes 24 bytes, because the reader judges the
      // length of the record by the flag.
      if (e->patch) r.raw(e->patch, 24);
      else r.zeros(24);
    }
    if (face) r.i32(face);
    return out.rewrite(pos, r) ? pos : 0;
  }

  int material(_OV3_MATERIAL_REF* ref) {
    if (!ref) return 0;
    _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_MATERIALS);
    if (int pos = ov_radfile_ptr2offset(ref, table)) return pos;
    Rec r(16);
    // A named material is stored as two texts, name and library, with a 16-byte record that points
    // to them. The texts are appended first, so the record can be written once with its links
    // known.
    if (ref->name && ref->name[0]) {
      int name_bytes = 0, lib_bytes = 0;
      const int name = append_text(out, ref->name, &name_bytes);
      // A missing library is stored as an empty text, since the reader requires a readable library
      // text for a named material.
      const WCHAR empty[1] = {0};
      const int lib = append_text(out, ref->library ? ref->library : empty, &lib_bytes);
      if (!name || !lib) return 0;
      r.i32(name);
      r.i32(name_bytes);
      r.i32(lib);
      r.i32(lib_bytes);
    } else {
      const float* c = ref->material ? ref->material->Color : nullptr;
      char narrow[128];
      // A material without a name is stored through its colour: 0.5, 0.25 and 0.1 give
      // "$$$FAKE0.500000;0.250000;0.100000". The prefix tells the reader to parse a colour instead
      // of looking up a library, so the library fields stay 0.
      std::snprintf(narrow, sizeof narrow, "$$$FAKE%f;%f;%f", c ? c[0] : 0.0, c ? c[1] : 0.0, c ? c[2] : 0.0);
      WCHAR wide[128];
      size_t n = 0;
      for (; narrow[n]; ++n) wide[n] = static_cast<WCHAR>(narrow[n]);
      wide[n] = 0;
      int bytes = 0;
      const int text = append_text(out, wide, &bytes);
      if (!text) return 0;
      r.i32(text);
      r.i32(bytes);
      r.zeros(8);
    }
    const int pos = out.append(r);
    if (pos) ov_radfile_p2off_add_ptr(ref, pos, nullptr, table);
    return pos;
  }

  // The property chain in the mesh's order; 0 for none, -1 after a failed write.
  int properties() {
    _OV3_P2OFF_TABLE* lights = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
    Chain chain;
    for (_OV3_PRIM_ATTR* a = mesh->attrs; a; a = a->next) {
      // Room for the longest record, kind 8 with 40 bytes. Only the bytes filled in are appended:
      // 28 for kinds 1 and 7, 20 for kind 2, 12 for kind 6. The reader has the same sizes in its
      // own table, and the two must agree.
      Rec r(40);
      r.i32(0);
      r.i32(a->kind);
      switch (a->kind) {
        case 1:
        case 7:
        case 8: {
          auto* l = reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(a);
          // The lights must have been written before, since their positions come from the table. A
          // light that is not in it gives 0, and the reader then drops this mesh's whole property
          // chain.
          r.i32(ov_radfile_ptr2offset(l->light, lights));
          r.f32(l->scale);
          for (float c : l->initial_luminance) r.f32(c);
          if (a->kind == 8)
            for (float c : l->self_luminance_color) r.f32(c);
          break;
        }
        case 2:
          for (float c : reinterpret_cast<_OV3_PRIM_ATTR_GLOW*>(a)->color) r.f32(c);
          break;
        case 6:
          r.i32(ov_radfile_ptr2offset(reinterpret_cast<_OV3_PRIM_ATTR_LIGHT_LIST*>(a)->light_list, lights));
          break;
        default:
          // Goes on with the next attribute before anything is appended, so the chain links across
          // the skipped one.
          continue;  // other kinds are rebuilt by the host, not kept with the solution
      }
      const int pos = out.append(r);
      if (!pos || !chain.add(out, pos)) return -1;
    }
    return chain.first;
  }

  int mapping() {
    if (!mesh->mapping) return 0;
    const _OV3_MAPPING* m = mesh->mapping;
    Rec r(kMappingBlock);
    r.i32(m->Type);
    // Pads the type to eight bytes so that the doubles after it are aligned.
    r.zeros(4);
    for (double v : m->Matrix) r.f64(v);
    for (double v : m->InverseScale) r.f64(v);
    r.f64(m->InverseAngularTileX);
    r.f64(m->InverseAngularTileY);
    r.f64(m->InverseHeight);
    return out.append(r);
  }
};

}  // namespace

// Writes one mesh and everything it refers to. Returns the position of the mesh record, 0 after a
// failure, and -1 when the mesh has no top element with a face, in which case nothing has been
// appended. The pointer tables must exist, and the lights must already be in them if properties
// are to keep their lights.
OV3_API int ov_radfile_write_mesh(HANDLE file, _OV3_DOCUMENT*, _OV3_RMESH* mesh) {
  if (!mesh || !mesh->elements || !mesh->elements->element || !mesh->elements->element->prim) return -1;
  Out out{file};
  MeshWriter w{out, mesh, (mesh->mesh_flags & OV3_RMESH_SOLID) ? 1 : 2};
  // The mesh record and the first node are reserved before anything else, because the face records
  // need the mesh's position and the reader wants nodes to lie in increasing order.
  const int pos = out.append_zeros(kMeshRecord);
  int node = out.append_zeros(8);
  if (!pos || !node) return 0;
  Chain nodes;
  for (_OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next) {
    // The first pass uses the node reserved above; later passes append their own.
    if (nodes.last && !(node = out.append_zeros(8))) return 0;
    _OV3_RMESH_PRIM* prim = n->element->prim;
    // Eight bytes that the top element links to: the face's solid value and the position of the
    // mesh.
    Rec face(8);
    face.i32(prim ? prim->solid : 0);
    face.i32(pos);
    const int face_pos = out.append(face);
    if (!face_pos) return 0;
    const int element = w.element(n->element, face_pos);
    if (!element) return 0;
    const int32_t link[2] = {0, element};
    // The node is filled in first and then linked from the one before. Its own next link stays 0
    // until a following node is added.
    if (!out.rewrite(node, link, 8) || !nodes.add(out, node)) return 0;
  }
  const int material = w.material(mesh->material);
  const int props = w.properties();
  const int mapping = w.mapping();
  // A 0 from the material or mapping is an error only when the mesh has one, as 0 also stands for
  // none. The properties report failure as -1 for the same reason.
  if ((mesh->material && !material) || props < 0 || (mesh->mapping && !mapping)) return 0;
  Rec r(kMeshRecord);
  // The link to the next mesh. The caller's chain fills it in once a following mesh has a
  // position.
  r.i32(0);
  r.i32(mesh->mesh_flags);
  r.f32(mesh->smoothing_limit);
  r.f32(mesh->patch_area);
  r.f32(mesh->element_area);
  r.f32(mesh->min_element_area);
  r.f32(mesh->contrast_limit);
  r.zeros(4);
  r.i32(nodes.first);
  r.i32(mesh->prim_flags);
  r.raw(mesh->attr_bytes, 4);
  r.i32(material);
  r.i32(props);
  r.i32(mapping);
  return out.rewrite(pos, r) ? pos : 0;
}

// ---- Progress ------------------------------------------------------------------------------------
namespace {

// Reports through the callback when one is set, otherwise through the window, and silently when
// neither is available. Call begin once, step between pieces of work and end at the close.
struct Progress {
  _OV3_DOCUMENT* doc;
  bool window = false;
  bool ended = false;

  // The callback's answer; the window's start always goes on.
  int begin(int stage, int caption, int total) {
    if (g_progress) return g_progress(doc, stage, 0.0f, 0, total);
    _OV3_PROGRESS* p = &doc->progress;
    std::memset(p, 0, sizeof *p);
    if (const WCHAR* text = ov_get_message(ov_main_string_table(), caption)) {
      // Cut to 255 units; the record was zeroed just before, which supplies the terminator.
      const size_t n = std::min<size_t>(text_units(text), 255);
      std::memcpy(p->caption, text, 2 * n);
    }
    // Without the resource module or a window the run simply goes on, with no means to cancel it.
    if (ov_resource_module && ov_progress_window(p)) {
      window = true;
      ov_wait_for_state_variable(&p->state);
      ov_put_window_on_top_of_host(p->dialog);
    }
    return 1;
  }
  // False when the run is to stop.
  bool step(int stage, int done, int total) {
    // 30 of 120 gives 0.25. An unknown total of 0 gives 0 instead of a division by zero, and a
    // total taken from a file that is too small is capped at 1.
    const float f = total > 0 ? std::clamp(static_cast<float>(done) / total, 0.0f, 1.0f) : 0.0f;
    if (g_progress) return g_progress(doc, stage, f, done, total) >= 1;
    if (!window) return true;
    _OV3_PROGRESS* p = &doc->progress;
    // Cancelling is noticed here and nowhere else, so a run stops between meshes and not within
    // one.
    if (p->state == OV3_PROGRESS_CANCELLED) return false;
    ov_progress_bar_store(&p->bar, f, false);
    ov_set_progress_window(p);
    return true;
  }
  void end(int stage, float fraction, int done, int total) {
    // The first call reports and later ones do nothing, so an outer function can call it again to
    // cover the paths that left early.
    if (ended) return;
    ended = true;
    if (g_progress) {
      g_progress(doc, stage, fraction, done, total);
      return;
    }
    if (!window) return;
    window = false;
    doc->progress.state = OV3_PROGRESS_DONE;
    ov_set_progress_window(&doc->progress);
  }
};

// Added in 64 bits: two counters of 2000000000 would overflow an int, and give 2147483647 here. A
// negative sum becomes 0.
int face_total(const _OV3_DOCUMENT* doc) {
  return static_cast<int>(std::clamp<int64_t>(
      int64_t(doc->group_a.counters[OV3_COUNT_FACES]) + doc->group_b.counters[OV3_COUNT_FACES], 0, INT32_MAX));
}

// Builds the header in one pass. The reader jumps to fixed offsets in it (20, 36, 72, 80, 264,
// 408, 416 and 432), so a field inserted in the middle must be followed there and in sane_header.
Rec header_record(_OV3_DOCUMENT* doc, int lights, int sun, int group_a, int group_b) {
  Rec r(kHeader);
  const WCHAR magic[8] = u"OV3_RAD";
  r.raw(magic, 16);
  r.i32(0);
  r.i32(lights);
  r.i32(sun);
  // The links name group A first, while the counters and boxes below store group B first. The load
  // follows the same mixed order.
  r.i32(group_a);
  r.i32(group_b);
  for (float c : doc->rad_initial_power) r.f32(c);
  for (float c : doc->rad_light_power) r.f32(c);
  r.i32(doc->radiosity_step);
  r.i32(doc->rad_phase);
  r.raw(&doc->radiosity_file_values[1], 4);
  r.f64(doc->rad_residual);
  for (int c : doc->group_b.counters) r.i32(c);
  for (int c : doc->group_a.counters) r.i32(c);
  for (int c : doc->element_counters) r.i32(c);
  // Ends the three counter blocks, bytes 80 to 259, and brings the boxes to offset 264, a multiple
  // of eight.
  r.zeros(4);
  for (double v : doc->box_b) r.f64(v);
  for (double v : doc->box) r.f64(v);
  for (double v : doc->radiosity_box) r.f64(v);
  r.i32(doc->radiosity_counters[0]);
  r.zeros(4);
  r.f64(doc->rad_ambient_factor);
  r.f32(doc->radiosity_file_values[0]);
  r.zeros(4);
  r.i32(doc->daylight);
  // The rest of the header is zeros, so its size stays fixed whatever the fields above take up.
  r.zeros(kHeader - r.size());
  return r;
}

// 1 written, 0 stopped, -1 a write failed.
int write_body(Out& out, _OV3_DOCUMENT* doc, Progress& progress, int total) {
  out.append_zeros(kHeader);  // at position 0, which is no failure
  if (out.failed) return -1;
  // -1 in the header means no lights. A document that has lights must yield a real position, so
  // both 0 and -1 are failures in that case.
  int lights = doc->lights ? write_lights(out, doc->lights) : -1;
  if (doc->lights && lights <= 0) return -1;
  int sun = 0;
  if (doc->sunsky && !(sun = out.append(sun_block(doc->sunsky)))) return -1;
  int done = 0;
  Chain chains[2] = {{-1}, {-1}};  // group B, group A; -1 for an empty group
  _OV3_OBJECT_GROUP* groups[2] = {&doc->group_b, &doc->group_a};
  for (int g = 0; g < 2; ++g) {
    for (_OV3_RMESH* m = groups[g]->rmeshes; m; m = m->next) {
      if (!progress.step(301, done, total)) return 0;
      const int pos = ov_radfile_write_mesh(out.file, doc, m);
      // Vertex and edge positions matter within one mesh and are forgotten after it, whether or
      // not the write succeeded. The light positions recorded above are still needed by the meshes
      // that follow.
      ov_clear_mesh_p2off_tables();
      if (pos == 0) return -1;
      // A mesh without faces is left out of the file and of the chain, and the save goes on.
      if (pos < 0) continue;
      // Counts top elements, one per face, to match the total the progress is measured against.
      for (_OV3_RMESH_ELEMENT_NODE* n = m->elements; n; n = n->next) ++done;
      if (!chains[g].add(out, pos)) return -1;
    }
  }
  // The real header goes in last. Until then the file begins with zeros and has no magic, so a
  // half-written file would not load.
  return out.rewrite(0, header_record(doc, lights, sun, chains[1].first, chains[0].first)) ? 1 : -1;
}

}  // namespace

// "a.sol" gives "a.sol.tmp~". The name stays in the same folder, so putting the file in place is a
// rename within one volume.
std::u16string ov_radfile_sibling_path(const WCHAR* path) {
  std::u16string s(path, path + text_units(path));
  return s + u".tmp~";
}

// Null goes back to the progress window. The setting holds for saves and loads alike, and replaces
// the earlier callback without returning it.
OV3_API int radfile_set_progress(OV3_RADFILE_PROGRESS_FN callback) {
  g_progress = callback;
  return 1;
}

// Returns 1 when the file is in place. 0 means that an argument was null, the progress said no,
// the temporary file or the tables could not be made, or the run was stopped. Another value is the
// system error of the failed write or move.
OV3_API int radfile_save(const WCHAR* path, _OV3_DOCUMENT* doc) {
  if (!path || !doc) return 0;
  const int total = face_total(doc);
  Progress progress{doc};
  if (!progress.begin(300, 5400, total)) return 0;
  // Written beside the old file and put in its place only when whole, so that a failed or stopped
  // save leaves the earlier solution as it was.
  const std::u16string temp = ov_radfile_sibling_path(path);
  // Opened without sharing, and an abandoned temporary file of the same name is overwritten.
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    progress.end(302, 0.0f, 0, total);
    return 0;
  }
  if (!ov_radfile_create_p2off_tables()) {
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    progress.end(302, 0.0f, 0, total);
    return 0;
  }
  Out out{file};
  const int written = write_body(out, doc, progress, total);
  // Taken at once, because the clean-up calls that follow may replace the thread's last error.
  DWORD error = written < 0 ? GetLastError() : 0;
  ov_radfile_release_p2off_tables();
  // The handle must be closed before the move, since the file was opened without sharing. A failed
  // close counts as a failed save, as buffered data may not have reached the disk.
  const BOOL closed = CloseHandle(file);
  if (written == 1 && closed && MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    progress.end(302, 1.0f, total, total);
    return 1;
  }
  // Here the writing went well, so the error is that of the close or the move.
  if (written == 1) error = GetLastError();
  DeleteFileW(temp.c_str());
  progress.end(302, 0.0f, 0, total);
  if (written == 0) return 0;  // stopped
  // The platform's error 1 would read as success, and a failure without an error as a stop.
  return error == 0 || error == 1 ? ERROR_WRITE_FAULT : static_cast<int>(error);
}

// ---- Reading -------------------------------------------------------------------------------------
namespace {

// Bounds-checked access to the file. Everything the load takes from the file after the header goes
// through at(), so a link that points outside ends in a failed read.
struct Reader {
  HANDLE file;
  int64_t size = 0;
  // 1 is enough to refuse the 0 of a missing link and negative positions. The load raises it to
  // the header's size.
  int lower = 1;  // no record lies before this position
  std::unordered_set<int>* elements = nullptr;  // every element read from this file

  bool at(int64_t pos, void* buf, int64_t n) {
    // The sum is made in 64 bits, so a position near the top of the int range plus a length cannot
    // wrap and pass the test.
    if (pos < lower || n < 0 || pos + n > size) return false;
    if (SetFilePointer(file, static_cast<LONG>(pos), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD got = 0;
    return ReadFile(file, buf, static_cast<DWORD>(n), &got, nullptr) && got == n;
  }
  // The same range test without reading, for lengths that come from the file and are about to size
  // an allocation.
  bool inside(int64_t pos, int64_t n) const { return pos >= lower && n >= 0 && pos + n <= size; }
};

// A stored solution holds finite values only, and positions well inside what a triangle's area
// can be computed from in single precision.
bool sane_floats(const BYTE* p, int count, double limit) {
  // NaN and infinity are refused as well as large values. The bytes are copied out one float at a
  // time, as the records give no alignment.
  for (int i = 0; i < count; ++i) {
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
  }
  return true;
}

bool read_text(Reader& r, int pos, int bytes, std::u16string& out) {
  // Needs at least the terminator, an even byte count and a place inside the file before the
  // buffer is made.
  if (bytes < 2 || (bytes & 1) || bytes > kMaxTextBytes || !r.inside(pos, bytes)) return false;
  std::vector<WCHAR> t(bytes / 2);
  if (!r.at(pos, t.data(), bytes) || t.back() != 0) return false;
  // Stops at the first zero, so a text with a zero in the middle is cut there.
  out.assign(t.data());
  return true;
}

_OV3_GONIOMETRY* read_goniometry(Reader& r, int pos) {
  BYTE head[24];
  if (!r.at(pos, head, 24)) return nullptr;
  In in(head);
  const float lumens = in.f32(), max_cd = in.f32(), per = in.f32();
  const int64_t nv = in.i32(), nh = in.i32();
  const int32_t symmetry = in.i32();
  // Angles first, then one row per horizontal angle: 3 vertical and 2 horizontal angles give 3 + 2
  // + 6 = 11 values, a table of 24 + 44 = 68 bytes. Both counts start as 32-bit numbers, so the
  // product fits in 64 bits before the limits are tested.
  const int64_t values = nv + nh + nv * nh;
  if (nv < 0 || nh < 0 || nv > kMaxGoniometryValues || nh > kMaxGoniometryValues || values > kMaxGoniometryValues ||
      !r.inside(pos, 24 + 4 * values))
    return nullptr;
  std::vector<float> all(static_cast<size_t>(values));
  if (values && !r.at(pos + 24, all.data(), 4 * values)) return nullptr;
  for (float x : all)
    if (!std::isfinite(x) || std::fabs(x) > 1e30) return nullptr;
  if (!std::isfinite(lumens) || !std::isfinite(max_cd) || !std::isfinite(per)) return nullptr;
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  if (!g) return nullptr;
  g->lumens = lumens;
  g->max_candela = max_cd;
  g->lumens_per_max_cd = per;
  g->symmetry = symmetry;
  // At least one entry is allocated even for a count of 0, so that a null result means a lack of
  // memory and nothing else.
  g->vertical_angles = static_cast<float*>(ov_calloc(static_cast<int>(std::max<int64_t>(nv, 1)), 4));
  g->horizontal_angles = static_cast<float*>(ov_calloc(static_cast<int>(std::max<int64_t>(nh, 1)), 4));
  g->rows = static_cast<float**>(ov_calloc(static_cast<int>(std::max<int64_t>(nh, 1)), sizeof(float*)));
  if (!g->vertical_angles || !g->horizontal_angles || !g->rows) {
    ov_free_goniometry(g);
    return nullptr;
  }
  g->vertical_count = static_cast<int32_t>(nv);
  g->horizontal_count = static_cast<int32_t>(nh);
  // An empty table has no values to copy (and no storage to copy them from).
  if (nv) std::memcpy(g->vertical_angles, all.data(), 4 * nv);
  if (nh) std::memcpy(g->horizontal_angles, all.data() + nv, 4 * nh);
  for (int64_t j = 0; j < nh; ++j) {
    if (!(g->rows[j] = static_cast<float*>(ov_calloc(static_cast<int>(std::max<int64_t>(nv, 1)), 4)))) {
      ov_free_goniometry(g);
      return nullptr;
    }
    // Row j starts after both angle lists and the rows before it. With 3 vertical and 2 horizontal
    // angles, row 1 begins at value 3 + 2 + 3 = 8.
    if (nv) std::memcpy(g->rows[j], all.data() + nv + nh + j * nv, 4 * nv);
  }
  return g;
}

// Every number a light block gives its record: finite and within the range of positions.
bool sane_light(const _OV3_LIGHT& d) {
  std::vector<double> v(d.Location, d.Location + 3);
  for (const double* a : {d.AxisX, d.AxisY, d.AxisZ, d.Target, d.V0, d.V1, d.V2, d.V3, d.V4, d.V5, d.V6, d.V7, d.V8, d.V9})
    v.insert(v.end(), a, a + 3);
  v.insert(v.end(), {d.Length, d.Width, d.Radius, d.Area, d.Flux, d.Intensity, d.Elec, d.Rheostat, d.Luminance,
                     d.LampColor, d.Beam, d.Field, d.FalloffExponent, d.ShadowDarkness, d.Accuracy});
  v.insert(v.end(), d.Color, d.Color + 3);
  v.insert(v.end(), d.ColorIntensity, d.ColorIntensity + 3);
  v.insert(v.end(), d.ColorFlux, d.ColorFlux + 3);
  for (double x : v)
    if (!std::isfinite(x) || std::fabs(x) > 1e18) return false;
  return true;
}

// A chain of light blocks into *head, children below; the lights that are not folders are counted.
bool read_lights(Reader& r, _OV3_DOCUMENT* doc, int pos, _OV3_LIGHT** head, _OV3_LIGHT* parent, int depth, int* count) {
  if (depth > kMaxLightDepth) return false;
  _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
  // New lights go behind those already on this level.
  _OV3_LIGHT** tail = head;
  while (*tail) tail = &(*tail)->Next;
  while (pos) {
    BYTE b[kLightBlock];
    // A position already in the table has been read before, so a block reached from two places
    // makes the load fail.
    if (!r.at(pos, b, kLightBlock) || ov_radfile_offset2ptr(pos, table)) return false;
    In in(b);
    const int next = in.i32(), child = in.i32();
    // Both links must point further into the file. That is what makes this loop and the recursion
    // end even on a file with circular links.
    if ((next && next <= pos) || (child && child <= pos)) return false;
    in.skip(8);
    // A scratch light, zeroed so that the fields the block does not hold, pointers among them,
    // start out empty.
    _OV3_LIGHT d;
    std::memset(&d, 0, sizeof d);
    int gonio = 0;
    Get get{in};
    light_fields(get, d, gonio);
    // More than ten sides would have no points behind them, as the block holds V0 to V9.
    if (d.NumSides < 0 || d.NumSides > 10 || !sane_light(d)) return false;
    if (gonio) {
      if (gonio <= pos || d.Type == OV3_LIGHT_FOLDER || !(d.Goniometry = read_goniometry(r, gonio))) return false;
    }
    _OV3_LIGHT* light = ov_create_light(&d, doc->sunsky);
    // The scratch table belongs to this function and is released whether or not the light was
    // made.
    ov_free_goniometry(d.Goniometry);
    if (!light) return false;
    // What was stored is what was solved with: the kind's set-up must not recompute it.
    std::memcpy(light->ColorIntensity, d.ColorIntensity, sizeof d.ColorIntensity);
    std::memcpy(light->ColorFlux, d.ColorFlux, sizeof d.ColorFlux);
    light->Next = light->Child = nullptr;
    light->Parent = parent;
    light->Document = doc;
    *tail = light;
    // The light is hooked into the document before its children are read, so after a later failure
    // it can still be reached from there.
    tail = &light->Next;
    if (!ov_radfile_p2off_add_offset(pos, light, nullptr, table)) return false;
    if (light->Type != OV3_LIGHT_FOLDER) ++*count;
    if (child && !read_lights(r, doc, child, &light->Child, light, depth + 1, count)) return false;
    pos = next;
  }
  return true;
}

bool read_sun(Reader& r, _OV3_DOCUMENT* doc, int pos) {
  BYTE b[kSunBlock];
  // The first range is the time zone, latitude and longitude. The second is 17 floats from byte 28
  // to 95, which takes in the two intensities whether or not the flags say they are present.
  if (!r.at(pos, b, kSunBlock) || !sane_floats(b + 4, 3, 1e6) || !sane_floats(b + 28, 68 / 4, 1e30)) return false;
  In in(b);
  _OV3_SUNSKY* s = doc->sunsky;
  const int32_t flags = in.i32();
  // The format's own top byte is stripped before the flags reach the document.
  s->flags = flags & 0x00FFFFFF;
  Get get{in};
  sun_fields(get, *s);
  // Without this bit the intensities keep the values the document already had.
  if (flags & 0x40000000) {
    s->sun_intensity = in.f32();
    s->sky_intensity = in.f32();
  }
  ov_set_sun_and_sky(doc);
  return true;
}

// Checks the parts of a vertex record at their offsets. With two sides the side blocks start at 28
// and 60 and the direct blocks at 92 and 108. Normals are held to a limit of 2 and positions to
// 1e18.
bool sane_vertex(const BYTE* b, int sides, bool direct) {
  if (!sane_floats(b + 4, 3, 1e18) || !sane_floats(b + 16, 3, 2.0)) return false;
  for (int s = 0; s < sides; ++s)
    if (!sane_floats(b + kVertexRecord + s * kSideBlock, 6, 1e30)) return false;
  if (direct)
    for (int s = 0; s < sides; ++s)
      if (!sane_floats(b + kVertexRecord + sides * kSideBlock + s * kDirectBlock, 3, 1e30)) return false;
  return true;
}

// The header's powers, residual, boxes and ambient factor: finite, and the boxes within the range
// of positions (an empty group keeps its inverted starting box, which is within it).
bool sane_header(const BYTE* h) {
  if (!sane_floats(h + 36, 6, 1e30)) return false;
  for (int at : {72, 416}) {
    double v;
    std::memcpy(&v, h + at, 8);
    if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
  }
  // Three boxes of six doubles, bytes 264 to 407 of the header.
  for (int i = 0; i < 18; ++i) {
    double v;
    std::memcpy(&v, h + 264 + 8 * i, 8);
    if (!std::isfinite(v) || std::fabs(v) > 1e18) return false;
  }
  return true;
}

// Rebuilds one mesh from its records. What it makes for the mesh comes from the memory list, which
// owns it, so an error path returns without freeing anything. Materials are the exception: they
// belong to the document.
struct MeshReader {
  Reader& r;
  _OV3_DOCUMENT* doc;
  _OV3_RMESH* mesh;
  _OV3_MEMORY_LIST* list;
  int sides;
  // May be null. Otherwise it holds three minima and three maxima, which the caller must have set
  // to an inverted box so that the first vertex replaces them.
  double* bounds;

  _OV3_RMESH_VERTEX* vertex(int pos) {
    _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_VERTICES);
    if (auto* v = static_cast<_OV3_RMESH_VERTEX*>(ov_radfile_offset2ptr(pos, table))) return v;
    BYTE b[kVertexRecord + 2 * (kSideBlock + kDirectBlock)];
    // The first 28 bytes tell the layout, and the layout tells how long the whole record is.
    if (!r.at(pos, b, kVertexRecord)) return nullptr;
    In in(b);
    const uint32_t flags = in.u32();
    const uint32_t layout = flags & 0xFFFF;
    // The layout must fit the mesh: a solid mesh's vertices have one side, others two.
    if (sides == 1 ? (layout != 1 && layout != 2) : (layout != 3 && layout != 4)) return nullptr;
    const bool direct = layout == 2 || layout == 4;
    const int size = kVertexRecord + sides * kSideBlock + (direct ? sides * kDirectBlock : 0);
    // Reads the record again from its start, now in full. The cursor stays valid because the same
    // bytes land at the same place.
    if (!r.at(pos, b, size) || !sane_vertex(b, sides, direct)) return nullptr;
    _OV3_RMESH_VERTEX* v = ov_rmesh_new_vertex(list, sides == 1);
    if (!v) return nullptr;
    v->flags = flags & ~0xFFFFu;
    for (float& x : v->position) x = in.f32();
    for (float& x : v->normal) x = in.f32();
    for (int s = 0; s < sides; ++s) {
      float c[3];
      for (float& x : c) x = in.f32();
      ov_pack_color(c, v->sides[s].direct);
      for (float& x : c) x = in.f32();
      ov_pack_color(c, v->sides[s].indirect);
      // The direction is three bytes and not a number, so it is taken at the cursor; the skip
      // below then passes both directions and the padding.
      std::memcpy(v->sides[s].direct_direction, b + in.at, 3);
      // The indirect direction is not kept: it stays zero until the solution goes on.
      in.skip(8);
    }
    if (direct) {
      auto* rec = static_cast<_OV3_RMESH_DIRECT*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_DIRECT)));
      if (!rec) return nullptr;
      for (int s = 0; s < sides; ++s) {
        for (float& x : rec->color[s]) x = in.f32();
        std::memcpy(rec->direction[s], b + in.at, 3);
        in.skip(4);
      }
      v->direct = rec;
    }
    if (bounds)
      for (int a = 0; a < 3; ++a) {
        bounds[a] = std::min(bounds[a], double(v->position[a]));
        bounds[a + 3] = std::max(bounds[a + 3], double(v->position[a]));
      }
    // Put at the front, so the list runs opposite to the order of reading.
    v->next = mesh->vertices;
    mesh->vertices = v;
    if (!ov_radfile_p2off_add_offset(pos, v, nullptr, table)) return nullptr;
    return v;
  }

  // An edge with its halves; a half must be new, follow its edge in the file, and join the edge's
  // ends through one midpoint.
  _OV3_RMESH_EDGE* edge(int pos, int depth, bool must_be_new) {
    _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_EDGES);
    // Neighbouring elements name the same edge and get the same object. A half is asked for as
    // new, so one that was already reached some other way is an error.
    if (auto* e = static_cast<_OV3_RMESH_EDGE*>(ov_radfile_offset2ptr(pos, table))) return must_be_new ? nullptr : e;
    if (depth > kMaxElementDepth) return nullptr;
    BYTE b[kEdgeRecord];
    if (!r.at(pos, b, kEdgeRecord)) return nullptr;
    In in(b);
    auto* e = static_cast<_OV3_RMESH_EDGE*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_EDGE)));
    if (!e || !ov_radfile_p2off_add_offset(pos, e, nullptr, table)) return nullptr;
    e->flags = in.u32();
    // A braced list is evaluated from left to right, so the two reads follow the order of the
    // file. As plain function arguments their order would not be fixed.
    const int vtx[2] = {in.i32(), in.i32()};
    const int half[2] = {in.i32(), in.i32()};
    // An edge is split into two halves or not at all.
    if ((half[0] == 0) != (half[1] == 0)) return nullptr;
    for (int k = 0; k < 2; ++k) {
      if (!half[k]) continue;
      if (half[k] <= pos || !(e->half[k] = edge(half[k], depth + 1, true))) return nullptr;
      e->half[k]->parent = e;
    }
    for (int k = 0; k < 2; ++k)
      if (!(e->vertex[k] = vertex(vtx[k]))) return nullptr;
    if (e->vertex[0] == e->vertex[1]) return nullptr;
    // For an edge from A to B split at M, the halves must run from A to M and from M to B, in this
    // order and direction.
    if (e->half[0] && (e->half[0]->vertex[0] != e->vertex[0] || e->half[1]->vertex[1] != e->vertex[1] ||
                       e->half[0]->vertex[1] != e->half[1]->vertex[0]))
      return nullptr;
    return e;
  }

  // Sets the element's side on each edge from its corners; false when the edges make no triangle.
  static bool link_edges(_OV3_RMESH_ELEMENT* e, _OV3_RMESH_VERTEX* corners[3]) {
    // The first vertex that two edges have in common, null when they do not touch.
    auto shared = [](const _OV3_RMESH_EDGE* a, const _OV3_RMESH_EDGE* b) -> _OV3_RMESH_VERTEX* {
      for (_OV3_RMESH_VERTEX* v : a->vertex)
        if (v == b->vertex[0] || v == b->vertex[1]) return v;
      return nullptr;
    };
    // Edge k joins corner k and corner k + 1.
    corners[1] = shared(e->edges[0], e->edges[1]);
    corners[2] = shared(e->edges[1], e->edges[2]);
    corners[0] = shared(e->edges[2], e->edges[0]);
    if (!corners[0] || !corners[1] || !corners[2] || corners[0] == corners[1] || corners[1] == corners[2] ||
        corners[0] == corners[2])
      return false;
    for (int k = 0; k < 3; ++k) {
      _OV3_RMESH_EDGE* edge = e->edges[k];
      const bool joins = (edge->vertex[0] == corners[k] && edge->vertex[1] == corners[(k + 1) % 3]) ||
                         (edge->vertex[1] == corners[k] && edge->vertex[0] == corners[(k + 1) % 3]);
      if (!joins) return false;
      // The slot depends on whether the edge runs in the element's own direction. Two neighbours
      // that go round the same way pass their common edge in opposite directions, so they fill
      // different slots.
      if (edge->vertex[0] == corners[k]) edge->forward = e;
      else edge->reverse = e;
    }
    return true;
  }

  _OV3_RMESH_ELEMENT* element(int pos, _OV3_RMESH_ELEMENT* parent, int depth, _OV3_RMESH_PRIM** prim_out,
                              const _OV3_PRIM_VFT* vft, _OV3_PRIM** prims, double* total_area, int* faces) {
    // The set covers the whole file and not just this mesh, so an element used twice, or one among
    // its own descendants, is refused.
    if (depth > kMaxElementDepth || !r.elements->insert(pos).second) return nullptr;
    BYTE b[kElementRecord + 28];
    if (!r.at(pos, b, kElementRecord)) return nullptr;
    In in(b);
    auto* e = static_cast<_OV3_RMESH_ELEMENT*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT)));
    if (!e) return nullptr;
    ov_radfile_p2off_add_offset(pos, e, nullptr, ov_radfile_p2off_table(OV3_P2OFF_ELEMENTS));
    e->flags = in.u32();
    e->parent = parent;
    const int edges[3] = {in.i32(), in.i32(), in.i32()};
    const int children[4] = {in.i32(), in.i32(), in.i32(), in.i32()};
    const bool patch = (e->flags & OV3_ELEMENT_PATCH) != 0;
    // An element without a parent is a top element and has the face link after its patch data,
    // matching what the writer appended.
    const int extra = (patch ? 24 : 0) + (parent ? 0 : 4);
    if (extra && !r.at(pos + kElementRecord, b + kElementRecord, extra)) return nullptr;
    // The edges must exist before the corners can be found, as the record holds no vertex links of
    // its own.
    for (int k = 0; k < 3; ++k)
      if (!(e->edges[k] = edge(edges[k], depth, false))) return nullptr;
    _OV3_RMESH_VERTEX* corners[3];
    if (!link_edges(e, corners)) return nullptr;
    if (patch) {
      // The patch data is checked as six floats but copied as raw bytes.
      if (!sane_floats(b + in.at, 6, 1e30)) return nullptr;
      if (!(e->patch = static_cast<int32_t*>(ov_new_object(list, 24)))) return nullptr;
      std::memcpy(e->patch, b + in.at, 24);
      in.skip(24);
    }
    double cross = 0.0;
    {
      const float* p[3] = {corners[0]->position, corners[1]->position, corners[2]->position};
      double u[3], v[3];
      // Worked in double: coordinates may reach 1e18, so a product reaches 1e36 and its square
      // 1e72, far beyond single precision.
      for (int a = 0; a < 3; ++a) u[a] = double(p[1][a]) - p[0][a], v[a] = double(p[2][a]) - p[0][a];
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      cross = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    e->area = static_cast<float>(0.5 * cross);
    if (!parent) {
      const int face = in.i32();
      BYTE fb[8];
      // The record holds the solid value and the mesh's position. The second is not needed here,
      // since the mesh is already known.
      if (!r.at(face, fb, 8)) return nullptr;
      In fin(fb);
      auto* prim = static_cast<_OV3_RMESH_PRIM*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_PRIM)));
      if (!prim) return nullptr;
      prim->head.vft = vft;
      prim->solid = fin.i32();
      prim->mesh = mesh;
      prim->element = e;
      ov3rad::set_prim_geometry(prim, corners[0]->position, corners[1]->position, corners[2]->position);
      e->prim = prim;
      if (prims) {
        // Faces go to the front of the caller's list, so a later face comes before an earlier one.
        prim->head.next = *prims;
        *prims = &prim->head;
      }
      // Only top elements add to the area and the face count. Their children cover the same
      // surface again.
      if (total_area) *total_area += e->area;
      if (faces) ++*faces;
      *prim_out = prim;
    } else {
      // All the elements below a face refer to the face of the top one.
      e->prim = parent->prim;
    }
    if (children[0]) {
      for (int k = 0; k < 4; ++k) {
        // Once the first child is there, this also refuses a missing one among the others, as 0 is
        // not after pos.
        if (children[k] <= pos) return nullptr;
        _OV3_RMESH_PRIM* unused = nullptr;
        if (!(e->children[k] = element(children[k], e, depth + 1, &unused, vft, nullptr, nullptr, nullptr)))
          return nullptr;
      }
    }
    return e;
  }

  _OV3_MATERIAL_REF* material(int pos) {
    _OV3_P2OFF_TABLE* table = ov_radfile_p2off_table(OV3_P2OFF_MATERIALS);
    if (auto* m = static_cast<_OV3_MATERIAL_REF*>(ov_radfile_offset2ptr(pos, table))) return m;
    BYTE b[16];
    if (!r.at(pos, b, 16)) return nullptr;
    In in(b);
    const int name_pos = in.i32(), name_bytes = in.i32(), lib_pos = in.i32(), lib_bytes = in.i32();
    std::u16string name, library;
    if (!read_text(r, name_pos, name_bytes, name)) return nullptr;
    // The prefix is seven characters long, which is also where the colour begins.
    const bool fake = name.compare(0, 7, u"$$$FAKE") == 0;
    if (!fake && !read_text(r, lib_pos, lib_bytes, library)) return nullptr;
    _OV3_MATERIAL_REF* ref = nullptr;
    if (fake) {
      // Left without a name, so another save stores it by its colour again.
      ref = static_cast<_OV3_MATERIAL_REF*>(ov_calloc(1, sizeof(_OV3_MATERIAL_REF)));
      if (!ref) return nullptr;
      // The stored linear colour comes back through the builder, which caps and raises to the gamma.
      std::string narrow;
      for (char16_t c : name.substr(7)) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
      const char* s = narrow.c_str();
      float rgb[3];
      for (float& c : rgb) {
        char* end = nullptr;
        // Reads one number and steps over the semicolon behind it. From "0.5;0.25" the third read
        // finds nothing and gives 0, so a short text still yields a full colour.
        double v = std::strtod(s, &end);
        s = *end == ';' ? end + 1 : end;
        if (!std::isfinite(v)) v = 0.0;  // "inf" or "nan" would be no colour
        c = static_cast<float>(std::pow(std::max(v, 0.0), 1.0 / OV3_MATERIAL_GAMMA));
      }
      ref->material = ov_build_fake_material_ex(rgb);
      ref->next = doc->materials;
      doc->materials = ref;
    } else {
      // A named material comes from its library (the document's entry when it has one already);
      // one the library does not give becomes a plain default surface under its name, so that a
      // save writes it back.
      ref = ov_load_material(doc, reinterpret_cast<const WCHAR*>(name.c_str()),
                             reinterpret_cast<const WCHAR*>(library.c_str()));
      if (!ref) return nullptr;
      if (ref->material && !ref->material->Surface) {
        // A material without a surface is of no use to the solution, so it is released and
        // replaced by the default below.
        free_material(ref->material);
        ref->material = nullptr;
      }
      if (!ref->material) ref->material = ov_new_default_material();
    }
    ov_radfile_p2off_add_offset(pos, ref, nullptr, table);
    return ref;
  }

  // The property chain; false only for a damaged record. A light not in the file drops the chain.
  bool properties(int pos) {
    _OV3_P2OFF_TABLE* lights = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
    _OV3_PRIM_ATTR* first = nullptr;
    _OV3_PRIM_ATTR** tail = &first;
    bool drop = false;
    while (pos) {
      BYTE b[40];
      // The first eight bytes give the link and the kind, and the kind gives the length for the
      // second read into the same buffer.
      if (!r.at(pos, b, 8)) return false;
      In in(b);
      const int next = in.i32(), kind = in.i32();
      if (next && next <= pos) return false;
      const int size = kind == 1 || kind == 7 ? 28 : kind == 2 ? 20 : kind == 6 ? 12 : kind == 8 ? 40 : 0;
      if (!size || !r.at(pos, b, size)) return false;
      // The floats begin after the light link, at 12, or at 8 for kind 2, which has no light. Kind
      // 1 has (28 - 12) / 4 = 4 of them, kind 8 has 7 and kind 6 none.
      if (!sane_floats(b + (kind == 2 ? 8 : 12), (size - (kind == 2 ? 8 : 12)) / 4, 1e30)) return false;
      _OV3_PRIM_ATTR* node = nullptr;
      if (kind == 2) {
        auto* g = static_cast<_OV3_PRIM_ATTR_GLOW*>(ov_new_initialized_object(list, sizeof(_OV3_PRIM_ATTR_GLOW)));
        if (!g) return false;
        for (float& c : g->color) c = in.f32();
        node = &g->head;
      } else {
        const int light_pos = in.i32();
        auto* light = light_pos ? static_cast<_OV3_LIGHT*>(ov_radfile_offset2ptr(light_pos, lights)) : nullptr;
        // The loop carries on, so the records that follow are still checked for damage even though
        // the chain will not be used.
        if (!light) drop = true;
        if (kind == 6) {
          auto* l = static_cast<_OV3_PRIM_ATTR_LIGHT_LIST*>(
              ov_new_initialized_object(list, sizeof(_OV3_PRIM_ATTR_LIGHT_LIST)));
          if (!l) return false;
          l->light_list = light;
          node = &l->head;
        } else {
          auto* l = static_cast<_OV3_PRIM_ATTR_LIGHT*>(ov_new_initialized_object(list, sizeof(_OV3_PRIM_ATTR_LIGHT)));
          if (!l) return false;
          l->light = light;
          l->scale = in.f32();
          for (float& c : l->initial_luminance) c = in.f32();
          if (kind == 8)
            for (float& c : l->self_luminance_color) c = in.f32();
          node = &l->head;
        }
      }
      node->kind = kind;
      *tail = node;
      tail = &node->next;
      pos = next;
    }
    mesh->attrs = drop ? nullptr : first;
    return true;
  }

  bool mapping(int pos) {
    BYTE b[kMappingBlock];
    if (!r.at(pos, b, kMappingBlock)) return false;
    auto* m = static_cast<_OV3_MAPPING*>(ov_new_initialized_object(list, sizeof(_OV3_MAPPING)));
    if (!m) return false;
    In in(b);
    m->Type = in.i32();
    in.skip(4);
    for (double& v : m->Matrix) v = in.f64();
    for (double& v : m->InverseScale) v = in.f64();
    m->InverseAngularTileX = in.f64();
    m->InverseAngularTileY = in.f64();
    m->InverseHeight = in.f64();
    mesh->mapping = m;
    return true;
  }
};

// The reader state of the running load; a direct caller of the mesh reader gets one per call.
thread_local Reader* t_reader = nullptr;

}  // namespace

// Reads the mesh record at position into mesh and returns the position of the next one, 0 at the
// end of the chain and -1 on damage. With fill, the settings, material, properties and mapping are
// taken too; without it only the elements are added, and the mesh's existing flags decide how many
// sides a vertex must have. The pointer tables must exist before the call.
OV3_API int ov_radfile_read_mesh(HANDLE file, _OV3_DOCUMENT* doc, int position, _OV3_RMESH* mesh, _OV3_PRIM** prims,
                                 _OV3_MEMORY_LIST* list, double* total_area, int* face_count, int fill,
                                 const _OV3_PRIM_VFT* vft, double* bounds) {
  if (!doc || !mesh || !list || !ov_radfile_p2off_table(0)) return -1;
  Reader local{file};
  std::unordered_set<int> seen;
  // Within a load the running reader is used, so its lower limit and its record of visited
  // elements hold across meshes. The file handle tells whether the call belongs to that load.
  Reader& r = t_reader && t_reader->file == file ? *t_reader : local;
  if (&r == &local) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return -1;
    local.size = size.QuadPart;
    local.elements = &seen;
  }
  BYTE b[kMeshRecord];
  if (!r.at(position, b, kMeshRecord)) return -1;
  In in(b);
  const int next = in.i32();
  if (next && next <= position) return -1;
  const int32_t mesh_flags = in.i32();
  // The five values in the order the writer stored them: smoothing limit, patch area, element
  // area, smallest element area and contrast limit.
  const float params[5] = {in.f32(), in.f32(), in.f32(), in.f32(), in.f32()};
  in.skip(4);
  int node = in.i32();
  const int32_t prim_flags = in.i32();
  BYTE attr_bytes[4];
  std::memcpy(attr_bytes, b + in.at, 4);
  in.skip(4);
  const int material = in.i32(), props = in.i32(), mapping = in.i32();
  if (fill) {
    mesh->mesh_flags = mesh_flags;
    mesh->smoothing_limit = params[0];
    mesh->patch_area = params[1];
    mesh->element_area = params[2];
    mesh->min_element_area = params[3];
    mesh->contrast_limit = params[4];
    mesh->prim_flags = prim_flags;
    std::memcpy(mesh->attr_bytes, attr_bytes, 4);
  }
  // Comes after the flags are filled in, because the number of sides is taken from them.
  MeshReader m{r, doc, mesh, list, (mesh->mesh_flags & OV3_RMESH_SOLID) ? 1 : 2, bounds};
  if (fill) {
    if (material && !(mesh->material = m.material(material))) return -1;
    if (props && !m.properties(props)) return -1;
    if (mapping && !m.mapping(mapping)) return -1;
  }
  // A null table means the default one, so a caller may give its own methods for the faces.
  if (!vft) vft = rmesh_get_vft();
  // The top-element nodes, kept in the file's order.
  _OV3_RMESH_ELEMENT_NODE** tail = &mesh->elements;
  while (*tail) tail = &(*tail)->next;
  // The writer makes no mesh without elements, so an empty node chain is damage.
  if (!node) return -1;
  while (node) {
    BYTE nb[8];
    if (!r.at(node, nb, 8)) return -1;
    In nin(nb);
    const int next_node = nin.i32(), element = nin.i32();
    if ((next_node && next_node <= node) || !element) return -1;
    _OV3_RMESH_PRIM* prim = nullptr;
    auto* n = static_cast<_OV3_RMESH_ELEMENT_NODE*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT_NODE)));
    if (!n) return -1;
    _OV3_RMESH_ELEMENT* e = m.element(element, nullptr, 0, &prim, vft, prims, total_area, face_count);
    if (!e) return -1;
    n->element = e;
    *tail = n;
    // A node joins the mesh once its element has been read completely, so a failed element leaves
    // no half-filled node in the list.
    tail = &n->next;
    node = next_node;
  }
  return next;
}

namespace {

// The chain of mesh records of one group into the document; false on damage or a stop.
bool read_group(Reader& r, _OV3_DOCUMENT* doc, _OV3_OBJECT_GROUP* group, double* area, int first, Progress& progress,
                int* faces, int total, double* bounds) {
  _OV3_RMESH** tail = &group->rmeshes;
  while (*tail) tail = &(*tail)->next;
  for (int pos = first; pos;) {
    // The tables for vertices and edges start empty for each mesh, so sharing stays within one
    // mesh. The lights read earlier are still looked up by the properties.
    ov_clear_mesh_p2off_tables();
    if (!progress.step(201, *faces, total)) return false;
    auto* mesh = static_cast<_OV3_RMESH*>(ov_new_initialized_object(group->memory, sizeof(_OV3_RMESH)));
    if (!mesh) return false;
    int count = 0;
    const int next = ov_radfile_read_mesh(r.file, doc, pos, mesh, &group->prims, group->memory, area, &count, 1,
                                          rmesh_get_vft(), bounds);
    if (next < 0) return false;
    *faces += count;
    // The mesh and its count are added only after it was read whole, which keeps meshes and counts
    // in step when a later one fails.
    group->prim_count += count;
    *tail = mesh;
    tail = &mesh->next;
    pos = next;
  }
  return true;
}

// Reads the file in the order sun, lights, group A, group B, and then applies the header. Returns
// 1 when the document is ready. On damage the header's values are not applied, but lights and
// meshes read so far remain linked in the document, so the caller should not go on using it as a
// solution.
int load(const WCHAR* path, _OV3_DOCUMENT* doc, Progress& progress) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::unordered_set<int> elements;
  Reader r{file};
  r.lower = kHeader;
  r.elements = &elements;
  LARGE_INTEGER size;
  BYTE h[kHeader];
  DWORD got = 0;
  const WCHAR magic[8] = u"OV3_RAD";
  // Links are signed 32-bit positions, so a larger file cannot be one of these.
  if (!GetFileSizeEx(file, &size) || size.QuadPart < kHeader || size.QuadPart > 0x7FFFFFFF ||
      !ReadFile(file, h, kHeader, &got, nullptr) || got != kHeader || std::memcmp(h, magic, 16) != 0) {
    CloseHandle(file);
    return 0;
  }
  r.size = size.QuadPart;
  // Checked before anything is taken from the header, so a bad number in it leaves the document
  // untouched.
  if (!sane_header(h)) {
    CloseHandle(file);
    return 0;
  }
  if (!ov_radfile_create_p2off_tables()) {
    CloseHandle(file);
    return 0;
  }
  t_reader = &r;
  In in(h);
  // Passes the 16 bytes of magic and the unused word after it.
  in.skip(20);
  const int lights = in.i32(), sun = in.i32(), group_a = in.i32(), group_b = in.i32();
  int counters_b[15], counters_a[15], element_counters[15];
  in.at = 80;
  for (int& c : counters_b) c = in.i32();
  for (int& c : counters_a) c = in.i32();
  for (int& c : element_counters) c = in.i32();
  // Only a share for the progress: counters of any value must not overflow it.
  const int total = static_cast<int>(
      std::clamp<int64_t>(int64_t(counters_a[OV3_COUNT_FACES]) + counters_b[OV3_COUNT_FACES], 0, INT32_MAX));
  int faces = 0, light_count = 0;
  double area_a = 0.0, area_b = 0.0;
  double bounds[6] = {1e12, 1e12, 1e12, -1e15, -1e15, -1e15};
  bool ok = true;
  if (!doc->sunsky) {
    // Made before the lights, which are created with it, and also when the file has no sun block.
    doc->sunsky = static_cast<_OV3_SUNSKY*>(ov_calloc(1, sizeof(_OV3_SUNSKY)));
    ok = doc->sunsky != nullptr;
  }
  ok = ok && (!sun || read_sun(r, doc, sun));
  // -1 stands for a document without lights. Otherwise a real position is required, so 0 is damage
  // here, although 0 for the sun means none.
  if (ok && lights != -1) ok = lights > 0 && read_lights(r, doc, lights, &doc->lights, nullptr, 0, &light_count);
  if (ok && group_a != -1)
    ok = read_group(r, doc, &doc->group_a, &area_a, group_a, progress, &faces, total, bounds);
  if (ok && group_b != -1)
    ok = read_group(r, doc, &doc->group_b, &area_b, group_b, progress, &faces, total, bounds);
  // Points at a local of this function, so it must be cleared before returning, on failure as
  // well.
  t_reader = nullptr;
  ov_radfile_release_p2off_tables();
  CloseHandle(file);
  doc->light_count = light_count;
  // Closed before the scene index is built, which shows progress through the same record.
  progress.end(202, 0.0f, 0, 0);
  if (!ok) return 0;

  std::memcpy(doc->group_b.counters, counters_b, sizeof counters_b);
  std::memcpy(doc->group_a.counters, counters_a, sizeof counters_a);
  std::memcpy(doc->element_counters, element_counters, sizeof element_counters);
  in.at = 264;
  for (double& v : doc->box_b) v = in.f64();
  for (double& v : doc->box) v = in.f64();
  for (int a = 0; a < 3; ++a) {
    const double lo = in.f64();
    // The stored box widens the document's own and does not replace it: with a minimum of 5 in the
    // document and 2 in the file the result is 2, the other way round it stays 2.
    doc->radiosity_box[a] = std::min(doc->radiosity_box[a], lo);
  }
  for (int a = 3; a < 6; ++a) {
    const double hi = in.f64();
    doc->radiosity_box[a] = std::max(doc->radiosity_box[a], hi);
  }
  // Goes back to the powers, which lie before the counters in the header.
  in.at = 36;
  for (float& c : doc->rad_initial_power) c = in.f32();
  for (float& c : doc->rad_light_power) c = in.f32();
  doc->radiosity_step = in.i32();
  doc->rad_phase = in.i32();
  std::memcpy(&doc->radiosity_file_values[1], h + 68, 4);
  in.at = 72;
  doc->rad_residual = in.f64();
  in.at = 408;
  doc->radiosity_counters[0] = in.i32();
  in.at = 416;
  doc->rad_ambient_factor = in.f64();
  in.at = 432;
  doc->daylight = in.i32();
  doc->area_a += area_a;
  doc->area_b += area_b;
  // Covers the faces of this file, while the two group areas above are added to what the document
  // had.
  doc->total_area = area_a + area_b;
  ov_document_store_flags(doc, 0x93);
  // Needs both groups in place. A failure here still fails the load, although the file itself was
  // read in full.
  if (ov_build_voxel_grid(doc) != 1) return 0;
  ov_set_max_rad_threads(0);
  // The header holds none of this, so it is worked out anew from the loaded document, with the
  // vertices updated last.
  ov_rad::clear_shooters(doc);
  ov_rad::average_reflectance(doc);
  ov_rad::count_unshot(doc, 0);
  ov_update_vertices(doc, &doc->views[0], 2, 0, nullptr);
  return 1;
}

}  // namespace

// Returns 1 when the solution is ready in the document, otherwise 0. The total passed to begin is
// 0 because the number of faces is known only after the header has been read.
OV3_API int radfile_load(const WCHAR* path, _OV3_DOCUMENT* doc) {
  if (!path || !doc) return 0;
  Progress progress{doc};
  if (!progress.begin(200, 5401, 0)) return 0;
  const int ok = load(path, doc, progress);
  // Covers the paths where load returned before closing the progress; after a normal run it does
  // nothing.
  progress.end(202, 0.0f, 0, 0);
  // With a callback set, showing the solution is left to the host.
  if (ok && !g_progress) ov_display_radiosity_solution(doc, &doc->views[0]);
  return ok;
}

// ---- Making a loaded solution ready ------------------------------------------------------------
OV3_API int ov_reset_initial_unshot(_OV3_DOCUMENT* doc) {
  // Comes before the copy, which takes the initial power as the power still to be shot.
  ov_rad::initial_power(doc);
  std::memcpy(doc->rad_unshot_power, doc->rad_initial_power, sizeof doc->rad_unshot_power);
  for (_OV3_OBJECT_GROUP* g : {&doc->group_a, &doc->group_b}) ov_compute_source_initial_luminance(g->prims);
  ov_rad::clear_shooters(doc);
  return 1;
}

OV3_API int ov_reset_radiosity_solution(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  ov_reset_initial_unshot(doc);
  // Replaces the unshot power the call above has just set from the initial power. The order
  // matters: the other way round the light power would be lost.
  std::memcpy(doc->rad_unshot_power, doc->rad_light_power, sizeof doc->rad_unshot_power);
  doc->rad_shadow_rays = doc->rad_blocked_rays = 0;
  ov_set_max_rad_threads(0);
  ov_rad::average_reflectance(doc);
  ov_rad::count_unshot(doc, 0);
  ov_update_vertices(doc, view, 2, 0, nullptr);
  // Without a view the vertices keep the plain update above and no tone values are worked out.
  if (view) {
    view->world_luminance = ov_get_world_log_avg_luminance(doc, view);
    _OV3_RAD_TONE tone{};
    double exponent = 1.0;
    // The scale and the exponent come from the luminance just measured, so the measurement has to
    // precede the second vertex update that uses them.
    get_tone_operator(view->world_luminance, &tone.scale, &exponent, 1.0, 1.1);
    tone.tone_param = exponent;
    tone.final_scale = 1.0;
    tone.realistic = 1;
    ov_update_vertices(doc, view, 6, 0, &tone);
  }
  const double initial = ov_rad::luminance(doc->rad_initial_power);
  // The share of the initial power that is still unshot: 30 of 120 gives 0.25. A scene with
  // practically no power gets 0 instead of a division by almost nothing.
  doc->rad_residual = initial > 1e-10 ? ov_rad::luminance(doc->rad_unshot_power) / initial : 0.0;
  return 1;
}

OV3_API int ov_reset_rad_luminance(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  // Repeats the plain vertex update of a reset for one view and leaves powers, counters and
  // residual as they are.
  ov_update_vertices(doc, view, 2, 0, nullptr);
  return 1;
}
