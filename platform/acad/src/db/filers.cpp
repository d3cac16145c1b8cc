// The two filers and the base classes' filing: drawing-file items carry their type, DXF items are
// groups. Built-in classes file their groups whole; custom classes file the base data first.
#include "db_internal.h"
#include "acdbads.h"

#include <cmath>
#include <cstring>

using namespace ovacad;

// Turns objects into typed bytes or lists of groups and back, and builds the whole drawing file
// from the byte form. The base dwgOutFields and dwgInFields go through the same items in the same
// order, so a change to one needs its match in the other. write_dwg wraps each live object's items
// in a chunk after the header variables, classes and table handles. read_dwg first creates the
// objects under their handles and then reads their chunks, because these refer to other objects by
// handle. Status and failing position are kept in the filer, and from them come the messages with
// byte offsets.
resbuf* group_to_resbuf(const Group& g, AcDbDatabase* db);
bool resbuf_to_group(const resbuf* rb, Group& g, AcDbDatabase* db);

namespace ovacad {

// ---- Angles at the file's edge ----------------------------------------------------------------
int file_angle_code(std::string_view dxfType) {
  // Gives the group code of the one angle that is held in radians in memory and in degrees in the
  // file. The callers test the result as a condition, so 0 stands for a type with no such angle.
  if (dxfType == "INSERT" || dxfType == "VIEW") return 50;
  if (dxfType == "VPORT") return 51;
  return 0;
}

namespace {
double file_degrees_to_radians(double degrees) { return degrees * M_PI / 180; }
// The shortest number of degrees that reads back as exactly these radians, so that a drawing read
// and written again keeps the figures its file had.
double radians_to_file_degrees(double radians) {
  // Tries the angle with 0 to 15 decimals and takes the first figure that converts back to the
  // identical double. An angle read as 22.5 degrees fails as a whole number, then at scale 10
  // becomes 225 / 10 = 22.5 and matches.
  const double degrees = radians * 180 / M_PI;
  // An infinite or NaN angle could not pass the test below, so it is handed back at once.
  if (!std::isfinite(degrees)) return degrees;
  double scale = 1;
  for (int digits = 0; digits <= 15; ++digits, scale *= 10) {
    const double shorter = std::round(degrees * scale) / scale;
    // The comparison is exact on purpose: a tolerance would let the angle drift a little with each
    // save. A huge angle can overflow when scaled, which the finite test catches.
    if (std::isfinite(shorter) && file_degrees_to_radians(shorter) == radians) return shorter;
  }
  return degrees;
}
}  // namespace

void angles_from_file(std::string_view dxfType, Groups& g) {
  // Must run once per read, since a second pass would shrink the angle again. A group of another
  // kind under the same code is left as it is.
  if (const int code = file_angle_code(dxfType))
    if (Group* a = find_group(g, code); a && a->kind == GKind::Real) a->setReal(file_degrees_to_radians(a->r()));
}
void angles_to_file(std::string_view dxfType, Groups& g) {
  // Overwrites the group in place, so a caller that wants to keep its radians passes a copy.
  if (const int code = file_angle_code(dxfType))
    if (Group* a = find_group(g, code); a && a->kind == GKind::Real) a->setReal(radians_to_file_degrees(a->r()));
}

// These numbers are written into the file before each item, so changing one makes existing files
// unreadable. Different tags for values of the same width, such as handles and the four kinds of
// reference, let a read in the wrong order be noticed.
enum Tag : uint8_t {
  kTagReal = 1, kTagInt32 = 2, kTagInt16 = 3, kTagInt8 = 4, kTagText = 5, kTagBChunk = 6, kTagHandle = 7,
  kTagHardOwner = 8, kTagSoftOwner = 9, kTagHardPointer = 10, kTagSoftPointer = 11, kTag3Real = 12,
  kTagInt64 = 13, kTagBool = 14, kTagBoolean = 15,
};

// ---- Drawing-file filer -----------------------------------------------------------------------
class ItemFiler : public AcDbDwgFiler {
 public:
  // Writing.
  explicit ItemFiler(AcDbDatabase* db, AcDb::FilerType type = AcDb::kFileFiler)
      : m_db(db), m_in(nullptr), m_type(type) {}
  // Reading from in[pos..].
  ItemFiler(AcDbDatabase* db, const std::string* in, size_t pos, AcDb::FilerType type = AcDb::kFileFiler)
      : m_db(db), m_in(in), m_pos(pos), m_type(type) {}
  // Reading from a copy of its own.
  ItemFiler(AcDbDatabase* db, std::string in, AcDb::FilerType type)
      : m_db(db), m_own(std::move(in)), m_in(&m_own), m_type(type) {}

  // A failure sticks: later reads return the same status and do not move, so a class may read all
  // its fields and check once at the end. Writes take no notice of the status.
  Acad::ErrorStatus filerStatus() const override { return m_status; }
  AcDb::FilerType filerType() const override { return m_type; }
  void setFilerStatus(Acad::ErrorStatus es) override { m_status = es; }
  void resetFilerStatus() override { m_status = Acad::eOk; }
  AcDbDatabase* database() const override { return m_db; }
  const std::string& bytes() const { return m_out; }
  std::string& bytes() { return m_out; }
  size_t pos() const { return m_pos; }
  size_t failedAt() const { return m_failedAt; }

  template <class T>
  Acad::ErrorStatus put(Tag tag, T v) {
    // An item is one tag byte and the raw value, so a 16-bit integer takes 3 bytes, a 32-bit one
    // 5, and a double or handle 9. The minimum sizes given to readCount are built from these
    // figures.
    m_out.push_back(char(tag));
    m_out.append(reinterpret_cast<const char*>(&v), sizeof v);  // little-endian host
    return Acad::eOk;
  }
  template <class T>
  Acad::ErrorStatus get(Tag tag, T* v) {
    if (m_status != Acad::eOk) return m_status;
    // Length and tag are checked before anything is copied, and a failed read leaves both the
    // position and the caller's value alone. At position 6 of 10 bytes a 32-bit integer fails,
    // since 6 + 1 + 4 is 11.
    if (!m_in || m_pos + 1 + sizeof(T) > m_in->size() || uint8_t((*m_in)[m_pos]) != tag) return fail();
    std::memcpy(v, m_in->data() + m_pos + 1, sizeof(T));
    m_pos += 1 + sizeof(T);
    return Acad::eOk;
  }
  Acad::ErrorStatus fail() {
    // Only the first failure sets the position, so the message points to where the trouble began
    // and not to a later read that failed because of it.
    if (m_status == Acad::eOk) m_failedAt = m_pos;
    m_status = Acad::eDwgObjectImproperlyRead;
    return m_status;
  }

