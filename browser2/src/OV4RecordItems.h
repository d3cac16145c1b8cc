#pragma once
// The items of a storage object's record, one table for both drawing files: the object's filing
// code lists its items once and a source or sink files them from or into the drawing file or DXF.
#include <dbmain.h>
#include <acdbads.h>
#include <win32/text.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ov4record {

// The record's items, one table for both drawing files: a source reads an item into the value, a
// sink writes the value. Each answers false once the record cannot go on.
class RecordItems {
 public:
  explicit RecordItems(bool reading) : m_reading(reading) {}
  virtual ~RecordItems() = default;
  bool reading() const { return m_reading; }
  virtual bool Int16(int16_t& v) = 0;
  virtual bool Boolean(BOOL& v) = 0;
  virtual bool Double(double& v) = 0;
  virtual bool Int32(int32_t& v) = 0;
  virtual bool UInt32(uint32_t& v) = 0;
  virtual bool String(std::u16string& v) = 0;
  virtual bool Handle(AcDbHandle& v) = 0;
  // Reading: exactly size bytes, else the record is refused.
  virtual bool Bytes(std::vector<uint8_t>& v, uint32_t size) = 0;

 private:
  bool m_reading;
};

class DwgItems : public RecordItems {
 public:
  DwgItems(AcDbDwgFiler* filer, bool reading) : RecordItems(reading), f(filer) {}
  bool Int16(int16_t& v) override { return ok(reading() ? f->readInt16(&v) : f->writeInt16(v)); }
  bool Boolean(BOOL& v) override {
    Adesk::Boolean b = v;
    if (!ok(reading() ? f->readBoolean(&b) : f->writeBoolean(b))) return false;
    v = b;
    return true;
  }
  bool Double(double& v) override { return ok(reading() ? f->readDouble(&v) : f->writeDouble(v)); }
  bool Int32(int32_t& v) override { return ok(reading() ? f->readInt32(&v) : f->writeInt32(v)); }
  bool UInt32(uint32_t& v) override { return ok(reading() ? f->readUInt32(&v) : f->writeUInt32(v)); }
  bool String(std::u16string& v) override {
    if (!reading()) return ok(f->writeString(v.c_str()));
    ACHAR* s = nullptr;
    const bool read = ok(f->readString(&s));
    if (read) v = s ? s : u"";
    if (s) acutDelString(s);
    return read;
  }
  bool Handle(AcDbHandle& v) override { return ok(reading() ? f->readAcDbHandle(&v) : f->writeAcDbHandle(v)); }
  bool Bytes(std::vector<uint8_t>& v, uint32_t size) override {
    if (!reading()) return ok(f->writeBytes(v.data(), uint32_t(v.size())));
    // The item's own length bounds what is taken; it must be the length the record announced.
    if (!ok(f->readBinaryChunk(v))) return false;
    if (v.size() == size) return true;
    f->setFilerStatus(Acad::eDwgObjectImproperlyRead);
    return false;
  }

 private:
  bool ok(Acad::ErrorStatus es) const { return es == Acad::eOk && f->filerStatus() == Acad::eOk; }
  AcDbDwgFiler* f;
};

// DXF: each item a group of its type: Int16 70, Boolean 290, Double 40, Int32 90, UInt32 91, text 300, a
// handle as its hexadecimal text in group 301 (kept as it is, as the drawing file keeps it), bytes
// as 310 chunks of at most 127 bytes.
class DxfItems : public RecordItems {
 public:
  DxfItems(AcDbDxfFiler* filer, bool reading) : RecordItems(reading), f(filer) {}
  bool Int16(int16_t& v) override {
    if (!reading()) return f->writeItem(AcDb::kDxfInt16, v) == Acad::eOk;
    return next(70, [&](const resbuf& rb) { v = int16_t(rb.resval.rint); });
  }
  bool Boolean(BOOL& v) override {
    if (!reading()) return f->writeItem(AcDb::kDxfBool, v != 0) == Acad::eOk;
    return next(290, [&](const resbuf& rb) { v = rb.resval.rint != 0; });
  }
  bool Double(double& v) override {
    if (!reading()) return f->writeItem(AcDb::kDxfReal, v) == Acad::eOk;
    return next(40, [&](const resbuf& rb) { v = rb.resval.rreal; });
  }
  bool Int32(int32_t& v) override {
    if (!reading()) return f->writeItem(AcDb::kDxfInt32, v) == Acad::eOk;
    return next(90, [&](const resbuf& rb) { v = int32_t(rb.resval.rlong); });
  }
  // Group 91 keeps the whole unsigned range as the same 32 bits.
  bool UInt32(uint32_t& v) override {
    if (!reading()) return f->writeItem(AcDb::DxfCode(91), int32_t(v)) == Acad::eOk;
    return next(91, [&](const resbuf& rb) { v = uint32_t(rb.resval.rlong); });
  }
  bool String(std::u16string& v) override {
    if (!reading()) return f->writeItem(AcDb::kDxfText2, v.c_str()) == Acad::eOk;
    return next(300, [&](const resbuf& rb) { v = rb.resval.rstring ? rb.resval.rstring : u""; });
  }
  bool Handle(AcDbHandle& v) override {
    if (!reading()) {
      ACHAR text[17] = u"";
      v.getIntoAsciiBuffer(text, 17);
      return f->writeItem(AcDb::DxfCode(301), text) == Acad::eOk;
    }
    bool parsed = false;
    const bool read = next(301, [&](const resbuf& rb) {
      std::u16string t = rb.resval.rstring ? rb.resval.rstring : u"";
      uint64_t h = 0;
      parsed = !t.empty() && t.size() <= 16;
      for (char16_t c : t) {
        const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
        if (d < 0) parsed = false;
        h = h << 4 | uint64_t(d < 0 ? 0 : d);
      }
      v = AcDbHandle(h);
    });
    return read && parsed;
  }
  bool Bytes(std::vector<uint8_t>& v, uint32_t size) override {
    if (!reading()) {
      for (size_t at = 0; at < v.size(); at += kChunk) {
        const uint32_t n = uint32_t(std::min<size_t>(kChunk, v.size() - at));
        if (f->writeItem(AcDb::kDxfBinaryChunk, v.data() + at, n) != Acad::eOk) return false;
      }
      return true;
    }
    v.clear();
    while (v.size() < size) {
      bool fits = true;
      if (!next(310, [&](const resbuf& rb) {
            const size_t n = size_t(rb.resval.rbinary.clen > 0 ? rb.resval.rbinary.clen : 0);
            fits = n > 0 && n <= size - v.size();
            if (fits) v.insert(v.end(), rb.resval.rbinary.buf, rb.resval.rbinary.buf + n);
          }) ||
          !fits)
        return false;
    }
    return true;
  }

