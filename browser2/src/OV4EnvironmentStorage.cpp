// A drawing's named environment: its fields, capture from and apply to a rendering document, and
// its record in both drawing files.
#include <browser2/OV4EnvironmentStorage.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>

#include "OV4RecordItems.h"

#include <ov3objects/scene.h>
#include <ov3objects/utility.h>

// Keeps one named set of environment, sun and reflected-environment settings, with HDR values, in
// a database object that is saved with the drawing. ReadFromDocument turns a document's live
// settings blocks into byte arrays in m_e, and WriteToDocument feeds them back. The four filing
// methods all hand m_e to environment_items, so DWG and DXF, reading and writing, share one item
// order. OV4CurrentEnvironmentId walks the dictionary for the entry flagged as current.
ACRX_DXF_DEFINE_MEMBERS(COV4EnvironmentStorage, AcDbObject, 29, 6, 1, OV4ENVIRONMENTSTORE,
                        _T("OV4_EnvironmentStorage|Product Desc: Orvista 4 environment storage|Company: Halvek|WEB Address: www.halvek.com"))

namespace {

using namespace ov4record;

constexpr ACHAR kSubclass[] = u"COV4EnvironmentStorage";

// The record after the version, each item from the version that brought it. The projection came
// with version 4, but a version-3 record written beside a version-13 document storage has it too.
bool environment_items(RecordItems& io, OV4EnvironmentFields& e, int version) {
  // The first item that fails clears ok, and the && in each helper then skips the items after it.
  bool ok = true;
  auto I16 = [&](int16_t& v) { ok = ok && io.Int16(v); };
  auto B = [&](BOOL& v) { ok = ok && io.Boolean(v); };
  auto D = [&](double& v) { ok = ok && io.Double(v); };
  auto S = [&](std::u16string& v) { ok = ok && io.String(v); };
  // The blocks add up: version 2 runs this one and the next, and leaves fields of later versions
  // as they were. New items therefore belong at the end, under a higher version.
  if (version >= 1) {
    S(e.name);
    S(e.description);
    B(e.current);
    B(e.sunOn);
    B(e.reflectedOn);
    // When writing, these are the real lengths; when reading, they are replaced by the recorded
    // ones. The cap below applies both ways.
    uint32_t sizes[3] = {uint32_t(e.environment.size()), uint32_t(e.sun.size()), uint32_t(e.reflected.size())};
    for (uint32_t& n : sizes) ok = ok && io.UInt32(n);
    // A size past the cap refuses the record before anything is allocated; the items' own lengths
    // bound the rest.
    for (uint32_t n : sizes)
      if (n > COV4EnvironmentStorage::kMaxDataSize) return false;
    // The bytes follow in the same order as the sizes; swapping two arrays here would cut them at
    // the wrong lengths.
    ok = ok && io.Bytes(e.environment, sizes[0]) && io.Bytes(e.sun, sizes[1]) && io.Bytes(e.reflected, sizes[2]);
    I16(e.code);
  }
  if (version >= 2) {
    B(e.hdrOn);
    S(e.hdrFilename);
    D(e.hdrRotation);
    D(e.hdrTransparency);
  }
  if (version >= 3) {
    D(e.hdrBrightness);
    D(e.hdrContrast);
    I16(e.hdrToneOperator);
    S(e.hdrDomeHandle);
    I16(e.hdrLuminosityIndex);
  }
  // A version-3 read beside storage version 12, or without g_pOV4, leaves hdrProjection alone, and
  // a version-3 write omits it.
  if (version >= 4 || (version == 3 && io.reading() && g_pOV4 && g_pOV4->LastDocumentStorageVersion() == 13))
    I16(e.hdrProjection);
  if (version >= 5) {
    I16(e.hdrBlurSamples);
    D(e.hdrBlurAmount);
  }
  return ok;
}

// The bytes a settings block writes into a fresh buffer; false when it wrote nothing.
template <class Block>
bool serialise(Block* block, std::vector<uint8_t>& out) {
  if (!block) return false;
  COv3WriteBuffer buffer;
  const int n = block->Write(&buffer);
  if (n < 1 || !buffer.Buffer()) return false;
  const auto* bytes = static_cast<const uint8_t*>(buffer.Buffer());
  // Copied out because the buffer dies with this call. On the failure returns above, out is
  // untouched, so callers clear it first.
  out.assign(bytes, bytes + n);
  return true;
}

// Hands stored bytes back to a block; a null block or a Read result below 1 counts as failure.
template <class Block>
bool deserialise(Block* block, const std::vector<uint8_t>& in) {
  return block && block->Read(in.data(), int(in.size())) > 0;
}

}  // namespace