  Acad::ErrorStatus readInt8(int8_t* v) override { return get(kTagInt8, v); }
  Acad::ErrorStatus writeInt8(int8_t v) override { return put(kTagInt8, v); }
  Acad::ErrorStatus readInt16(int16_t* v) override { return get(kTagInt16, v); }
  Acad::ErrorStatus writeInt16(int16_t v) override { return put(kTagInt16, v); }
  Acad::ErrorStatus readInt32(int32_t* v) override { return get(kTagInt32, v); }
  Acad::ErrorStatus writeInt32(int32_t v) override { return put(kTagInt32, v); }
  Acad::ErrorStatus readInt64(int64_t* v) override { return get(kTagInt64, v); }
  Acad::ErrorStatus writeInt64(int64_t v) override { return put(kTagInt64, v); }
  // Signed and unsigned integers of one width share a tag, so a value written as one can be read
  // as the other with the same bits.
  Acad::ErrorStatus readUInt16(uint16_t* v) override { return get(kTagInt16, v); }
  Acad::ErrorStatus writeUInt16(uint16_t v) override { return put(kTagInt16, v); }
  Acad::ErrorStatus readUInt32(uint32_t* v) override { return get(kTagInt32, v); }
  Acad::ErrorStatus writeUInt32(uint32_t v) override { return put(kTagInt32, v); }
  Acad::ErrorStatus readBool(bool* v) override {
    // The byte is read as a number first, because copying a value other than 0 or 1 straight into
    // a bool would be undefined.
    uint8_t b = 0;
    Acad::ErrorStatus es = get(kTagBool, &b);
    if (es == Acad::eOk) *v = b != 0;
    return es;
  }
  Acad::ErrorStatus writeBool(bool v) override { return put(kTagBool, uint8_t(v ? 1 : 0)); }
  Acad::ErrorStatus readBoolean(Adesk::Boolean* v) override { return get(kTagBoolean, v); }
  Acad::ErrorStatus writeBoolean(Adesk::Boolean v) override { return put(kTagBoolean, v); }
  Acad::ErrorStatus readDouble(double* v) override { return get(kTagReal, v); }
  Acad::ErrorStatus writeDouble(double v) override { return put(kTagReal, v); }
  Acad::ErrorStatus readPoint3d(AcGePoint3d* v) override {
    double d[3];
    // The three doubles are one item of 25 bytes with a single tag. Vectors go through the same
    // pair of methods, so points and vectors are interchangeable in the data.
    Acad::ErrorStatus es = get(kTag3Real, &d);
    if (es == Acad::eOk) *v = AcGePoint3d(d[0], d[1], d[2]);
    return es;
  }
  Acad::ErrorStatus writePoint3d(const AcGePoint3d& v) override {
    const double d[3] = {v.x, v.y, v.z};
    m_out.push_back(char(kTag3Real));
    m_out.append(reinterpret_cast<const char*>(d), sizeof d);
    return Acad::eOk;
  }
  Acad::ErrorStatus readVector3d(AcGeVector3d* v) override {
    AcGePoint3d p;
    Acad::ErrorStatus es = readPoint3d(&p);
    if (es == Acad::eOk) *v = AcGeVector3d(p.x, p.y, p.z);
    return es;
  }
  Acad::ErrorStatus writeVector3d(const AcGeVector3d& v) override { return writePoint3d(AcGePoint3d(v.x, v.y, v.z)); }

