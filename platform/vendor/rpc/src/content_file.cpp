// Reading and writing the content file. Every count read from a file is checked against the bytes
// left before it sizes an array (64-bit arithmetic), so a cut or hostile file is refused rather than
// read past its end or trusted for a huge allocation.
#include "rpc_content_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "ov_image_limits.h"

namespace rpc_content {
namespace {

// The two magics differ only in their last byte, so a parameter block handed to parse, or a
// content file handed to parse_parameters, is refused after its first four bytes.
constexpr char kMagic[4] = {'O', 'R', 'P', 'C'};
constexpr char kParameterMagic[4] = {'O', 'R', 'P', 'P'};
// Limits in bytes and entries that the reading side enforces. kMaxName bounds the content's name,
// parameter names and metadata keys alike. Writer does not check them, so a record with a 256-byte
// name can be written but is refused when read back.
constexpr uint32_t kMaxName = 255;
constexpr uint32_t kMaxParameters = 4096;
constexpr uint32_t kMaxMetadata = 64, kMaxMetadataText = 4096;

// A cursor over bytes that it does not own: the caller's buffer must outlive it. p_ and left_ move
// together, and each read compares its size with left_ before it touches p_. A failed read returns
// false and leaves its target partly filled or unset, so callers stop at the first false.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}