// Null texts become empty ones. The code is kept in the 16 bits the record gives it, so it must
// lie within -32768 to 32767.
COV4EnvironmentStorage::COV4EnvironmentStorage(const WCHAR* name, const WCHAR* description, int code) {
  m_e.name = name ? name : u"";
  m_e.description = description ? description : u"";
  m_e.code = int16_t(code);
}

Acad::ErrorStatus COV4EnvironmentStorage::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  return dwg_out(this, filer, m_e, kVersion, environment_items);
}

Acad::ErrorStatus COV4EnvironmentStorage::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  return dwg_in(this, filer, m_e, kVersion, environment_items);
}

Acad::ErrorStatus COV4EnvironmentStorage::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  return dxf_out(this, filer, kSubclass, m_e, kVersion, environment_items);
}

Acad::ErrorStatus COV4EnvironmentStorage::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  return dxf_in(this, filer, kSubclass, m_e, kVersion, environment_items);
}

// The pointer leads into m_e.name, so it holds only until the name changes or the object goes
// away.
const WCHAR* COV4EnvironmentStorage::GetName() const {
  assertReadEnabled();
  return m_e.name.c_str();
}

// Changes the stored field only; the key of a dictionary entry holding this object stays as it
// was.
BOOL COV4EnvironmentStorage::SetName(const WCHAR* name) {
  assertWriteEnabled();
  m_e.name = name ? name : u"";
  return TRUE;
}

int COV4EnvironmentStorage::GetCode() const {
  assertReadEnabled();
  return m_e.code;
}

BOOL COV4EnvironmentStorage::IsCurrent() const {
  assertReadEnabled();
  return m_e.current;
}

// Does not clear the flag on other environments. OV4CurrentEnvironmentId takes the first flagged
// one, so a caller switching environments must reset the old one.
void COV4EnvironmentStorage::SetCurrent(BOOL current) {
  assertWriteEnabled();
  m_e.current = current;
}

void COV4EnvironmentStorage::SetHDRIDomeHandle(const WCHAR* handle) {
  assertWriteEnabled();
  m_e.hdrDomeHandle = handle ? handle : u"";
}

const OV4EnvironmentFields& COV4EnvironmentStorage::Fields() const {
  assertReadEnabled();
  return m_e;
}