  Acad::ErrorStatus readString(std::u16string& v) override {
    uint32_t n = 0;
    if (m_status != Acad::eOk) return m_status;
    // The 5 bytes are the tag and a 32-bit count of UTF-16 units, not of bytes.
    if (!m_in || m_pos + 5 > m_in->size() || uint8_t((*m_in)[m_pos]) != kTagText) return fail();
    std::memcpy(&n, m_in->data() + m_pos + 1, 4);
    // Checked before the resize, so a damaged count cannot ask for a huge allocation. The product
    // is taken in 64 bits because a large count doubled would wrap in 32. Three characters take 5
    // + 6 = 11 bytes.
    if (uint64_t(n) * 2 > m_in->size() - m_pos - 5 || uint64_t(n) * 2 > kMaxFileItem) return fail();
    v.resize(n);
    std::memcpy(v.data(), m_in->data() + m_pos + 5, size_t(n) * 2);
    m_pos += 5 + size_t(n) * 2;
    return Acad::eOk;
  }
  // On success the caller owns a newly allocated string; on failure it gets null. The copy is made
  // from a C string, so it ends at the first zero character.
  Acad::ErrorStatus readString(ACHAR** v) override {
    std::u16string s;
    Acad::ErrorStatus es = readString(s);
    *v = es == Acad::eOk ? acutNewString(s.c_str()) : nullptr;
    return es;
  }
  Acad::ErrorStatus writeString(const ACHAR* v) override {
    // A null pointer is filed as empty text, so it comes back as an empty string and not as null.
    const std::u16string s = v ? v : u"";
    const uint32_t n = uint32_t(s.size());
    m_out.push_back(char(kTagText));
    m_out.append(reinterpret_cast<const char*>(&n), 4);
    m_out.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    return Acad::eOk;
  }
  Acad::ErrorStatus readBinaryChunk(std::vector<uint8_t>& v) override {
    uint32_t n = 0;
    if (m_status != Acad::eOk) return m_status;
    if (!m_in || m_pos + 5 > m_in->size() || uint8_t((*m_in)[m_pos]) != kTagBChunk) return fail();
    std::memcpy(&n, m_in->data() + m_pos + 1, 4);
    // Here the count is in bytes, unlike the character count of a string.
    if (uint64_t(n) > m_in->size() - m_pos - 5 || n > kMaxFileItem) return fail();
    v.assign(m_in->begin() + long(m_pos + 5), m_in->begin() + long(m_pos + 5 + n));
    m_pos += 5 + n;
    return Acad::eOk;
  }
  Acad::ErrorStatus writeBinaryChunk(const void* data, uint32_t size) override {
    m_out.push_back(char(kTagBChunk));
    m_out.append(reinterpret_cast<const char*>(&size), 4);
    // An empty chunk still gets its tag and count, and its data pointer may be null.
    if (size) m_out.append(static_cast<const char*>(data), size);
    return Acad::eOk;
  }
  Acad::ErrorStatus readBytes(void* data, uint32_t size) override {
    std::vector<uint8_t> v;
    Acad::ErrorStatus es = readBinaryChunk(v);
    if (es != Acad::eOk) return es;
    // The stored length must be exactly the one asked for; otherwise the copy would overrun the
    // caller's buffer or leave part of it unset.
    if (v.size() != size) return fail();
    if (size) std::memcpy(data, v.data(), size);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeBytes(const void* data, uint32_t size) override { return writeBinaryChunk(data, size); }

  Acad::ErrorStatus readAcDbHandle(AcDbHandle* h) override {
    uint64_t v = 0;
    Acad::ErrorStatus es = get(kTagHandle, &v);
    if (es == Acad::eOk) *h = AcDbHandle(v);
    return es;
  }
  Acad::ErrorStatus writeAcDbHandle(const AcDbHandle& h) override { return put(kTagHandle, h.value()); }
  Acad::ErrorStatus readHandle(Tag tag, uint64_t* h) { return get(tag, h); }
  Acad::ErrorStatus writeHandle(Tag tag, uint64_t h) { return put(tag, h); }
  Acad::ErrorStatus readId(Tag tag, AcDbObjectId* id) {
    uint64_t h = 0;
    Acad::ErrorStatus es = get(tag, &h);
    if (es != Acad::eOk) return es;
    // A handle the database does not hold gives a null id and still eOk. That is why the objects
    // of a file have to exist before their data is read.
    Stub* s = h && m_db ? m_db->impl()->lookup(h) : nullptr;
    *id = AcDbObjectId(s);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeId(Tag tag, const AcDbObjectId& id) { return put(tag, uint64_t(id.handle())); }
  Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id) override { return readId(kTagHardOwner, id); }
  Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) override { return writeId(kTagHardOwner, id); }
  Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id) override { return readId(kTagSoftOwner, id); }
  Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) override { return writeId(kTagSoftOwner, id); }
  Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) override { return readId(kTagHardPointer, id); }
  Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) override { return writeId(kTagHardPointer, id); }
  Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id) override { return readId(kTagSoftPointer, id); }
  Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) override { return writeId(kTagSoftPointer, id); }

  // Groups as items: the code, then the value in the item type of its kind.
  void writeGroup(const Group& g) {
    // The kind itself is not filed. The reader works it out from the code and the DXF type, so
    // both sides must agree on the type, or the tag of the value will not match.
    writeInt16(g.code);
    switch (g.kind) {
      case GKind::Str: writeString(u16(g.s()).c_str()); break;
      case GKind::Real: writeDouble(g.r()); break;
      case GKind::Point:
        // All three coordinates are filed whatever the dimension, so the dimension goes first to
        // let a 2D point come back as one.
        writeInt8(int8_t(g.dim));
        writePoint3d(AcGePoint3d(g.p()[0], g.p()[1], g.p()[2]));
        break;
      case GKind::Int16: writeInt16(int16_t(g.i())); break;
      case GKind::Int32: writeInt32(int32_t(g.i())); break;
      case GKind::Int64: writeInt64(g.i()); break;
      case GKind::Bool: writeBool(g.i() != 0); break;
      case GKind::Bin: writeBinaryChunk(g.bin().data(), uint32_t(g.bin().size())); break;
      case GKind::Handle: writeHandle(kTagHandle, g.h()); break;
    }
  }
  bool readGroup(Group& g, std::string_view dxfType) {
    int16_t code = 0;
    if (readInt16(&code) != Acad::eOk) return false;
    g = Group();
    g.code = code;
    // The kind decides which item is expected next. A group filed under another kind fails on its
    // tag instead of being misread.
    g.kind = group_kind(dxfType, code);
    switch (g.kind) {
      case GKind::Str: {
        std::u16string s;
        if (readString(s) != Acad::eOk) return false;
        g.setText(u8(s));
        return true;
      }
      case GKind::Real: {
        double v;
        if (readDouble(&v) != Acad::eOk) return false;
        g.setReal(v);
        return true;
      }
      case GKind::Point: {
        int8_t dim = 3;
        AcGePoint3d p;
        if (readInt8(&dim) != Acad::eOk || readPoint3d(&p) != Acad::eOk) return false;
        // The bytes were well formed but the value is not, so the failure has to be recorded by
        // hand for the caller to see it in the filer's status.
        if (dim != 2 && dim != 3) return fail(), false;
        g.dim = uint8_t(dim);
        g.setPoint(p.x, p.y, p.z);
        return true;
      }
      case GKind::Int16: {
        int16_t v;
        if (readInt16(&v) != Acad::eOk) return false;
        g.setInt(v);
        return true;
      }
      case GKind::Int32: {
        int32_t v;
        if (readInt32(&v) != Acad::eOk) return false;
        g.setInt(v);
        return true;
      }
      case GKind::Int64: {
        int64_t v;
        if (readInt64(&v) != Acad::eOk) return false;
        g.setInt(v);
        return true;
      }
      case GKind::Bool: {
        bool b;
        if (readBool(&b) != Acad::eOk) return false;
        g.setInt(b);
        return true;
      }
      case GKind::Bin: {
        std::vector<uint8_t> v;
        if (readBinaryChunk(v) != Acad::eOk) return false;
        g.setBinary(v.data(), v.size());
        return true;
      }
      case GKind::Handle: {
        uint64_t v;
        if (readHandle(kTagHandle, &v) != Acad::eOk) return false;
        g.setHandle(v);
        return true;
      }
    }
    return false;
  }
  // The minimum size lets an impossible count be refused before memory is set aside for it. With
  // 100 bytes left and items of at least 9, a count of 11 passes (99 bytes) and 12 fails (108). A
  // minimum that is too large would refuse good data; one that is too small merely weakens the
  // test.
  bool readCount(uint32_t& n, uint64_t minItemBytes) {
    int32_t v = 0;
    if (readInt32(&v) != Acad::eOk) return false;
    // Every item takes bytes: a count the rest of the record cannot hold is damage.
    if (v < 0 || uint64_t(v) * minItemBytes > m_in->size() - m_pos) return fail(), false;
    n = uint32_t(v);
    return true;
  }
  void writeGroups(const Groups& g) {
    writeInt32(int32_t(g.size()));
    for (const Group& x : g) writeGroup(x);
  }
  // Groups of a record of the given DXF type (empty for extended data and header variables).
  bool readGroups(Groups& g, std::string_view dxfType = {}) {
    uint32_t n = 0;
    // The smallest group is 5 bytes, 3 for the code and 2 for a bool, so 4 is a floor below it.
    if (!readCount(n, 4)) return false;
    g.clear();
    g.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      Group x;
      // A failure leaves the groups read so far in the list, so the caller must go by the result
      // and not by the contents.
      if (!readGroup(x, dxfType)) return false;
      g.push_back(std::move(x));
    }
    return true;
  }
  bool atEnd() const { return m_in && m_pos >= m_in->size(); }

 private:
  AcDbDatabase* m_db;
  std::string m_own;
  const std::string* m_in;
  size_t m_pos = 0;
  AcDb::FilerType m_type = AcDb::kFileFiler;
  size_t m_failedAt = 0;
  std::string m_out;
  Acad::ErrorStatus m_status = Acad::eOk;
};

