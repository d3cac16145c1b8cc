// Reads a face file's records. Every count is checked against the bytes that remain before it
// sizes or skips anything, and inserts are bracketed without recursion.
#include "ov4acad/face_file.h"

#include <cstring>
#include <memory>

// Walks the bytes of a face file once from front to back and turns them into layers, items and
// shells. ac_read_face_file opens the bytes as a memory stream, then asks AcFaceStream for the
// header, the layers and the object records in that order. The stream's methods share one
// position, moved by take and skip, so they must be called in the order the data lies in the file;
// a failed call does not put the position back. Where a method accepts a null output, it steps
// over the data instead, which leaves the position the same as reading would.
AcFaceStream::AcFaceStream(FILE* f) : m_f(f) {
  // The length by seeking works for files on disk and for memory streams alike.
  const off_t at = f ? ftello(f) : -1;
  if (at < 0 || fseeko(f, 0, SEEK_END) != 0) return;
  const off_t end = ftello(f);
  fseeko(f, at, SEEK_SET);
  if (end >= at) m_size = uint64_t(end), m_at = uint64_t(at);
}

bool AcFaceStream::take(void* out, uint64_t n) {
  if (n > left()) return false;
  if (n == 0) return true;
  if (fread(out, 1, size_t(n), m_f) != size_t(n)) return false;
  m_at += n;
  return true;
}

bool AcFaceStream::skip(uint64_t n) {
  if (n > left()) return false;
  if (n == 0) return true;
  if (fseeko(m_f, off_t(n), SEEK_CUR) != 0) return false;
  m_at += n;
  return true;
}

bool AcFaceStream::header(ac_face_header& h, uint8_t* map) {
  if (!take(&h, sizeof h)) return false;
  return map ? take(map, 32) : skip(32);
}

bool AcFaceStream::layer(std::u16string* name) {
  uint8_t tag;
  uint16_t n;  // the whole word: names of 256 units and more keep the reader in step
  if (!take(&tag, 1) || !take(&n, 2)) return false;
  // The name's units plus a closing zero unit: a name of 3 units takes 3 * 2 + 2 = 8 bytes.
  if (!name) return skip(uint64_t(n) * 2 + 2);
  if (uint64_t(n) * 2 + 2 > left()) return false;
  name->assign(n, u'\0');
  uint16_t zero;
  return take(name->data(), uint64_t(n) * 2) && take(&zero, 2);
}

bool AcFaceStream::record(ac_face_object_record& r) { return take(&r, sizeof r); }
bool AcFaceStream::insert(ac_face_insert_ext& x) { return take(&x, sizeof x); }

bool AcFaceStream::vertices(int32_t count, double* xyz) {
  uint8_t v;
  // One tag byte precedes the points; after it they are laid out like normals, three doubles each,
  // so normals reads both.
  if (count < 0 || !take(&v, 1)) return false;
  return normals(count, xyz);
}

bool AcFaceStream::normals(int32_t count, double* xyz) {
  if (count < 0) return false;
  // Widened before multiplying: 100,000,000 points make 2,400,000,000 bytes, more than an int32_t
  // holds.
  const uint64_t n = uint64_t(count) * 24;
  return xyz ? take(xyz, n) : skip(n);
}

bool AcFaceStream::face(ac_face_polygon& p, std::vector<int32_t>& indices) {
  if (!take(&p, sizeof p) || p.index_count < 0) return false;
  if (uint64_t(p.index_count) * sizeof(ac_face_index) > left()) return false;
  indices.resize(size_t(p.index_count));
  for (int16_t k = 0; k < p.index_count; ++k) {
    ac_face_index x;
    if (!take(&x, sizeof x)) return false;
    indices[size_t(k)] = x.index;
  }
  return true;
}