  bool bytes(void* out, uint64_t n) {
    if (n > left_) return fail("the file is cut short");
    if (n) std::memcpy(out, p_, size_t(n));
    p_ += n;
    left_ -= size_t(n);
    return true;
  }
  // Numbers are put together byte by byte, lowest first, so the result does not depend on the
  // host's byte order or on alignment. The bytes 05 00 00 00 give 5.
  bool u32(uint32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool f64(double& v) {
    uint8_t b[8];
    if (!bytes(b, 8)) return false;
    uint64_t u = 0;
    // Runs from the highest byte down, so that b[0] ends up as the lowest byte, matching
    // Writer::f64. The bits are then copied into the double, since a cast would convert the value
    // instead.
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    std::memcpy(&v, &u, 8);
    return true;
  }
  // A count of items of `itemBytes` each that must fit in what is left.
  bool count(uint32_t& n, uint64_t itemBytes) {
    if (!u32(n)) return false;
    // The product is taken in 64 bits because in 32 it could wrap to a small number: 0x20000000
    // items of 8 bytes would come out as 0. This is a lower bound on what the items need, so the
    // reads that follow still check for themselves.
    if (uint64_t(n) * itemBytes > left_) return fail("a count is larger than the file");
    return true;
  }
  bool text(std::string& s, uint32_t max) {
    uint32_t n;
    if (!count(n, 1)) return false;
    // count has already shown that n bytes are left, so this test only applies the field's own
    // limit. The copy below can then take the bytes straight from p_.
    if (n > max) return fail("a name is too long");
    s.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return true;
  }
  // The item count comes from the caller, not from the stream, because a mesh stores its counts
  // ahead of both arrays. Callers pass at most a few times a 32-bit count, so n * 8 cannot
  // overflow. The check comes before resize so that a bad count allocates nothing.
  bool reals(std::vector<double>& v, uint64_t n) {
    if (n * 8 > left_) return fail("an array is larger than the file");
    v.resize(size_t(n));
    for (double& d : v)
      if (!f64(d)) return false;
    return true;
  }
  bool ints(std::vector<int32_t>& v, uint64_t n) {
    if (n * 4 > left_) return fail("an array is larger than the file");
    v.resize(size_t(n));
    for (int32_t& i : v)
      if (!i32(i)) return false;
    return true;
  }
  // A block of exactly `expected` bytes, announced by its own byte count.
  bool block(std::vector<uint8_t>& v, uint64_t expected) {
    uint32_t n;
    if (!count(n, 1)) return false;
    // The announced count is redundant and must agree with the dimensions read earlier. A 4 x 4
    // RGBA picture must announce 4 * 4 * 4 = 64 bytes; 63 or 65 is refused even if the file holds
    // that many.
    if (n != expected) return fail("a picture's byte count does not match its size");
    v.assign(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return true;
  }
  // Keeps the first reason only, so a later failure on the way out cannot hide the cause. It
  // returns false so that a caller can report and leave in one statement.
  bool fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  size_t left() const { return left_; }
  const std::string& error() const { return error_; }

 private:
  const uint8_t* p_;
  size_t left_;
  std::string error_;
};

// With allowEmpty, 0 x 0 stands for "no picture" and passes. A size with just one side zero does
// not take that way out and goes to the range check like any other.
bool read_size(Reader& r, int32_t& w, int32_t& h, bool allowEmpty) {
  if (!r.i32(w) || !r.i32(h)) return false;
  if (allowEmpty && w == 0 && h == 0) return true;
  if (!ov_image_size_allowed(w, h)) return r.fail("a picture size is out of range");
  return true;
}

// An empty picture still carries its byte count, which must then be 0, since the expected size is
// 0 * 0 * channels.
bool read_picture(Reader& r, Picture& pic, int channels, bool allowEmpty) {
  if (!read_size(r, pic.width, pic.height, allowEmpty)) return false;
  return r.block(pic.pixels, uint64_t(pic.width) * uint64_t(pic.height) * uint64_t(channels));
}

bool read_mesh(Reader& r, Mesh& m, bool withMaxZ) {
  uint32_t nv, nf;
  // Both counts come before either array. A vertex is three 8-byte reals and a face six 4-byte
  // ints, hence 24 bytes for each.
  if (!r.count(nv, 24) || !r.count(nf, 24)) return false;
  if (withMaxZ && !r.f64(m.maxZ)) return false;
  if (!r.reals(m.vertices, uint64_t(nv) * 3) || !r.ints(m.faces, uint64_t(nf) * 6)) return false;
  // Only the first three ints of a face are vertex indices, so only they are checked; the other
  // three pass through as stored. The sign is tested first because a negative index would turn
  // into a large unsigned number. With nv = 4, the indices 0 to 3 are accepted.
  for (size_t f = 0; f < nf; ++f)
    for (int c = 0; c < 3; ++c)
      if (m.faces[f * 6 + c] < 0 || uint32_t(m.faces[f * 6 + c]) >= nv) return r.fail("a face names a missing vertex");
  return true;
}

bool read_parameters(Reader& r, std::vector<Parameter>& out) {
  uint32_t n;
  if (!r.count(n, 12)) return false;  // a name's length and a value at least
  if (n > kMaxParameters) return r.fail("too many parameters");
  out.resize(n);
  for (Parameter& p : out)
    if (!r.text(p.name, kMaxName) || !r.f64(p.value)) return false;
  return true;
}

// The mirror of Reader: the same byte order and the same length prefixes, appended to out. It
// validates nothing, so a record that breaks the reader's rules is written as it stands.
class Writer {
 public:
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void f64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(u >> (8 * i)));
  }
  void text(const std::string& s) {
    u32(uint32_t(s.size()));
    bytes(s.data(), s.size());
  }
  void block(const std::vector<uint8_t>& v) {
    u32(uint32_t(v.size()));
    bytes(v.data(), v.size());
  }
  void picture(const Picture& p) {
    u32(uint32_t(p.width));
    u32(uint32_t(p.height));
    block(p.pixels);
  }
  void mesh(const Mesh& m, bool withMaxZ) {
    u32(uint32_t(m.vertex_count()));
    u32(uint32_t(m.face_count()));
    if (withMaxZ) f64(m.maxZ);
    for (double d : m.vertices) f64(d);
    for (int32_t i : m.faces) u32(uint32_t(i));
  }
  void parameters(const std::vector<Parameter>& ps) {
    u32(uint32_t(ps.size()));
    for (const Parameter& p : ps) {
      text(p.name);
      f64(p.value);
    }
  }
  std::vector<uint8_t> out;
};

}  // namespace

