// A library item kept in the drawing: taken from its library, and its record in both drawing
// files.
#include <browser2/OV4ContentStorage.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DaylightDialogs.h>

#include "OV4RecordItems.h"

#include <ov3objects/library.h>
#include <ov3objects/plant.h>
#include <ov3objects/utility.h>

#include <aced.h>

#include <memory>

ACRX_DXF_DEFINE_MEMBERS(COV4ContentStorage, AcDbObject, 29, 6, 1, OV4CONTENTSTORE,
                        _T("\"OV4_ContentStorage|Product Desc: Orvista 4 content storage|Company: Halvek|WEB Address: www.halvek.com\""))

namespace {

using namespace ov4record;

constexpr ACHAR kSubclass[] = u"COV4ContentStorage";

// The record after the version (version 1: all of it).
bool content_items(RecordItems& io, COV4ContentStorage::Fields& f, int version) {
  if (version < 1) return true;
  uint32_t size = uint32_t(f.buffer.size());
  bool ok = io.Int16(f.type) && io.String(f.name) && io.String(f.path) && io.UInt32(f.modifiedHigh) &&
            io.UInt32(f.modifiedLow) && io.UInt32(size);
  // A size past the cap refuses the record before anything is allocated; the bytes' own length
  // must be the size announced.
  if (!ok || size > COV4ContentStorage::kMaxBufferSize) return false;
  ok = io.Bytes(f.buffer, size);
  if (ok && io.reading()) f.named = true;
  return ok;
}

// The item serialised by the toolkit: its bytes, or the failure (-1 the item did not load, -2 it
// could not be written).
int serialise(int type, const WCHAR* name, const WCHAR* path, std::vector<uint8_t>& out) {
  COv3WriteBuffer buffer;
  int n = 0;
  if (type == LT_MATERIALS) {
    auto material = std::make_unique<COV4Material>();
    if (material->Load(path, name) < 1) return -1;
    n = material->Write(&buffer, 0);
  } else {
    auto plant = std::make_unique<COv3PlantDef>(0);
    if (plant->Load(path, name) < 1) return -1;
    n = plant->Write(&buffer);
  }
  if (n < 0) return -2;
  const auto* bytes = static_cast<const uint8_t*>(buffer.Buffer());
  out.assign(bytes, bytes + (bytes ? n : 0));
  return 0;
}

// The entry's last-modified time when the library file is found and the path names an item (not
// a folder) in it.
bool entry_time(int type, const CNKTString& name, const WCHAR* path, FILETIME& time) {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  const CNKTString file = name + (type == LT_MATERIALS ? u".mlib" : u".plib");
  WCHAR full[MAX_PATH + 1] = {};
  if (!host || !host->Ov4FindLibraryFile(file.Wide(), full)) return false;
  std::unique_ptr<COv3Library> library;
  if (type == LT_MATERIALS) library = std::make_unique<COv3MaterialLibrary>();
  else library = std::make_unique<COv3PlantLibrary>();
  if (library->SetName(full) <= 0 || library->PointerSeek(path) <= 0) return false;
  if (library->PointerEntryType() != OV3_LIBENTRY_RECORD) return false;
  return library->PointerLastModified(&time) > 0;
}

}  // namespace

COV4ContentStorage::COV4ContentStorage(int libraryType, const WCHAR* libraryName, const WCHAR* libraryPath) {
  m_f.type = int16_t(libraryType);
  m_f.name = libraryName ? libraryName : u"";
  m_f.path = libraryPath ? libraryPath : u"";
  m_f.named = true;
  LoadFromLibrary();
}

BOOL COV4ContentStorage::LoadFromLibrary() {
  assertWriteEnabled();
  if (m_f.type == LT_LIGHTS) {
    acutPrintf(u"Lighting not supported\n");
    return FALSE;
  }
  if (m_f.type != LT_MATERIALS && m_f.type != LT_PLANTS) {
    acutPrintf(u"OV4:Non-standard library type in Content Storage\n");
    return FALSE;
  }
  std::vector<uint8_t> bytes;
  switch (serialise(m_f.type, m_f.name.c_str(), m_f.path.c_str(), bytes)) {
    case -1: return FALSE;
    case -2:
      if (g_pOV4)
        g_pOV4->ErrorBox(m_f.type == LT_MATERIALS ? u"COV4ContentStorage::LoadFromLibrary - WriteFailure"
                                                  : u"COV4ContentStorage::LoadFromLibrary - PlantWriteFailure");
      return FALSE;
    default: break;
  }
  FILETIME time{};
  if (!entry_time(m_f.type, CNKTString(m_f.name.c_str()), m_f.path.c_str(), time)) return FALSE;
  // A definition the drawing could not read back is not kept at all.
  if (bytes.size() > kMaxBufferSize) {
    if (g_pOV4) g_pOV4->ErrorBox(u"COV4ContentStorage::LoadFromLibrary - the definition is too large to keep in the drawing");
    return FALSE;
  }
  m_f.modifiedHigh = time.dwHighDateTime;
  m_f.modifiedLow = time.dwLowDateTime;
  m_f.buffer = std::move(bytes);
  return TRUE;
}

int COV4ContentStorage::GetLibraryType() const {
  assertReadEnabled();
  return m_f.type;
}

const WCHAR* COV4ContentStorage::GetLibraryName() const {
  assertReadEnabled();
  return m_f.named ? m_f.name.c_str() : nullptr;
}

const WCHAR* COV4ContentStorage::GetLibraryPath() const {
  assertReadEnabled();
  return m_f.named ? m_f.path.c_str() : nullptr;
}

FILETIME* COV4ContentStorage::GetLastModified(FILETIME* out) const {
  assertReadEnabled();
  if (out) {
    out->dwHighDateTime = m_f.modifiedHigh;
    out->dwLowDateTime = m_f.modifiedLow;
  }
  return out;
}

const uint8_t* COV4ContentStorage::GetBuffer() const {
  assertReadEnabled();
  return m_f.buffer.data();
}

DWORD COV4ContentStorage::GetBufferSize() const {
  assertReadEnabled();
  return DWORD(m_f.buffer.size());
}

Acad::ErrorStatus COV4ContentStorage::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  return dwg_out(this, filer, m_f, kVersion, content_items);
}

Acad::ErrorStatus COV4ContentStorage::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  return dwg_in(this, filer, m_f, kVersion, content_items);
}

// DXF carries what a reader of the file may want to see: the version, the type and the two names
// with the definition's size; the definition and the time travel in the drawing file only.
Acad::ErrorStatus COV4ContentStorage::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeItem(AcDb::kDxfSubclass, kSubclass);
  filer->writeItem(AcDb::kDxfInt16, kVersion);
  filer->writeItem(AcDb::kDxfInt16, m_f.type);
  filer->writeItem(AcDb::kDxfText, m_f.name.c_str());
  filer->writeItem(AcDb::kDxfText, m_f.path.c_str());
  filer->writeItem(AcDb::kDxfInt32, int32_t(m_f.buffer.size()));
  return filer->filerStatus();
}

// The base object's groups are read; this object's own are passed over, since without the
// definition they could only make an object that claims content it does not hold.
Acad::ErrorStatus COV4ContentStorage::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  return AcDbObject::dxfInFields(filer);
}