// ---- DXF filer --------------------------------------------------------------------------------
class GroupDxfFiler : public AcDbDxfFiler {
 public:
  GroupDxfFiler(AcDbDatabase* db, const Groups* in) : m_db(db), m_in(in) {}
  Acad::ErrorStatus filerStatus() const override { return m_status; }
  void setError(Acad::ErrorStatus es, const ACHAR* message) override {
    m_status = es;
    m_message = message ? message : u"";
  }
  AcDbDatabase* database() const override { return m_db; }
  Acad::ErrorStatus readResBuf(resbuf* rb) override {
    if (!m_in || m_pos >= m_in->size()) {
      // The end of the data is not an error: it is reported as type -1 with eOk.
      rb->restype = -1;
      return Acad::eOk;
    }
    resbuf* tmp = group_to_resbuf((*m_in)[m_pos++], m_db);
    *rb = *tmp;
    // The struct was copied as it is, so rb now holds whatever the value points to. Just the node
    // is freed, and the link is cleared so that rb stands alone.
    rb->rbnext = nullptr;
    free(tmp);
    return Acad::eOk;
  }
  void pushBackItem() override {
    if (m_pos > 0) --m_pos;
  }
  bool atEOF() override { return !m_in || m_pos >= m_in->size(); }
  bool atSubclassData(const ACHAR* name) override {
    if (atEOF()) return false;
    const Group& g = (*m_in)[m_pos];
    // The marker is consumed when the name matches, ignoring case. On a mismatch the position
    // stays, so a class can test for another name.
    if (g.code != 100 || !iequal(u16(g.s()), name ? name : u"")) return false;
    ++m_pos;
    return true;
  }
  const Group* peek() const { return atEOFc() ? nullptr : &(*m_in)[m_pos]; }
  bool atEOFc() const { return !m_in || m_pos >= m_in->size(); }
  // Moves on without a bounds check, so callers peek for a group first.
  void skip() { ++m_pos; }
  // Hands over the unread groups and moves to the end, so afterwards the filer reports end of
  // data.
  Groups rest() {
    Groups r;
    if (m_in) r.assign(m_in->begin() + long(m_pos), m_in->end());
    if (m_in) m_pos = m_in->size();
    return r;
  }

  Acad::ErrorStatus put(Group g) {
    // Output collects in a list of its own, apart from the groups being read.
    m_out.push_back(std::move(g));
    return Acad::eOk;
  }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, const ACHAR* v) override { return put(Group::str(c, u8(v))); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, double v) override { return put(Group::real(c, v)); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, const AcGePoint3d& v) override { return put(Group::point(c, v.x, v.y, v.z)); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, const AcGeVector3d& v) override { return put(Group::point(c, v.x, v.y, v.z)); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, int16_t v) override { return put(Group::integer(c, v)); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, int32_t v) override { return put(Group::integer(c, v)); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, bool v) override { return put(Group::integer(c, v ? 1 : 0)); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, const AcDbObjectId& v) override { return put(Group::handle(c, v.handle())); }
  Acad::ErrorStatus writeItem(AcDb::DxfCode c, const void* bytes, uint32_t size) override {
    return put(Group::binary(c, bytes, size));
  }
  Groups& out() { return m_out; }
  const std::u16string& message() const { return m_message; }

 private:
  AcDbDatabase* m_db;
  const Groups* m_in;
  size_t m_pos = 0;
  Groups m_out;
  Acad::ErrorStatus m_status = Acad::eOk;
  std::u16string m_message;
};

}  // namespace ovacad

// ---- Base filing ------------------------------------------------------------------------------
Acad::ErrorStatus AcDbObject::dwgOutFields(AcDbDwgFiler* filer) const {
  // The base data needs the group and handle methods of this filer, so another implementation of
  // the interface is refused.
  auto* f = dynamic_cast<ItemFiler*>(filer);
  if (!f) return Acad::eInvalidInput;
  const ObjData* d = impl();
  f->writeInt32(int32_t(d->reactors.size()));
  for (uint64_t h : d->reactors) f->writeHandle(kTagSoftPointer, h);
  // Written even when there is no dictionary, as handle 0, because the reader expects an item in
  // this place.
  f->writeHandle(kTagHardOwner, d->rare().xdict);
  f->writeInt32(int32_t(d->xdata.size()));
  for (const XApp& a : d->xdata) {
    f->writeString(u16(a.name).c_str());
    f->writeGroups(a.groups);
  }
  // Degrees are for the file alone, and the change is made on a copy so that the object in memory
  // keeps its radians. Filers of other types get the data as it stands, and dwgInFields skips the
  // conversion under the same condition.
  if (d->builtin && f->filerType() == AcDb::kFileFiler && file_angle_code(dxf_name_of(this))) {
    Groups g = d->data;
    angles_to_file(dxf_name_of(this), g);
    f->writeGroups(g);
  } else {
    f->writeGroups(d->data);
  }
  if (d->builtin) {
    // The count comes before the handles, so erased children must be left out by the same test in
    // both loops; a difference would put the reader out of step.
    int32_t live = 0;
    for (Stub* s : d->children) live += !s->obj->impl()->erased;
    f->writeInt32(live);
    for (Stub* s : d->children)
      if (!s->obj->impl()->erased) f->writeHandle(kTagHandle, s->handle);
    // The three markers are written in a fixed order, with handle 0 for one that is absent.
    f->writeHandle(kTagHandle, d->rare().blockBegin ? d->rare().blockBegin->handle : 0);
    f->writeHandle(kTagHandle, d->rare().blockEnd ? d->rare().blockEnd->handle : 0);
    f->writeHandle(kTagHandle, d->rare().seqend ? d->rare().seqend->handle : 0);
    int32_t liveEntries = 0;
    for (const DictEntry& e : d->entries) liveEntries += !e.stub->obj->impl()->erased;
    f->writeInt32(liveEntries);
    for (const DictEntry& e : d->entries) {
      if (e.stub->obj->impl()->erased) continue;
      f->writeString(u16(e.key).c_str());
      f->writeInt16(e.code);
      f->writeHandle(kTagHandle, e.stub->handle);
    }
  }
  // These are the bytes the base read left over when the proxy was loaded. They are already tagged
  // items, so they go in unchanged and a proxy gives back the class data it was read with.
  if (d->rare().proxy) f->bytes().append(reinterpret_cast<const char*>(d->rare().proxy->dwgRest.data()), d->rare().proxy->dwgRest.size());
  return f->filerStatus();
}

