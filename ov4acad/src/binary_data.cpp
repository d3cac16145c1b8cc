#include "ov4acad/binary_data.h"

#include "acdbads.h"
#include "ov3/memory.h"

#include <cstring>
#include <vector>

namespace {

AcRxObject* make_binary_data() { return new COv3BinaryData(); }

// Bytes of a filed block are refused beyond this; a photometric block or a content object's data is
// far smaller.
constexpr int32_t kMaxLength = 64 << 20;

}  // namespace

AcRxClass*& COv3BinaryData::gpDesc() {
  static AcRxClass* p = nullptr;
  return p;
}
// Looked up by name once, then kept.
AcRxClass* COv3BinaryData::desc() {
  if (!gpDesc()) gpDesc() = static_cast<AcRxClass*>(acrxClassDictionary()->at(u"COv3BinaryData"));
  return gpDesc();
}
AcRxClass* COv3BinaryData::isA() const { return desc(); }
namespace {
// The class record this module made: only that one is taken away when the module unloads.
AcRxClass* g_registered = nullptr;
}  // namespace

void COv3BinaryData::rxInit() {
  AcRxObject* registered = acrxClassDictionary()->at(u"COv3BinaryData");
  if (registered && registered == gpDesc()) return;
  if (registered) acrx_abort(u"Class mismatch");
  gpDesc() = newAcRxClass(u"COv3BinaryData", u"AcDbObject", 29, 6, 0, &make_binary_data, u"OV3BINARYDATA",
                          u"ORVISTA3");
  g_registered = gpDesc();
}

void ac_register_binary_data_class() { COv3BinaryData::rxInit(); }

void ac_unregister_binary_data_class() {
  // The class's constructor is this module's code: once the module is gone the name must not lead
  // to it, or a later load of the module meets its own class as a stranger. Objects still open keep
  // their record (isA), which the registry does not free.
  if (!g_registered) return;
  deleteAcRxClass(g_registered);
  g_registered = nullptr;
}

COv3BinaryData::~COv3BinaryData() { ov_free(m_data); }

int COv3BinaryData::setData(int32_t length, const void* bytes) {
  ov_free(m_data);
  m_data = nullptr;
  m_length = 0;
  if (length > 0 && (m_data = static_cast<BYTE*>(ov_malloc(length)))) {
    std::memcpy(m_data, bytes, size_t(length));
    m_length = length;
  }
  return 1;
}

Acad::ErrorStatus COv3BinaryData::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  int32_t version = 0, length = 0;
  filer->readInt32(&version);
  if (filer->readInt32(&length) != Acad::eOk || length < 0 || length > kMaxLength) return Acad::eDwgObjectImproperlyRead;
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  if (length && filer->readBytes(bytes.data(), uint32_t(length)) != Acad::eOk) return filer->filerStatus();
  setData(length, bytes.data());
  return Acad::eOk;
}

Acad::ErrorStatus COv3BinaryData::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt32(1);
  filer->writeInt32(m_length);
  if (m_length) filer->writeBytes(m_data, uint32_t(m_length));
  return filer->filerStatus();
}

Acad::ErrorStatus COv3BinaryData::dxfInFields(AcDbDxfFiler*) { return Acad::eOk; }
Acad::ErrorStatus COv3BinaryData::dxfOutFields(AcDbDxfFiler*) const { return Acad::eOk; }

int ac_write_binary_data_to_entity(const ads_name ent, const WCHAR* key, int32_t length, const void* bytes) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, ent) != Acad::eOk) return 0;
  auto* object = new COv3BinaryData();
  AcDbObject* entity = nullptr;
  if (acdbOpenAcDbObject(entity, id, AcDb::kForWrite) != Acad::eOk) {
    delete object;
    return 0;
  }
  entity->createExtensionDictionary();
  const AcDbObjectId dict_id = entity->extensionDictionary();
  entity->close();
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, dict_id, AcDb::kForWrite) != Acad::eOk) {
    delete object;
    return 0;
  }
  object->setData(length, bytes);
  AcDbObjectId new_id;
  const bool stored = dict->setAt(key, object, new_id) == Acad::eOk;
  if (stored) object->close();
  else delete object;
  dict->close();
  return stored ? 1 : 0;
}

int32_t ac_read_binary_data_from_entity(const ads_name ent, const WCHAR* key, void* buffer) {
  AcDbObjectId id;
  AcDbObject* entity = nullptr;
  if (acdbGetObjectId(id, ent) != Acad::eOk || acdbOpenAcDbObject(entity, id, AcDb::kForRead) != Acad::eOk) return 0;
  const AcDbObjectId dict_id = entity->extensionDictionary();
  entity->close();
  AcDbDictionary* dict = nullptr;
  if (dict_id.isNull() || acdbOpenObject(dict, dict_id, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObject* found = nullptr;
  const bool present = dict->getAt(key, found, AcDb::kForRead) == Acad::eOk;
  dict->close();
  if (!present) return 0;
  int32_t length = 0;
  // Any other object under the key counts as absent.
  if (const COv3BinaryData* data = COv3BinaryData::cast(found)) {
    length = data->length();
    if (buffer && length) std::memcpy(buffer, data->data(), size_t(length));
  }
  found->close();
  return length;
}