// Resets out first, so nothing from an earlier parse survives. Fields are then filled in file
// order, and on failure out may hold the part read so far: use it only when the result is true.
// The order of reads must match serialise step for step.
bool parse(const uint8_t* data, size_t size, ContentFile& out, std::string* error) {
  out = ContentFile{};
  Reader r(data, size);
  // Every return after this point goes through done, which copies the reader's reason into error
  // on failure and leaves error untouched on success.
  auto done = [&](bool ok) {
    if (!ok && error) *error = r.error().empty() ? "malformed content file" : r.error();
    return ok;
  };
  char magic[4];
  if (!r.bytes(magic, 4)) return done(false);
  if (std::memcmp(magic, kMagic, 4) != 0) return done(r.fail("not a content file"));
  if (!r.i32(out.version)) return done(false);
  if (out.version < 1) return done(r.fail("unknown version"));
  if (!r.text(out.name, kMaxName) || !r.f64(out.width) || !r.f64(out.height) || !r.f64(out.pivotOffset))
    return done(false);
  uint32_t views, frames;
  if (!r.u32(views) || !r.u32(frames)) return done(false);
  // A picture size of 0 x 0 is accepted only when there are no pictures to which it could apply.
  if (!read_size(r, out.imageWidth, out.imageHeight, views == 0 || frames == 0)) return done(false);
  const uint64_t pictures = uint64_t(views) * frames;
  const uint64_t pictureBytes = uint64_t(out.imageWidth) * uint64_t(out.imageHeight) * 4;
  // Each picture is at least its 4-byte count: a count of pictures the file cannot hold is refused
  // before the list is sized.
  if (pictures > r.left() / 4 || views > INT32_MAX || frames > INT32_MAX) return done(r.fail("too many pictures"));
  out.views = int32_t(views);
  out.frames = int32_t(frames);
  out.images.resize(size_t(pictures));
  for (auto& img : out.images)
    if (!r.block(img, pictureBytes)) return done(false);
  if (!read_picture(r, out.preview, 3, true) || !read_mesh(r, out.previewMesh, true)) return done(false);
  if (out.version >= 5) {
    if (!read_mesh(r, out.renderMesh, false)) return done(false);
    uint32_t nt;
    // Four bytes is the least a texture takes: its flags word, with neither picture present.
    if (!r.count(nt, 4)) return done(false);
    out.textures.resize(nt);
    for (Texture& t : out.textures) {
      uint32_t flags;
      if (!r.u32(flags)) return done(false);
      // Bit 0 announces a colour picture and bit 1 an opacity picture, in that order in the file.
      // Another bit would mean data this reader cannot step over, so it is refused instead of
      // ignored.
      if (flags & ~3u) return done(r.fail("unknown texture channels"));
      t.hasColour = flags & 1;
      t.hasOpacity = flags & 2;
      if (t.hasColour && !read_picture(r, t.colour, 3, false)) return done(false);
      if (t.hasOpacity && !read_picture(r, t.opacity, 1, false)) return done(false);
      if (t.hasColour && t.hasOpacity && (t.colour.width != t.opacity.width || t.colour.height != t.opacity.height))
        return done(r.fail("an opacity picture differs in size from its colour picture"));
    }
    uint32_t nuv, nuf;
    // A uv vertex is two 8-byte reals and a uv face four 4-byte ints, so both take 16 bytes.
    if (!r.count(nuv, 16) || !r.count(nuf, 16)) return done(false);
    if (!r.reals(out.uvVertices, uint64_t(nuv) * 2) || !r.ints(out.uvFaces, uint64_t(nuf) * 4)) return done(false);
    for (size_t f = 0; f < nuf; ++f) {
      for (int c = 0; c < 3; ++c)
        if (out.uvFaces[f * 4 + c] < 0 || uint32_t(out.uvFaces[f * 4 + c]) >= nuv)
          return done(r.fail("a uv face names a missing uv vertex"));
      // The fourth int picks the texture. With two textures it may be 0 or 1; with none, a single
      // uv face is enough to refuse the file.
      if (out.uvFaces[f * 4 + 3] < 0 || uint32_t(out.uvFaces[f * 4 + 3]) >= nt)
        return done(r.fail("a uv face names a missing texture"));
    }
    if (!read_parameters(r, out.parameters)) return done(false);
  }
  if (out.version >= 6) {
    uint32_t n;
    if (!r.count(n, 8)) return done(false);  // two lengths at least
    if (n > kMaxMetadata) return done(r.fail("too many metadata texts"));
    out.metadata.resize(n);
    for (auto& [key, value] : out.metadata)
      if (!r.text(key, kMaxName) || !r.text(value, kMaxMetadataText)) return done(false);
  }
  // Leftover bytes mean that the layout read is not the one written, for example a version number
  // below what the file really holds.
  if (r.left() != 0) return done(r.fail("bytes after the end of the content"));
  return done(true);
}