Acad::ErrorStatus AcDbObject::dwgInFields(AcDbDwgFiler* filer) {
  auto* f = dynamic_cast<ItemFiler*>(filer);
  if (!f) return Acad::eInvalidInput;
  ObjData* d = impl();
  DbImpl* db = filer->database() ? filer->database()->impl() : nullptr;
  uint32_t n = 0;
  // A handle item is 9 bytes: the tag and 64 bits.
  if (!f->readCount(n, 9)) return f->filerStatus();
  d->reactors.resize(n);
  for (uint32_t i = 0; i < n; ++i)
    if (f->readHandle(kTagSoftPointer, &d->reactors[i]) != Acad::eOk) return f->filerStatus();
  uint64_t xdict = 0;
  if (f->readHandle(kTagHardOwner, &xdict) != Acad::eOk) return f->filerStatus();
  // Also taken when the new handle is 0 but an old one is set, so that reading over an existing
  // object clears it.
  if (xdict || d->rare().xdict) d->setRare().xdict = xdict;
  if (!f->readCount(n, 9)) return f->filerStatus();
  d->xdata.clear();
  for (uint32_t i = 0; i < n; ++i) {
    std::u16string name;
    XApp a;
    if (f->readString(name) != Acad::eOk || !f->readGroups(a.groups)) return f->filerStatus();
    a.name = u8(name);
    d->xdata.push_back(std::move(a));
  }
  // Only the database's own records keep groups whose meaning depends on their type; a custom
  // class's base data is its entity section.
  if (!f->readGroups(d->data, d->builtin ? dxf_name_of(this) : std::string())) return f->filerStatus();
  // Must follow readGroups and use the same condition as dwgOutFields, or radians would be scaled
  // as if they were degrees.
  if (d->builtin && f->filerType() == AcDb::kFileFiler) angles_from_file(dxf_name_of(this), d->data);
  if (d->builtin) {
    // Handle 0 means "none" and succeeds with a null result; a handle that is not found marks the
    // filer as failed. Callers that need an object therefore test the result for null as well.
    auto resolve = [&](uint64_t h, Stub*& out) {
      out = nullptr;
      if (!h) return true;
      out = db ? db->lookup(h) : nullptr;
      if (!out) f->fail();
      return out != nullptr;
    };
    if (!f->readCount(n, 9)) return f->filerStatus();
    d->children.clear();
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t h = 0;
      Stub* s = nullptr;
      // A child may not be handle 0, unlike the markers below, hence the extra test and the
      // explicit fail.
      if (f->readHandle(kTagHandle, &h) != Acad::eOk || !resolve(h, s) || !s) return f->fail();
      d->children.push_back(s);
    }
    uint64_t hb = 0, he = 0, hs = 0;
    if (f->readHandle(kTagHandle, &hb) != Acad::eOk || f->readHandle(kTagHandle, &he) != Acad::eOk ||
        f->readHandle(kTagHandle, &hs) != Acad::eOk)
      return f->filerStatus();
    Stub *begin = nullptr, *end = nullptr, *seqend = nullptr;
    if (!resolve(hb, begin) || !resolve(he, end) || !resolve(hs, seqend)) return f->filerStatus();
    if (begin || end || seqend || d->rare().blockBegin || d->rare().blockEnd || d->rare().seqend) {
      ObjData::Rare& r = d->setRare();
      r.blockBegin = begin, r.blockEnd = end, r.seqend = seqend;
    }
    // The smallest entry is 17 bytes: 5 for an empty key, 3 for the code and 9 for the handle.
    if (!f->readCount(n, 16)) return f->filerStatus();
    d->entries.clear();
    d->entriesReplaced();
    for (uint32_t i = 0; i < n; ++i) {
      std::u16string key;
      int16_t code = 0;
      uint64_t h = 0;
      Stub* s = nullptr;
      if (f->readString(key) != Acad::eOk || f->readInt16(&code) != Acad::eOk ||
          f->readHandle(kTagHandle, &h) != Acad::eOk || !resolve(h, s) || !s)
        return f->fail();
      d->entries.push_back(DictEntry{u8(key), s, code});
    }
  }
  return f->filerStatus();
}

Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler* filer) const {
  auto* f = dynamic_cast<GroupDxfFiler*>(filer);
  if (!f) return Acad::eInvalidInput;
  for (const Group& g : impl()->data) f->put(g);
  // The groups a proxy kept from its class follow the base data, in the order dxfInFields split
  // them.
  if (impl()->rare().proxy)
    for (const Group& g : impl()->rare().proxy->dxfRest) f->put(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler* filer) {
  auto* f = dynamic_cast<GroupDxfFiler*>(filer);
  if (!f) return Acad::eInvalidInput;
  ObjData* d = impl();
  if (d->builtin) {
    // A built-in object takes the whole list as its data, including any later subclass sections.
    d->data = f->rest();
    return Acad::eOk;
  }
  d->data.clear();
  if (isKindOf(AcDbEntity::desc())) {
    // The base data of a custom entity is its "AcDbEntity" section.
    if (f->peek() && f->peek()->code == 100 && f->peek()->s() == "AcDbEntity") {
      d->data.push_back(*f->peek());
      f->skip();
      while (const Group* g = f->peek()) {
        // The next subclass marker stays unread, so the derived class finds it with
        // atSubclassData.
        if (g->code == 100) break;
        d->data.push_back(*g);
        f->skip();
      }
    } else {
      // With no base section the entity gets a minimal one on layer 0, and nothing is consumed, so
      // the derived class still sees the groups from the start.
      d->data = {Group::str(100, "AcDbEntity"), Group::str(8, "0")};
    }
  }
  // A proxy has no class to read the remaining groups, so they are kept for dxfOutFields to write
  // back.
  if (d->rare().proxy) d->rare().proxy->dxfRest = f->rest();
  return Acad::eOk;
}

namespace ovacad {

// The database files its objects without opening them: while it does, the object's own access
// assertions hold.
struct FilingScope {
  // A counter and not a flag, so scopes may nest. The object must outlive the scope, since the
  // destructor writes to its data.
  explicit FilingScope(const AcDbObject* o) : d(o->impl()) { ++d->filing; }
  ~FilingScope() { --d->filing; }
  ObjData* d;
};

Acad::ErrorStatus dxf_out_object(const AcDbObject* obj, Groups& out) {
  FilingScope scope(obj);
  GroupDxfFiler f(obj->database(), nullptr);
  Acad::ErrorStatus es = obj->dxfOutFields(&f);
  out = std::move(f.out());
  return es;
}

Acad::ErrorStatus dxf_in_object(AcDbObject* obj, const Groups& in, std::u16string& message) {
  if (AcDbSymbolTableRecord::cast(obj) || AcDbSymbolTable::cast(obj)) note_record_names_changed();
  FilingScope scope(obj);
  GroupDxfFiler f(obj->database(), &in);
  Acad::ErrorStatus es = obj->dxfInFields(&f);
  // A class can return eOk although it reported a problem through setError, so the filer's own
  // status is checked too.
  if (es == Acad::eOk) es = f.filerStatus();
  if (es != Acad::eOk) message = f.message();
  return es;
}

Acad::ErrorStatus dwg_out_object(const AcDbObject* obj, std::string& out, AcDb::FilerType type) {
  FilingScope scope(obj);
  ItemFiler f(obj->database(), type);
  Acad::ErrorStatus es = obj->dwgOutFields(&f);
  out = std::move(f.bytes());
  return es;
}

// Reads an object's items; a class that does not read all it wrote, reads another type than was
// written, or asks to be a proxy (eMakeMeProxy) fails here and the caller decides.
Acad::ErrorStatus dwg_in_object(AcDbObject* obj, const std::string& in, AcDbDatabase* db, std::u16string& message,
                                AcDb::FilerType type) {
  if (AcDbSymbolTableRecord::cast(obj) || AcDbSymbolTable::cast(obj)) note_record_names_changed();
  FilingScope scope(obj);
  ItemFiler f(db, &in, 0, type);
  Acad::ErrorStatus es = obj->dwgInFields(&f);
  // A refusal is not damage, so it goes back without a message, before the checks that would
  // describe it as such.
  if (es == Acad::eMakeMeProxy) return es;
  if (es == Acad::eOk) es = f.filerStatus();
  if (es == Acad::eOk && obj->impl()->rare().proxy) {
    // For a proxy just the base data was read; the rest, from the filer's position on, is kept as
    // bytes. This has to come before the test for unread data, which a proxy would fail.
    obj->impl()->rare().proxy->dwgRest.assign(in.begin() + long(f.pos()), in.end());
    return Acad::eOk;
  }
  // Each read succeeded but bytes remain, so the class read fewer items than were written and its
  // fields cannot be relied on.
  if (es == Acad::eOk && !f.atEnd()) {
    message = u"item at byte " + u16(std::to_string(f.pos())) + u" of the object's data was not read";
    return Acad::eDwgObjectImproperlyRead;
  }
  if (es != Acad::eOk)
    message = u"item at byte " + u16(std::to_string(f.failedAt())) + u" of the object's data is damaged or of another type";
  return es;
}

// Base data alone (for an object that becomes a proxy after its class refused its data).
Acad::ErrorStatus dwg_in_base(AcDbObject* obj, const std::string& in, AcDbDatabase* db, size_t& consumed) {
  ItemFiler f(db, &in, 0);
  // The qualified name bypasses the virtual call, so the derived class does not run. The position
  // then tells the caller where that class's own items begin.
  Acad::ErrorStatus es = obj->AcDbObject::dwgInFields(&f);
  consumed = f.pos();
  return es;
}

}  // namespace ovacad

// ---- Our drawing file -------------------------------------------------------------------------
// "OVDB\r\n\x1a\n", a 32-bit version, then typed items: header variables, the handle seed, the
// class table, the named-objects dictionary and the nine tables, and every live object as its
// handle, class, owner and filed items; a CRC-32 of everything before it ends the file. Nothing
// in it depends on the time, so the same drawing saves to the same bytes.
namespace ovacad {
namespace {
const char kMagic[8] = {'O', 'V', 'D', 'B', '\r', '\n', 0x1a, '\n'};
// read_dwg accepts exactly this number, so a change in the order or form of the items needs a new
// one.
constexpr uint32_t kVersion = 1;

// An object counts as dead when it or an owner above it is erased: an entity in an erased block
// goes unsaved though it is not marked itself. The depth limit ends the walk if owners form a
// ring, and such an object counts as live.
bool dead(const Stub* s, DbImpl* d, int depth = 0) {
  if (s->obj->impl()->erased) return true;
  const uint64_t o = s->obj->impl()->owner;
  if (!o || depth > 64) return false;
  const Stub* os = d->lookup(o);
  return os && dead(os, d, depth + 1);
}
}  // namespace

std::string write_dwg(AcDbDatabase* db) {
  DbImpl* d = db->impl();
  d->completeStructure();
  // Must come before the header is written, because the extents are stored as header variables.
  ensure_extents(d);
  ItemFiler f(db);
  f.writeInt32(int32_t(d->header.size()));
  for (const HeaderVar& v : d->header) {
    f.writeString(u16(v.name).c_str());
    f.writeGroups(v.groups);
  }
  f.writeHandle(kTagHandle, d->handseed);
  std::vector<ClassRec> classes;
  std::vector<int32_t> classOf;
  std::vector<Stub*> live;
  for (auto& st : d->stubs) {
    if (dead(st.get(), d)) continue;
    // Objects share class records by index. Objects of classes A, B and A give the table {A, B}
    // and the indices 0, 1, 0, which stay parallel to the list of live objects.
    const ClassRec r = class_record(st->obj);
    size_t k = 0;
    while (k < classes.size() && !(classes[k] == r)) ++k;
    if (k == classes.size()) classes.push_back(r);
    live.push_back(st.get());
    classOf.push_back(int32_t(k));
  }
  f.writeInt32(int32_t(classes.size()));
  for (const ClassRec& r : classes) {
    f.writeString(r.cppName.c_str());
    f.writeString(r.dxfName.c_str());
    f.writeString(r.appName.c_str());
    f.writeInt32(r.proxyFlags);
    f.writeBool(r.isEntity);
  }
  f.writeHandle(kTagHandle, d->nod ? d->nod->handle : 0);
  // The tables are told apart by position alone, so their order is part of the format.
  for (int t = 0; t < kTableCount; ++t) f.writeHandle(kTagHandle, d->tables[t] ? d->tables[t]->handle : 0);
  f.writeInt32(int32_t(live.size()));
  std::string blob;
  for (size_t i = 0; i < live.size(); ++i) {
    f.writeHandle(kTagHandle, live[i]->handle);
    f.writeInt32(classOf[i]);
    f.writeHandle(kTagHandle, live[i]->obj->impl()->owner);
    // Each object is filed apart and wrapped in a chunk, so the reader can step over its data
    // without knowing the class.
    dwg_out_object(live[i]->obj, blob);
    f.writeBinaryChunk(blob.data(), uint32_t(blob.size()));
  }
  std::string out(kMagic, sizeof kMagic);
  out.append(reinterpret_cast<const char*>(&kVersion), 4);
  out += f.bytes();
  // The checksum covers the magic, the version and the body, and is itself added raw, without a
  // tag, as the last 4 bytes.
  const uint32_t crc = crc32(out.data(), out.size());
  out.append(reinterpret_cast<const char*>(&crc), 4);
  return out;
}

Acad::ErrorStatus read_dwg(const std::string& bytes, AcDbDatabase* into, std::u16string& message) {
  auto at = [](size_t offset, const std::string& what) { return u"offset " + u16(std::to_string(offset)) + u": " + u16(what); };
  // 16 bytes are the 8 of the magic, 4 of the version and 4 of the checksum. The subtractions
  // below rely on this minimum.
  if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    message = at(0, "not a drawing file of this program");
    return Acad::eBadDwgHeader;
  }
  uint32_t version = 0;
  std::memcpy(&version, bytes.data() + 8, 4);
  if (version != kVersion) {
    message = at(8, "drawing file version " + std::to_string(version) + " is not known");
    return Acad::eBadDwgHeader;
  }
  uint32_t stored = 0;
  std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
  // Checked before the database is touched, so a file damaged in transit changes nothing in it.
  if (crc32(bytes.data(), bytes.size() - 4) != stored) {
    message = at(bytes.size() - 4, "the checksum does not match: the file is damaged or cut short");
    return Acad::eDwgCRCDoesNotMatch;
  }
  // In a file of 100 bytes the body is the 84 bytes from offset 12 on.
  const std::string body = bytes.substr(12, bytes.size() - 16);
  // From here on the database is filled as the file is read. A later error returns without undoing
  // that, so the caller is left with a partly filled database.
  DbImpl* d = into->impl();
  ItemFiler f(into, &body, 0);
  auto damaged = [&](const std::string& what) {
    // The filer counts from the start of the body, so 12 is added to give an offset in the file.
    // If no read failed, the fault lies at the current position.
    message = at(12 + (f.filerStatus() != Acad::eOk ? f.failedAt() : f.pos()), what);
    return Acad::eBadDwgFile;
  };
  uint32_t n = 0;
  if (!f.readCount(n, 10)) return damaged("header variables are damaged");
  for (uint32_t i = 0; i < n; ++i) {
    std::u16string name;
    HeaderVar v;
    if (f.readString(name) != Acad::eOk || !f.readGroups(v.groups)) return damaged("header variable is damaged");
    v.name = u8(name);
    d->header.push_back(std::move(v));
  }
  uint64_t handseed = 0;
  if (f.readHandle(kTagHandle, &handseed) != Acad::eOk) return damaged("handle seed is damaged");
  // The smallest class record has three empty strings of 5 bytes, an integer of 5 and a bool of 2,
  // together 22.
  if (!f.readCount(n, 22)) return damaged("class table is damaged");
  for (uint32_t i = 0; i < n; ++i) {
    ClassRec r;
    if (f.readString(r.cppName) != Acad::eOk || f.readString(r.dxfName) != Acad::eOk ||
        f.readString(r.appName) != Acad::eOk || f.readInt32(&r.proxyFlags) != Acad::eOk ||
        f.readBool(&r.isEntity) != Acad::eOk)
      return damaged("class record is damaged");
    d->classes.push_back(r);
  }
  uint64_t roots[1 + kTableCount];
  for (uint64_t& h : roots)
    if (f.readHandle(kTagHandle, &h) != Acad::eOk) return damaged("table handles are damaged");
  if (!f.readCount(n, 32)) return damaged("object count is damaged");
  // Carries an object from the first pass to the second. It holds the stub and not the object,
  // because the object may be replaced by a proxy in between.
  struct Rec {
    Stub* stub;
    int32_t cls;
    uint64_t owner;
    std::string blob;
    size_t offset;
  };
  std::vector<Rec> recs;
  recs.reserve(n);
  // This pass creates the objects and leaves their data as bytes. Items name children, entries and
  // owners by handle, and those may come later in the file.
  for (uint32_t i = 0; i < n; ++i) {
    Rec r{};
    r.offset = 12 + f.pos();
    uint64_t h = 0;
    std::vector<uint8_t> blob;
    if (f.readHandle(kTagHandle, &h) != Acad::eOk || f.readInt32(&r.cls) != Acad::eOk ||
        f.readHandle(kTagHandle, &r.owner) != Acad::eOk || f.readBinaryChunk(blob) != Acad::eOk)
      return damaged("object record is damaged");
    if (r.cls < 0 || size_t(r.cls) >= d->classes.size()) {
      message = at(r.offset, "object " + hex_handle(h) + " names class " + std::to_string(r.cls) + ", which the file lacks");
      return Acad::eBadDwgFile;
    }
    // Handles are checked before the object is made, so an error return here has nothing to
    // delete.
    if (!h || h >= kMaxHandle || d->lookup(h)) {
      message = at(r.offset, "handle " + hex_handle(h) + (h ? " is used twice" : " is zero"));
      return Acad::eBadDwgFile;
    }
    const ClassRec& cr = d->classes[size_t(r.cls)];
    AcRxClass* cls = acrxFindClass(cr.cppName.c_str());
    AcDbObject* obj = nullptr;
    if (AcRxObject* made = cls ? cls->create() : nullptr) {
      obj = dynamic_cast<AcDbObject*>(made);
      if (!obj) delete made;
    }
    if (obj && cr.cppName == u"AcDbEntity") {
      // An entity kind kept as its groups when the file was written may have a class of its own
      // by now.
      AcDbObject* kind = create_for_dxf(u8(cr.dxfName), {}, true);
      // After the swap kind holds the generic object, without it the unwanted new one; either way
      // the delete below frees the one not used.
      if (AcDbEntity::cast(kind)) std::swap(obj, kind);
      delete kind;
    }
    if (obj && obj->impl()->builtin && (cr.cppName == u"AcDbObject" || cr.cppName == u"AcDbEntity")) {
      // A generic object does not know its type from its class, so the name comes from the class
      // record. It is set before the second pass, where the kinds of groups depend on the type.
      obj->impl()->dxfName = u8(cr.dxfName);
    } else if (obj && (cr.cppName == u"AcDbObject" || cr.cppName == u"AcDbEntity")) {
      obj->impl()->builtin = true;
      obj->impl()->dxfName = u8(cr.dxfName);
    }
    // When the class is unknown here, a proxy stands in and keeps the file's class record, so the
    // object and its data are not lost.
    if (!obj || AcDbProxyObject::cast(obj) || AcDbProxyEntity::cast(obj)) {
      delete obj;
      obj = cr.isEntity ? static_cast<AcDbObject*>(new AcDbProxyEntity) : new AcDbProxyObject;
      obj->impl()->rare().proxy->cls = cr;
    }
    obj->impl()->writer = false;
    r.stub = d->add(obj, h);
    r.blob.assign(blob.begin(), blob.end());
    recs.push_back(std::move(r));
  }
  if (!f.atEnd()) return damaged("data after the last object");
  for (Rec& r : recs) {
    std::u16string inner;
    Acad::ErrorStatus es = dwg_in_object(r.stub->obj, r.blob, into, inner);
    if (es == Acad::eMakeMeProxy) {
      // The class refused this data: the object is kept as a proxy with its class record.
      const ClassRec cr = d->classes[size_t(r.cls)];
      delete r.stub->obj;
      AcDbObject* p = cr.isEntity ? static_cast<AcDbObject*>(new AcDbProxyEntity) : new AcDbProxyObject;
      p->impl()->rare().proxy->cls = cr;
      p->impl()->writer = false;
      p->impl()->stub = r.stub;
      // The new object takes over the same stub, so the handle and references already resolved to
      // it stay valid. The chunk is then read again from its start.
      r.stub->obj = p;
      note_record_names_changed();
      es = dwg_in_object(p, r.blob, into, inner);
    }
    if (es != Acad::eOk) {
      // The object's class, as the file names it, tells which class's filing went wrong.
      const std::string cls = r.cls >= 0 && size_t(r.cls) < d->classes.size()
                                  ? " (" + u8(d->classes[size_t(r.cls)].cppName) + ")"
                                  : std::string();
      message = at(r.offset, "object " + hex_handle(r.stub->handle) + cls + ": " + u8(inner));
      return Acad::eDwgObjectImproperlyRead;
    }
    // The owner is part of the record and not of the object's items, so it is set here, for
    // proxies too.
    r.stub->obj->impl()->owner = r.owner;
  }
  // Checked once the objects are in place, since an owner may follow what it owns. Owner 0 is
  // allowed.
  for (Rec& r : recs)
    if (r.owner && !d->lookup(r.owner)) {
      message = at(r.offset, "owner " + hex_handle(r.owner) + " of object " + hex_handle(r.stub->handle) + " does not exist");
      return Acad::eBadDwgFile;
    }
  // The first root is the dictionary and table t is at 1 + t, as write_dwg put them.
  d->nod = d->lookup(roots[0]);
  if (!d->nod || !AcDbDictionary::cast(d->nod->obj)) {
    message = at(12, "the named-objects dictionary is missing");
    return Acad::eBadDwgFile;
  }
  for (int t = 0; t < kTableCount; ++t) {
    d->tables[t] = d->lookup(roots[1 + t]);
    if (!d->tables[t] || !AcDbSymbolTable::cast(d->tables[t]->obj)) {
      message = at(12, std::string("the ") + kTableNames[t] + " table is missing");
      return Acad::eBadDwgFile;
    }
  }
  // The larger seed wins, so reading cannot lower the one the database already has, and the result
  // is capped at the highest handle.
  d->handseed = std::min(std::max(d->handseed, handseed), kMaxHandle);
  const std::string fault = d->structureFault();
  if (!fault.empty()) {
    message = at(12, fault);
    return Acad::eBadDwgFile;
  }
  // Vertices, attributes and end markers know their entity.
  for (Rec& r : recs) {
    ObjData* od = r.stub->obj->impl();
    if (!r.stub->obj->isKindOf(AcDbEntity::desc())) continue;
    // The parent link is not among the filed items, so it is rebuilt from the lists of children.
    for (Stub* c : od->children) c->obj->impl()->setRare().parent = r.stub;
    if (od->rare().seqend) od->rare().seqend->obj->impl()->setRare().parent = r.stub;
  }
  return Acad::eOk;
}

}  // namespace ovacad

