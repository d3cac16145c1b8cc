// Reads a face file back into memory. Every count is checked against the bytes that remain
// before it sizes anything, and inserts are bracketed without recursion.
#include "ov4acad/face_file.h"

#include <cstring>

namespace {
class Cursor {
 public:
  explicit Cursor(const std::string& b) : m_b(b) {}
  bool take(void* out, uint64_t n) {
    if (n > left()) return false;
    if (n == 0) return true;
    std::memcpy(out, m_b.data() + m_at, size_t(n));
    m_at += n;
    return true;
  }
  uint64_t left() const { return m_b.size() - m_at; }

 private:
  const std::string& m_b;
  uint64_t m_at = 0;
};

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}
}  // namespace

bool ac_read_face_file(const std::string& bytes, ac_face_file& out, std::string* error) {
  out = ac_face_file();
  Cursor c(bytes);
  if (!c.take(&out.header, sizeof out.header) || out.header.tag != 'H') return fail(error, "no header");
  if (!c.take(out.colour_map, sizeof out.colour_map)) return fail(error, "no colour map");
  const ac_face_header& h = out.header;
  if (h.layer_count < 0 || h.record_count < 0 || h.face_count < 0) return fail(error, "negative count");
  // Every layer record takes at least 5 bytes, every object record 40.
  if (uint64_t(h.layer_count) * 5 > c.left()) return fail(error, "layer count beyond the file");
  for (int32_t i = 0; i < h.layer_count; ++i) {
    uint8_t tag;
    int16_t n;
    if (!c.take(&tag, 1) || tag != 'L' || !c.take(&n, 2) || n < 0) return fail(error, "bad layer record");
    std::u16string name(size_t(n), u'\0');
    uint16_t zero;
    if (!c.take(name.data(), uint64_t(n) * 2) || !c.take(&zero, 2) || zero != 0) return fail(error, "bad layer name");
    out.layers.push_back(std::move(name));
  }
  if (uint64_t(h.record_count) * sizeof(ac_face_object_record) > c.left())
    return fail(error, "record count beyond the file");
  int64_t open = 0, faces = 0;
  for (int32_t i = 0; i < h.record_count; ++i) {
    ac_face_item item{};
    if (!c.take(&item.record, sizeof item.record)) return fail(error, "short object record");
    const ac_face_object_record& r = item.record;
    if (r.tag == 'U') {
      if (!c.take(&item.insert, sizeof item.insert)) return fail(error, "short insert");
      ++open;
    } else if (r.tag == 'O') {
      if (open-- == 0) return fail(error, "insert end without start");
    } else if (r.tag == 'E') {
      ac_face_shell s;
      s.record = r;
      uint8_t v;
      if (r.vertex_count < 0 || r.face_count < 0 || !c.take(&v, 1) || v != 'V') return fail(error, "bad shell");
      const uint64_t pointBytes = uint64_t(r.vertex_count) * 24;
      const uint64_t need = pointBytes * ((r.flags & 8) ? 2 : 1) + uint64_t(r.face_count) * 32;
      if (need > c.left()) return fail(error, "shell beyond the file");
      s.points.resize(size_t(r.vertex_count) * 3);
      c.take(s.points.data(), pointBytes);
      if (r.flags & 8) {
        s.normals.resize(size_t(r.vertex_count) * 3);
        c.take(s.normals.data(), pointBytes);
      }
      s.faces.reserve(size_t(r.face_count));
      for (int32_t f = 0; f < r.face_count; ++f) {
        ac_face_polygon p;
        if (!c.take(&p, sizeof p) || p.tag != 'P' || p.index_count < 0) return fail(error, "bad face record");
        if (uint64_t(p.index_count) * 8 > c.left()) return fail(error, "face beyond the file");
        std::vector<int32_t> idx(size_t(p.index_count));
        for (int16_t k = 0; k < p.index_count; ++k) {
          ac_face_index x;
          c.take(&x, sizeof x);
          if (x.tag != 'X' || x.index < 0 || x.index >= r.vertex_count) return fail(error, "bad index");
          idx[size_t(k)] = x.index;
        }
        s.faces.push_back(p);
        s.indices.push_back(std::move(idx));
      }
      faces += r.face_count;
      item.shell = int(out.shells.size());
      out.shells.push_back(std::move(s));
    } else {
      return fail(error, "unknown object record");
    }
    out.items.push_back(item);
  }
  if (open != 0) return fail(error, "insert not closed");
  if (faces != h.face_count) return fail(error, "face count differs");
  return true;
}