bool read_file(const std::string& hostPath, ContentFile& out, std::string* error) {
  // Opened at its end so that tellg gives the size, which is checked before the buffer is
  // allocated. An empty file gets as far as parse, which refuses it as cut short.
  std::ifstream f(hostPath, std::ios::binary | std::ios::ate);
  if (!f) {
    if (error) *error = "cannot open the file";
    return false;
  }
  const std::streamoff size = f.tellg();
  if (size < 0 || uint64_t(size) > kMaxContentFileBytes) {
    if (error) *error = "the file is too large";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  f.seekg(0);
  if (!f.read(reinterpret_cast<char*>(bytes.data()), size)) {
    if (error) *error = "cannot read the file";
    return false;
  }
  return parse(bytes.data(), bytes.size(), out, error);
}

// The number of images is not written: the reader expects views * frames blocks, so images must
// hold exactly that many for the file to parse. Sections for versions 5 and 6 are left out below
// those versions, even if the record has them filled.
std::vector<uint8_t> serialise(const ContentFile& c) {
  Writer w;
  w.bytes(kMagic, 4);
  w.u32(uint32_t(c.version));
  w.text(c.name);
  w.f64(c.width);
  w.f64(c.height);
  w.f64(c.pivotOffset);
  w.u32(uint32_t(c.views));
  w.u32(uint32_t(c.frames));
  w.u32(uint32_t(c.imageWidth));
  w.u32(uint32_t(c.imageHeight));
  for (const auto& img : c.images) w.block(img);
  w.picture(c.preview);
  w.mesh(c.previewMesh, true);
  if (c.version >= 5) {
    w.mesh(c.renderMesh, false);
    w.u32(uint32_t(c.textures.size()));
    for (const Texture& t : c.textures) {
      w.u32((t.hasColour ? 1u : 0u) | (t.hasOpacity ? 2u : 0u));
      if (t.hasColour) w.picture(t.colour);
      if (t.hasOpacity) w.picture(t.opacity);
    }
    w.u32(uint32_t(c.uvVertices.size() / 2));
    w.u32(uint32_t(c.uvFaces.size() / 4));
    for (double d : c.uvVertices) w.f64(d);
    for (int32_t i : c.uvFaces) w.u32(uint32_t(i));
    w.parameters(c.parameters);
  }
  if (c.version >= 6) {
    w.u32(uint32_t(c.metadata.size()));
    for (const auto& [key, value] : c.metadata) {
      w.text(key);
      w.text(value);
    }
  }
  // out is a member of a local, which a plain return would copy; the move hands the buffer over.
  return std::move(w.out);
}

bool write_file(const std::string& hostPath, const ContentFile& content) {
  const std::vector<uint8_t> bytes = serialise(content);
  std::ofstream f(hostPath, std::ios::binary | std::ios::trunc);
  // The flush is part of the result, so that an error in writing out buffered bytes is reported
  // and not lost when the stream closes.
  return f && f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) && f.flush();
}