 private:
  static constexpr size_t kChunk = 127;
  // Reads the next group; it must carry the code. The group's text or chunk is released after use.
  template <class Take>
  bool next(int code, Take take) {
    resbuf rb{};
    if (f->readItem(&rb) != Acad::eOk) return false;
    const bool match = rb.restype == code;
    if (match) take(rb);
    if (rb.restype != -1) {
      if (auto* held = static_cast<resbuf*>(malloc(sizeof(resbuf)))) {
        *held = rb;
        held->rbnext = nullptr;
        acutRelRb(held);
      }
    }
    return match;
  }
  AcDbDxfFiler* f;
};

// Reads a record into a copy of the object's fields and takes the copy only when the whole record
// was read: a record refused or cut short leaves the object as it was. A version above the
// newest refuses the record (301) before anything else is read. file_items(io, fields, version)
// files the items after the version.
template <class Fields, class FileItems>
Acad::ErrorStatus read_record(RecordItems& io, Fields& fields, int16_t newest, FileItems file_items,
                              Acad::ErrorStatus damaged) {
  int16_t version = 0;
  if (!io.Int16(version)) return damaged;
  if (version > newest) return Acad::eMakeMeProxy;
  Fields read = fields;
  if (!file_items(io, read, version)) return damaged;
  fields = std::move(read);
  return Acad::eOk;
}

template <class Fields, class FileItems>
void write_record(RecordItems& io, const Fields& fields, int16_t version, FileItems file_items) {
  io.Int16(version);
  Fields copy = fields;  // the table files through references
  file_items(io, copy, version);
}

// The four filing operations of a storage object: the base object's data first (its failure is
// answered at once), then in DXF the object's subclass marker, then the record. A damaged record
// sets the filer's status (drawing file) or error (DXF) and is answered with it.
template <class Fields, class FileItems>
Acad::ErrorStatus dwg_out(const AcDbObject* self, AcDbDwgFiler* filer, const Fields& fields, int16_t version,
                          FileItems file_items) {
  Acad::ErrorStatus es = self->AcDbObject::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  DwgItems io(filer, false);
  write_record(io, fields, version, file_items);
  return filer->filerStatus();
}

template <class Fields, class FileItems>
Acad::ErrorStatus dwg_in(AcDbObject* self, AcDbDwgFiler* filer, Fields& fields, int16_t newest, FileItems file_items) {
  Acad::ErrorStatus es = self->AcDbObject::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  DwgItems io(filer, true);
  es = read_record(io, fields, newest, file_items, Acad::eDwgObjectImproperlyRead);
  if (es == Acad::eDwgObjectImproperlyRead && filer->filerStatus() == Acad::eOk) filer->setFilerStatus(es);
  return es;
}

template <class Fields, class FileItems>
Acad::ErrorStatus dxf_out(const AcDbObject* self, AcDbDxfFiler* filer, const ACHAR* subclass, const Fields& fields,
                          int16_t version, FileItems file_items) {
  Acad::ErrorStatus es = self->AcDbObject::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeItem(AcDb::kDxfSubclass, subclass);
  DxfItems io(filer, false);
  write_record(io, fields, version, file_items);
  return filer->filerStatus();
}

template <class Fields, class FileItems>
Acad::ErrorStatus dxf_in(AcDbObject* self, AcDbDxfFiler* filer, const ACHAR* subclass, Fields& fields, int16_t newest,
                         FileItems file_items) {
  Acad::ErrorStatus es = self->AcDbObject::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(subclass)) {
    filer->setError(Acad::eBadDxfSequence, u"a storage object's subclass marker is missing");
    return Acad::eBadDxfSequence;
  }
  DxfItems io(filer, true);
  es = read_record(io, fields, newest, file_items, Acad::eBadDxfSequence);
  if (es == Acad::eBadDxfSequence) filer->setError(es, u"a storage object's groups are damaged");
  return es;
}

}  // namespace ov4record