// ---- Memory filers ----------------------------------------------------------------------------
AcDbDwgFiler* acdbNewMemoryDwgFiler(AcDbDatabase* db, AcDb::FilerType type) { return new ItemFiler(db, type); }
AcDbDwgFiler* acdbNewMemoryDwgFiler(AcDbDatabase* db, const std::string& bytes, AcDb::FilerType type) {
  // The filer reads from its own copy, so the caller's string may go away. The caller owns the
  // filer.
  return new ItemFiler(db, bytes, type);
}
std::string acdbMemoryDwgFilerBytes(const AcDbDwgFiler* filer) {
  auto* f = dynamic_cast<const ItemFiler*>(filer);
  // These are the bytes written to the filer; one made for reading gives an empty string, as does
  // a filer of another class.
  return f ? f->bytes() : std::string();
}

namespace {
// A reading DXF filer keeps the groups it reads from.
class OwnedGroupDxfFiler : public GroupDxfFiler {
 public:
  // The base is built first and takes the raw pointer; moving the unique_ptr afterwards changes
  // the owner but not the address of the groups.
  OwnedGroupDxfFiler(AcDbDatabase* db, std::unique_ptr<Groups> g) : GroupDxfFiler(db, g.get()), m_groups(std::move(g)) {}

 private:
  std::unique_ptr<Groups> m_groups;
};
}  // namespace