// The arrays are emptied first, so after any failure at least one is empty and WriteToDocument
// refuses the record. Name, description, code and current flag are not touched.
BOOL COV4EnvironmentStorage::ReadFromDocument(COV4Doc* doc, const COV4EnvironmentExtensions* hdr) {
  assertWriteEnabled();
  m_e.environment.clear();
  m_e.sun.clear();
  m_e.reflected.clear();
  if (!doc) return FALSE;
  if (!serialise(doc->Environment(), m_e.environment)) return FALSE;
  COv3GlobalReflectedEnv* reflected = doc->ReflectedEnvironment();
  if (!serialise(reflected, m_e.reflected)) return FALSE;
  // The on state is kept beside the bytes, and WriteToDocument sets it again after the block is
  // read.
  m_e.reflectedOn = reflected->On() ? TRUE : FALSE;
  COv3Sun* sun = doc->Sun();
  if (!serialise(sun, m_e.sun)) {
    m_e.environment.clear();
    return FALSE;
  }
  m_e.sunOn = sun->On() ? TRUE : FALSE;
  // Without hdr the HDR fields keep their earlier values.
  if (hdr) {
    m_e.hdrOn = hdr->m_bOn;
    m_e.hdrFilename = hdr->m_strFilename.Wide();
    m_e.hdrRotation = hdr->m_dRotation;
    m_e.hdrTransparency = hdr->m_dTransparency;
    m_e.hdrBrightness = hdr->m_dBrightness;
    m_e.hdrContrast = hdr->m_dContrast;
    m_e.hdrToneOperator = int16_t(hdr->m_iToneOperator);
    m_e.hdrBlurSamples = int16_t(hdr->m_iBlurSamples);
    m_e.hdrBlurAmount = hdr->m_dBlurAmount;
    m_e.hdrDomeHandle = hdr->m_strDomeLightHandle.Wide();
    m_e.hdrLuminosityIndex = int16_t(hdr->m_iLuminosityIndex);
    m_e.hdrProjection = int16_t(hdr->m_iProjection);
  }
  return TRUE;
}

BOOL COV4EnvironmentStorage::WriteToDocument(COv4AcDoc* doc, COV4EnvironmentExtensions* hdr) {
  assertReadEnabled();
  // All three arrays must be filled before the document is touched. A FALSE from a later step can
  // still leave earlier blocks applied.
  if (!doc || m_e.environment.empty() || m_e.sun.empty() || m_e.reflected.empty()) return FALSE;
  COv3Environment* environment = doc->Environment();
  if (!environment) return FALSE;
  // Taken before Read can replace it and put back at the end, so applying an environment keeps the
  // document's own alpha setting.
  const int alpha = environment->AlphaChannelOn();
  if (!deserialise(environment, m_e.environment)) return FALSE;
  COv3GlobalReflectedEnv* reflected = doc->ReflectedEnvironment();
  if (!deserialise(reflected, m_e.reflected)) return FALSE;
  // Must follow the Read, so that the stored flag has the last word.
  reflected->SetOn(m_e.reflectedOn);
  COv3Sun* sun = doc->Sun();
  if (!deserialise(sun, m_e.sun)) return FALSE;
  sun->SetOn(m_e.sunOn);
  if (hdr) {
    hdr->m_bOn = m_e.hdrOn;
    hdr->m_strFilename = m_e.hdrFilename.c_str();
    hdr->m_dRotation = m_e.hdrRotation;
    hdr->m_dTransparency = m_e.hdrTransparency;
    hdr->m_dBrightness = m_e.hdrBrightness;
    hdr->m_dContrast = m_e.hdrContrast;
    hdr->m_iToneOperator = m_e.hdrToneOperator;
    hdr->m_iBlurSamples = m_e.hdrBlurSamples;
    hdr->m_dBlurAmount = m_e.hdrBlurAmount;
    hdr->m_strDomeLightHandle = m_e.hdrDomeHandle.c_str();
    hdr->m_iLuminosityIndex = m_e.hdrLuminosityIndex;
    hdr->m_iProjection = m_e.hdrProjection;
  }
  environment->SetAlphaChannelOn(alpha);
  return TRUE;
}

// Gives a null id when there is no dictionary or no entry is flagged.
AcDbObjectId OV4CurrentEnvironmentId(AcApDocument* doc) {
  AcDbObjectId current;
  AcDbDictionary* dict = CAcadDictionaryMgr(doc, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return current;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done() && current.isNull(); it->next()) {
    AcDbObject* o = nullptr;
    // An entry that will not open is passed over; nothing was opened, so there is nothing to
    // close.
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    // The cast gives null for an object of another class, which is then only closed.
    if (auto* e = COV4EnvironmentStorage::cast(o); e && e->IsCurrent()) current = it->objectId();
    o->close();
  }
  // The caller owns the iterator, and the dictionary must be closed again or later opens for write
  // would fail.
  delete it;
  dict->close();
  return current;
}