// A lower bound, checked before the shell's arrays are sized: tag byte, points, normals if flag 8
// is set, and face records without their indices. Those are checked face by face in face().
bool AcFaceStream::shell_fits(const ac_face_object_record& r) const {
  if (r.vertex_count < 0 || r.face_count < 0) return false;
  const uint64_t points = uint64_t(r.vertex_count) * 24 * ((r.flags & 8) ? 2 : 1);
  return 1 + points + uint64_t(r.face_count) * sizeof(ac_face_polygon) <= left();
}

namespace {
bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}
}  // namespace

bool ac_read_face_file(const std::string& bytes, ac_face_file& out, std::string* error) {
  out = ac_face_file();
  // fmemopen may refuse a buffer of length zero, so empty input is answered first.
  if (bytes.empty()) return fail(error, "no header");
  std::unique_ptr<FILE, int (*)(FILE*)> f(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"), fclose);
  if (!f) return fail(error, "no header");
  AcFaceStream c(f.get());
  if (!c.header(out.header, out.colour_map)) return fail(error, "no header");
  const ac_face_header& h = out.header;
  if (h.tag != 'H') return fail(error, "no header");
  if (h.layer_count < 0 || h.record_count < 0 || h.face_count < 0) return fail(error, "negative count");
  // Every layer record takes at least 5 bytes, every object record 40.
  if (uint64_t(h.layer_count) * 5 > c.left()) return fail(error, "layer count beyond the file");
  for (int32_t i = 0; i < h.layer_count; ++i) {
    std::u16string name;
    if (!c.layer(&name)) return fail(error, "bad layer record");
    out.layers.push_back(std::move(name));
  }
  if (uint64_t(h.record_count) * sizeof(ac_face_object_record) > c.left())
    return fail(error, "record count beyond the file");
  int64_t open = 0, faces = 0;
  // The count covers inserts and their ends as well as shells: an insert around one shell is 3
  // records.
  for (int32_t i = 0; i < h.record_count; ++i) {
    ac_face_item item{};
    if (!c.record(item.record)) return fail(error, "short object record");
    const ac_face_object_record& r = item.record;
    if (r.tag == 'U') {
      if (!c.insert(item.insert)) return fail(error, "short insert");
      ++open;
    } else if (r.tag == 'O') {
      // Tested before the decrement, so an end at depth 0 fails and one at depth 1 closes the
      // insert.
      if (open-- == 0) return fail(error, "insert end without start");
    } else if (r.tag == 'E') {
      ac_face_shell s;
      s.record = r;
      if (!c.shell_fits(r)) return fail(error, "shell beyond the file");
      s.points.resize(size_t(r.vertex_count) * 3);
      if (!c.vertices(r.vertex_count, s.points.data())) return fail(error, "bad shell");
      if (r.flags & 8) {
        s.normals.resize(size_t(r.vertex_count) * 3);
        if (!c.normals(r.vertex_count, s.normals.data())) return fail(error, "bad shell");
      }
      s.faces.reserve(size_t(r.face_count));
      for (int32_t k = 0; k < r.face_count; ++k) {
        ac_face_polygon p;
        std::vector<int32_t> idx;
        if (!c.face(p, idx) || p.tag != 'P') return fail(error, "bad face record");
        // Indices count within their own shell: with 4 vertices, 0 to 3 pass and 4 fails.
        for (int32_t x : idx)
          if (x < 0 || x >= r.vertex_count) return fail(error, "bad index");
        s.faces.push_back(p);
        s.indices.push_back(std::move(idx));
      }
      faces += r.face_count;
      // Taken before the push, so it is the position this shell is about to get.
      item.shell = int(out.shells.size());
      out.shells.push_back(std::move(s));
    } else {
      return fail(error, "unknown object record");
    }
    out.items.push_back(item);
  }
  if (open != 0) return fail(error, "insert not closed");
  // Two shells of 6 and 4 faces need a header count of 10.
  if (faces != h.face_count) return fail(error, "face count differs");
  return true;
}