AcDbDxfFiler* acdbNewGroupDxfFiler(AcDbDatabase* db, const resbuf* groups) {
  // Without input the filer is one for writing: its reads report the end of data at once.
  if (!groups) return new GroupDxfFiler(db, nullptr);
  auto g = std::make_unique<Groups>();
  for (const resbuf* rb = groups; rb; rb = rb->rbnext) {
    Group x;
    // Items that cannot be turned into a group are dropped, and the rest keep their order.
    if (resbuf_to_group(rb, x, db)) g->push_back(std::move(x));
  }
  return new OwnedGroupDxfFiler(db, std::move(g));
}

resbuf* acdbDxfFilerGroups(const AcDbDxfFiler* filer) {
  auto* f = dynamic_cast<const GroupDxfFiler*>(filer);
  if (!f) return nullptr;
  resbuf* head = nullptr;
  // The tail points to the link to fill next, first the head itself, so the first node needs no
  // special case. The list is built anew for each call, and with nothing written the result is
  // null.
  resbuf** tail = &head;
  for (const Group& g : const_cast<GroupDxfFiler*>(f)->out()) {
    resbuf* rb = group_to_resbuf(g, f->database());
    if (!rb) continue;
    *tail = rb;
    tail = &rb->rbnext;
  }
  return head;
}