std::vector<uint8_t> serialise_parameters(const std::vector<Parameter>& parameters) {
  Writer w;
  w.bytes(kParameterMagic, 4);
  w.parameters(parameters);
  return std::move(w.out);
}

bool parse_parameters(const uint8_t* data, size_t size, std::vector<Parameter>& out) {
  Reader r(data, size);
  char magic[4];
  std::vector<Parameter> ps;
  // Reads into a local list, so out keeps its old contents unless the whole block is valid and has
  // no bytes after it.
  if (!r.bytes(magic, 4) || std::memcmp(magic, kParameterMagic, 4) != 0 || !read_parameters(r, ps) || r.left() != 0)
    return false;
  out = std::move(ps);
  return true;
}

ContentFile make_fixture(int32_t version, int32_t views, int32_t frames, int32_t width, int32_t height) {
  ContentFile c;
  c.version = version;
  c.name = "Fixture Person";
  c.width = 24;
  c.height = 70;
  c.pivotOffset = 250;
  c.views = views;
  c.frames = frames;
  c.imageWidth = width;
  c.imageHeight = height;
  // Rows are stored bottom row first: the upper half of the picture is the second half of the rows.
  for (int f = 0; f < frames; ++f)
    for (int v = 0; v < views; ++v) {
      // Frames form the outer loop, which gives the index frame * views + view that the record
      // asks for.
      std::vector<uint8_t> img(size_t(width) * height * 4);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          uint8_t* p = &img[(size_t(y) * width + x) * 4];
          // With height 4, rows 2 and 3 are red. With an odd height the middle row is red too: for
          // 5, rows 2 to 4.
          const bool upper = y >= height / 2;
          p[0] = upper ? 255 : uint8_t(v * 16);
          p[1] = upper ? 0 : uint8_t(v * 16);
          // Blue also carries the frame, so that frames of one view can be told apart: view 3,
          // frame 2 has the lower colour 48, 48, 50. View 16 wraps round to 0.
          p[2] = upper ? 0 : uint8_t(v * 16 + f);
          p[3] = 255;
        }
      c.images.push_back(std::move(img));
    }
  c.preview.width = 4;
  c.preview.height = 4;
  c.preview.pixels.assign(4 * 4 * 3, 0);
  for (int i = 0; i < 16; ++i) c.preview.pixels[size_t(i) * 3 + (i < 8 ? 2 : 0)] = 255;  // blue below, red above
  // A unit square standing in the plane y = 0, split along the diagonal from vertex 0 to vertex 2.
  // Its highest z is 1, which maxZ repeats.
  c.previewMesh.vertices = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
  c.previewMesh.faces = {0, 1, 2, 1, 1, 1, 0, 2, 3, 1, 1, 1};
  c.previewMesh.maxZ = 1;
  if (version >= 5) {
    // The same split on a square 24 wide, centred on x = 0, and 70 high, in step with the width
    // and height set above.
    c.renderMesh.vertices = {-12, 0, 0, 12, 0, 0, 12, 0, 70, -12, 0, 70};
    c.renderMesh.faces = {0, 1, 2, 0, 0, 0, 0, 2, 3, 0, 0, 0};
    Texture red;
    red.hasColour = true;
    red.colour.width = 2;
    red.colour.height = 2;
    red.colour.pixels = {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};  // blue lower row, red upper row
    Texture leaf = red;
    leaf.hasOpacity = true;
    leaf.opacity.width = 2;
    leaf.opacity.height = 2;
    leaf.opacity.pixels = {14, 15, 255, 0};
    c.textures = {red, leaf};
    c.uvVertices = {0, 0, 1, 0, 1, 1, 0, 1};
    // The first triangle uses texture 0 and the second texture 1, so both textures are referred
    // to.
    c.uvFaces = {0, 1, 2, 0, 0, 2, 3, 1};
    c.parameters = {{"Height", 70}};
  }
  return c;
}

}  // namespace rpc_content
