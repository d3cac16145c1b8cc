#pragma once
// The drawing database: objects identified by handles, owned by symbol tables, block records and
// dictionaries, each with extended data per application and an optional extension dictionary.
// Objects of the built-in classes keep their class data as the DXF groups they file; their typed
// accessors read and change those groups, so every class round-trips through both file formats.
// Custom classes derive from AcDbObject or AcDbEntity and file their own data after the base data.
#include "acadstrc.h"
#include "acgidrawable.h"
#include "dbcolor.h"
#include "adesk.h"
#include "adscodes.h"
#include "gegeom.h"
#include "rxobject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovacad {
struct Stub;
struct ObjData;
class DbImpl;
}  // namespace ovacad

class AcDbDatabase;
class AcDbObject;
class AcGiWorldDraw;
class AcGiViewportDraw;
class AcDbAuditInfo;
class AcDbIdMapping;
struct GUID;
using CLSID = GUID;
using AcGePoint3dArray = std::vector<AcGePoint3d>;
using AcDbIntArray = std::vector<int>;
using AcDbVoidPtrArray = std::vector<void*>;
class AcDbEntity;
class AcDbDwgFiler;
class AcDbDxfFiler;

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum FilerType { kFileFiler = 0, kCopyFiler = 1, kUndoFiler = 2, kBagFiler = 3, kIdXlateFiler = 4 };
enum Visibility { kVisible = 0, kInvisible = 1 };
enum SaveType { kR12Save = 0, kR13Save = 1 };
enum OsnapMode {
  kOsModeEnd = 1, kOsModeMid = 2, kOsModeCen = 3, kOsModeNode = 4, kOsModeQuad = 5, kOsModeIns = 7,
  kOsModePerp = 8, kOsModeTan = 9, kOsModeNear = 10,
};
enum DxfCode {
  kDxfInvalid = -9999,
  kDxfXDictionary = -6,
  kDxfPReactors = -5,
  kDxfOperator = -4,
  kDxfXDataStart = -3,
  kDxfHeaderId = -2,
  kDxfEnd = -1,
  kDxfStart = 0,
  kDxfText = 1,
  kDxfXRefPath = 1,
  kDxfShapeName = 2,
  kDxfBlockName = 2,
  kDxfSymbolTableName = 2,
  kDxfHandle = 5,
  kDxfLinetypeName = 6,
  kDxfLayerName = 8,
  kDxfXCoord = 10,
  kDxfReal = 40,
  kDxfInt16 = 70,
  kDxfInt32 = 90,
  kDxfSubclass = 100,
  kDxfControlString = 102,
  kDxfNormalX = 210,
  kDxfBool = 290,
  kDxfText2 = 300,
  kDxfBinaryChunk = 310,
  kDxfSoftPointerId = 330,
  kDxfHardPointerId = 340,
  kDxfSoftOwnershipId = 350,
  kDxfHardOwnershipId = 360,
  kDxfXTextString = 1000,
  kDxfRegAppName = 1001,
  kDxfXBinaryChunk = 1004,
  kDxfXReal = 1040,
  kDxfXInt16 = 1070,
  kDxfXInt32 = 1071,
};
enum DwgDataType {
  kDwgNull = 0, kDwgReal = 1, kDwgInt32 = 2, kDwgInt16 = 3, kDwgInt8 = 4, kDwgText = 5, kDwgBChunk = 6,
  kDwgHandle = 7, kDwgHardOwnershipId = 8, kDwgSoftOwnershipId = 9, kDwgHardPointerId = 10,
  kDwgSoftPointerId = 11, kDwg3Real = 12, kDwgInt64 = 13, kDwgNotRecognized = 19,
};
}  // namespace AcDb

class AcDbHandle {
 public:
  AcDbHandle() = default;
  AcDbHandle(uint64_t v) : m_v(v) {}
  explicit AcDbHandle(const ACHAR* hex);
  bool isNull() const { return m_v == 0; }
  uint64_t value() const { return m_v; }
  operator uint64_t() const { return m_v; }
  // Upper-case hexadecimal without leading zeros, as files and entity lists show handles.
  void getIntoAsciiBuffer(ACHAR* buffer, size_t size = 17) const;
  bool operator==(const AcDbHandle& o) const { return m_v == o.m_v; }

 private:
  uint64_t m_v = 0;
};

class AcDbObjectId {
 public:
  AcDbObjectId() = default;
  explicit AcDbObjectId(ovacad::Stub* s) : m_stub(s) {}
  static const AcDbObjectId kNull;
  bool isNull() const { return m_stub == nullptr; }
  bool isValid() const;
  bool isErased() const;
  AcDbHandle handle() const;
  AcDbDatabase* database() const;
  AcRxClass* objectClass() const;
  bool operator==(const AcDbObjectId& o) const { return m_stub == o.m_stub; }
  bool operator!=(const AcDbObjectId& o) const { return m_stub != o.m_stub; }
  bool operator<(const AcDbObjectId& o) const { return m_stub < o.m_stub; }
  ovacad::Stub* stub() const { return m_stub; }
  // The 32-bit word an entity name carries (the id's place in the process's name table).
  int64_t asOldId() const;

 private:
  ovacad::Stub* m_stub = nullptr;
};
// Ids filed with their reference kind; the kind decides ownership when a database is copied.
class AcDbHardOwnershipId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbHardOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbHardOwnershipId() = default; };
class AcDbSoftOwnershipId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbSoftOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbSoftOwnershipId() = default; };
class AcDbHardPointerId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbHardPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbHardPointerId() = default; };
class AcDbSoftPointerId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbSoftPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbSoftPointerId() = default; };
using AcDbObjectIdArray = std::vector<AcDbObjectId>;

// ---- Filers -----------------------------------------------------------------------------------
// The drawing-file filer: every item is written with its type; reading an item as another type
// than it was written sets the filer's status (eDwgObjectImproperlyRead) and reads nothing, so a
// class that reads back differently from how it wrote fails instead of shifting its data.
class AcDbDwgFiler : public AcRxObject {
 public:
  virtual Acad::ErrorStatus filerStatus() const = 0;
  virtual AcDb::FilerType filerType() const = 0;
  virtual void setFilerStatus(Acad::ErrorStatus es) = 0;
  virtual void resetFilerStatus() = 0;
  virtual AcDbDatabase* database() const = 0;

  virtual Acad::ErrorStatus readInt8(int8_t* v) = 0;
  virtual Acad::ErrorStatus writeInt8(int8_t v) = 0;
  virtual Acad::ErrorStatus readInt16(int16_t* v) = 0;
  virtual Acad::ErrorStatus writeInt16(int16_t v) = 0;
  virtual Acad::ErrorStatus readInt32(int32_t* v) = 0;
  virtual Acad::ErrorStatus writeInt32(int32_t v) = 0;
  virtual Acad::ErrorStatus readInt64(int64_t* v) = 0;
  virtual Acad::ErrorStatus writeInt64(int64_t v) = 0;
  virtual Acad::ErrorStatus readUInt16(uint16_t* v) = 0;
  virtual Acad::ErrorStatus writeUInt16(uint16_t v) = 0;
  virtual Acad::ErrorStatus readUInt32(uint32_t* v) = 0;
  virtual Acad::ErrorStatus writeUInt32(uint32_t v) = 0;
  virtual Acad::ErrorStatus readBool(bool* v) = 0;
  virtual Acad::ErrorStatus writeBool(bool v) = 0;
  // The 32-bit Boolean item, an item type of its own: it never reads back as a bool or an Int32.
  virtual Acad::ErrorStatus readBoolean(Adesk::Boolean* v) = 0;
  virtual Acad::ErrorStatus writeBoolean(Adesk::Boolean v) = 0;
  virtual Acad::ErrorStatus readDouble(double* v) = 0;
  virtual Acad::ErrorStatus writeDouble(double v) = 0;
  virtual Acad::ErrorStatus readPoint3d(AcGePoint3d* v) = 0;
  virtual Acad::ErrorStatus writePoint3d(const AcGePoint3d& v) = 0;
  virtual Acad::ErrorStatus readVector3d(AcGeVector3d* v) = 0;
  virtual Acad::ErrorStatus writeVector3d(const AcGeVector3d& v) = 0;
  // A read string is allocated with acutNewString; the caller frees it (acutDelString or free).
  virtual Acad::ErrorStatus readString(ACHAR** v) = 0;
  virtual Acad::ErrorStatus readString(std::u16string& v) = 0;
  virtual Acad::ErrorStatus writeString(const ACHAR* v) = 0;
  virtual Acad::ErrorStatus readBinaryChunk(std::vector<uint8_t>& v) = 0;
  virtual Acad::ErrorStatus writeBinaryChunk(const void* data, uint32_t size) = 0;
  virtual Acad::ErrorStatus readBytes(void* data, uint32_t size) = 0;
  virtual Acad::ErrorStatus writeBytes(const void* data, uint32_t size) = 0;
  // A handle kept as it is: never translated to an object of the database.
  virtual Acad::ErrorStatus readAcDbHandle(AcDbHandle* h) = 0;
  virtual Acad::ErrorStatus writeAcDbHandle(const AcDbHandle& h) = 0;
  virtual Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id) = 0;
  virtual Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) = 0;
  virtual Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id) = 0;
  virtual Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) = 0;
  virtual Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) = 0;
  virtual Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) = 0;
  virtual Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id) = 0;
  virtual Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) = 0;

  Acad::ErrorStatus readItem(int8_t* v) { return readInt8(v); }
  Acad::ErrorStatus writeItem(int8_t v) { return writeInt8(v); }
  Acad::ErrorStatus readItem(int16_t* v) { return readInt16(v); }
  Acad::ErrorStatus writeItem(int16_t v) { return writeInt16(v); }
  Acad::ErrorStatus readItem(int32_t* v) { return readInt32(v); }
  Acad::ErrorStatus writeItem(int32_t v) { return writeInt32(v); }
  Acad::ErrorStatus readItem(uint16_t* v) { return readUInt16(v); }
  Acad::ErrorStatus writeItem(uint16_t v) { return writeUInt16(v); }
  Acad::ErrorStatus readItem(uint32_t* v) { return readUInt32(v); }
  Acad::ErrorStatus writeItem(uint32_t v) { return writeUInt32(v); }
  Acad::ErrorStatus readItem(bool* v) { return readBool(v); }
  Acad::ErrorStatus writeItem(bool v) { return writeBool(v); }
  Acad::ErrorStatus readItem(double* v) { return readDouble(v); }
  Acad::ErrorStatus writeItem(double v) { return writeDouble(v); }
  Acad::ErrorStatus readItem(AcGePoint3d* v) { return readPoint3d(v); }
  Acad::ErrorStatus writeItem(const AcGePoint3d& v) { return writePoint3d(v); }
  Acad::ErrorStatus readItem(AcGeVector3d* v) { return readVector3d(v); }
  Acad::ErrorStatus writeItem(const AcGeVector3d& v) { return writeVector3d(v); }
  Acad::ErrorStatus readItem(ACHAR** v) { return readString(v); }
  Acad::ErrorStatus writeItem(const ACHAR* v) { return writeString(v); }
  Acad::ErrorStatus readItem(AcDbHardOwnershipId* v) { return readHardOwnershipId(v); }
  Acad::ErrorStatus writeItem(const AcDbHardOwnershipId& v) { return writeHardOwnershipId(v); }
  Acad::ErrorStatus readItem(AcDbSoftOwnershipId* v) { return readSoftOwnershipId(v); }
  Acad::ErrorStatus writeItem(const AcDbSoftOwnershipId& v) { return writeSoftOwnershipId(v); }
  Acad::ErrorStatus readItem(AcDbHardPointerId* v) { return readHardPointerId(v); }
  Acad::ErrorStatus writeItem(const AcDbHardPointerId& v) { return writeHardPointerId(v); }
  Acad::ErrorStatus readItem(AcDbSoftPointerId* v) { return readSoftPointerId(v); }
  Acad::ErrorStatus writeItem(const AcDbSoftPointerId& v) { return writeSoftPointerId(v); }
};

// The DXF filer: group code and value pairs. Reading walks the object's groups in order.
class AcDbDxfFiler : public AcRxObject {
 public:
  virtual Acad::ErrorStatus filerStatus() const = 0;
  virtual void setError(Acad::ErrorStatus es, const ACHAR* message) = 0;
  virtual AcDbDatabase* database() const = 0;
  // Reads the next group into rb (strings allocated with acutNewString, freed by the caller);
  // eEndOfFile (eOk with restype -1 here) at the end of the object's data.
  virtual Acad::ErrorStatus readResBuf(resbuf* rb) = 0;
  Acad::ErrorStatus readItem(resbuf* rb) { return readResBuf(rb); }
  virtual void pushBackItem() = 0;
  virtual bool atEOF() = 0;
  // True when the next group is the subclass marker "100 name" (which it then passes).
  virtual bool atSubclassData(const ACHAR* name) = 0;

  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, const ACHAR* v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, double v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, const AcGePoint3d& v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, const AcGeVector3d& v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, int16_t v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, int32_t v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, bool v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, const AcDbObjectId& v) = 0;
  virtual Acad::ErrorStatus writeItem(AcDb::DxfCode code, const void* bytes, uint32_t size) = 0;
  Acad::ErrorStatus writeItem(int code, const ACHAR* v) { return writeItem(AcDb::DxfCode(code), v); }
  Acad::ErrorStatus writeItem(int code, double v) { return writeItem(AcDb::DxfCode(code), v); }
  Acad::ErrorStatus writeItem(int code, const AcGePoint3d& v) { return writeItem(AcDb::DxfCode(code), v); }
  Acad::ErrorStatus writeItem(int code, int16_t v) { return writeItem(AcDb::DxfCode(code), v); }
  Acad::ErrorStatus writeItem(int code, int32_t v) { return writeItem(AcDb::DxfCode(code), v); }
  Acad::ErrorStatus writeItem(int code, const AcDbObjectId& v) { return writeItem(AcDb::DxfCode(code), v); }
};

// Filers of the drawing file's item coding over memory, of the file or the undo type: a writer
// gathers items, a reader takes them back from bytes (as undo recording and copies do). The caller
// deletes them.
AcDbDwgFiler* acdbNewMemoryDwgFiler(AcDbDatabase* db, AcDb::FilerType type = AcDb::kFileFiler);
AcDbDwgFiler* acdbNewMemoryDwgFiler(AcDbDatabase* db, const std::string& bytes, AcDb::FilerType type);
// The bytes a memory writer gathered (empty for other filers).
std::string acdbMemoryDwgFilerBytes(const AcDbDwgFiler* filer);
// A DXF filer over the groups of one object, for reading (groups as a result-buffer chain, whose
// strings are copied) or, with none, for writing; acdbDxfFilerGroups hands back what was written.
AcDbDxfFiler* acdbNewGroupDxfFiler(AcDbDatabase* db, const resbuf* groups = nullptr);
resbuf* acdbDxfFilerGroups(const AcDbDxfFiler* filer);  // released with acutRelRb

// ---- Objects ----------------------------------------------------------------------------------
class AcDbObject : public AcGiDrawable {
  ACRX_DECLARE_MEMBERS(AcDbObject);

 public:
  AcDbObject();
  ~AcDbObject() override;
  AcDbObject(const AcDbObject&) = delete;
  AcDbObject& operator=(const AcDbObject&) = delete;
  // A big drawing has an object of a few bytes for each of its entities: the small ones come
  // from record pools, without the heap's bookkeeping for each.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const;
  Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  AcDbDatabase* database() const;
  void getAcDbHandle(AcDbHandle& handle) const;
  AcDbHandle handle() const;

  // Objects are opened and closed within one operation. A new object is open for write until it
  // is closed; one not added to a database is deleted by close().
  Acad::ErrorStatus close();
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  bool isWriteEnabled() const;
  bool isReadEnabled() const;
  // Both stop with the fatal abort when the object is not open so (or being filed by the database).
  void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);
  void assertReadEnabled() const;
  Acad::ErrorStatus erase(bool erasing = true);
  bool isErased() const;
  bool isNewObject() const;

  // Extended data: a chain of 1001 application groups with their data, for one application or
  // (null) all. setXData replaces the data of each application named in the chain; an application
  // with no data groups after its 1001 group removes that application's data.
  resbuf* xData(const ACHAR* regappName = nullptr) const;
  Acad::ErrorStatus setXData(const resbuf* xdata);

  AcDbObjectId extensionDictionary() const;
  Acad::ErrorStatus createExtensionDictionary();
  Acad::ErrorStatus releaseExtensionDictionary();
  void addPersistentReactor(AcDbObjectId reactor);
  Acad::ErrorStatus removePersistentReactor(AcDbObjectId reactor);
  AcDbObjectIdArray getPersistentReactors() const;

  // The object's own drawing: subWorldDraw answers true when it drew all it draws, false when the
  // host is to ask each viewport (subViewportDraw). The host's object draws nothing; the built-in
  // entities draw their geometry (surfaces under the render regeneration).
  virtual bool subWorldDraw(AcGiWorldDraw* wd);
  virtual void subViewportDraw(AcGiViewportDraw* vd);
  // Sets the object's properties into the traits and answers the drawable flags; an object of
  // the host sets nothing and is no entity.
  virtual Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits);
  // The drawable's side, which the graphics system calls: they forward to the sub... forms.
  AcDbObjectId id() const override;
  bool isPersistent() const override;
  Adesk::UInt32 setAttributes(AcGiDrawableTraits* traits) override;
  Adesk::Boolean worldDraw(AcGiWorldDraw* wd) override;
  void viewportDraw(AcGiViewportDraw* vd) override;
  // Told before the object is erased or un-erased; an error keeps it as it is.
  virtual Acad::ErrorStatus subErase(bool erasing);
  virtual Acad::ErrorStatus audit(AcDbAuditInfo* info);
  virtual Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);
  virtual Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
  virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);
  virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
  // The automation class that wraps the object (eNotApplicable: none).
  virtual Acad::ErrorStatus subGetClassID(CLSID* clsid) const;
  virtual Acad::ErrorStatus subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& mapping,
                                         bool isPrimary = true) const;

  // A copy made through the copy filer: a new object of the same class, not in any database,
  // without the original's reactors and extension dictionary. The caller owns it.
  AcRxObject* clone() const override;

  ovacad::ObjData* impl() const { return m_p.get(); }

 private:
  std::unique_ptr<ovacad::ObjData> m_p;
};

// An axis-aligned box in world coordinates; empty until a point is added.
class AcDbExtents {
 public:
  AcDbExtents() = default;
  AcDbExtents(const AcGePoint3d& lo, const AcGePoint3d& hi) : m_min(lo), m_max(hi), m_empty(false) {}
  const AcGePoint3d& minPoint() const { return m_min; }
  const AcGePoint3d& maxPoint() const { return m_max; }
  void addPoint(const AcGePoint3d& p);
  Acad::ErrorStatus set(const AcGePoint3d& lo, const AcGePoint3d& hi) {
    m_min = lo, m_max = hi, m_empty = false;
    return Acad::eOk;
  }
  // The box around the eight transformed corners.
  void transformBy(const AcGeMatrix3d& m);

 private:
  AcGePoint3d m_min, m_max;
  bool m_empty = true;
};

class AcDbEntity : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbEntity);

 public:
  AcDbEntity();
  AcDbObjectId blockId() const { return ownerId(); }
  const ACHAR* layer() const;  // valid until the entity changes
  AcDbObjectId layerId() const;
  Acad::ErrorStatus setLayer(const ACHAR* name, bool doSubents = true);
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true);
  // The drawing's current layer (CLAYER) and index colour (CECOLOR; a true colour leaves the
  // entity's as it is); the working database when none is given.
  void setDatabaseDefaults(AcDbDatabase* db = nullptr);
  int16_t colorIndex() const;  // 256 by layer, 0 by block
  Acad::ErrorStatus setColorIndex(int16_t color, bool doSubents = true);
  const ACHAR* linetype() const;
  Acad::ErrorStatus setLinetype(const ACHAR* name, bool doSubents = true);
  AcDb::Visibility visibility() const;
  Acad::ErrorStatus setVisibility(AcDb::Visibility v, bool doSubents = true);
  Acad::ErrorStatus setLinetypeScale(double scale, bool doSubents = true);
  // The extrusion direction (210), (0, 0, 1) when the entity keeps none.
  AcGeVector3d normal() const;
  // The colour as the 32-bit entity colour (62 index, 420 red, green and blue).
  AcCmEntityColor entityColor() const;
  AcDbObjectId linetypeId() const;      // the record of linetype(); null when the table lacks it
  int lineWeight() const;               // 370; -1 by layer, -2 by block, -3 the default
  double linetypeScale() const;         // 48
  double thickness() const;             // 39
  // The material (347); the database's by-layer material when the entity names none.
  AcDbObjectId materialId() const;

  // The built-in entities set their colour, linetype, line weight, linetype scale, thickness,
  // material and, last, their layer (so that what goes by layer is resolved against it). Each
  // built-in class draws its own geometry (its subWorldDraw below); an entity of a kind the
  // database keeps as its groups, and one whose geometry is a modeler's data (3DSOLID, REGION,
  // BODY), draws nothing.
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) override;
  bool subWorldDraw(AcGiWorldDraw* wd) override;

  // What an entity class may change of the host's editing; the host's entity offers nothing
  // (eNotApplicable) and lists nothing.
  virtual void saveAs(AcGiWorldDraw* mode, AcDb::SaveType st);
  virtual void subList() const;
  // LIST's lines for the entity: its type, layer, space and handle, then its class's (subList).
  void list() const;
  virtual Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                              const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                              AcDbIntArray& geomIds) const;
  virtual Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform);
  // Moves, turns or scales the entity (through subTransformBy).
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
  virtual Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const;
  virtual Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                             AcDbIntArray& geomIds) const;
  virtual Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  // Without stretch points of its own an entity stretches by its grips, as the platform does.
  virtual Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const;
  virtual Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  // The world box of the entity's geometry: lines, points, faces, solids and traces by their
  // corners, circles and arcs by their curve. Other entities have none (eNullEntityExtents).
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  // The entity (open for write) has new graphics: it waits for its document's graphics flush.
  void recordGraphicsModified(bool setModified = true);
};

// The built-in entity classes. Their data is the groups they file; the accessors below are the
// ones the render host calls.
#define OVACAD_DECLARE_BUILTIN(NAME, BASE) \
  class NAME : public BASE {               \
    ACRX_DECLARE_MEMBERS(NAME);            \
                                           \
   public:                                 \
    NAME();

OVACAD_DECLARE_BUILTIN(AcDbCurve, AcDbEntity) };
OVACAD_DECLARE_BUILTIN(AcDbLine, AcDbCurve)
  // A segment; with a thickness, the host extrudes it along the normal.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  AcGePoint3d startPoint() const;
  AcGePoint3d endPoint() const;
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& p);
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& p);
  // The extrusion along the normal (39).
  Acad::ErrorStatus setThickness(double thickness);
};
OVACAD_DECLARE_BUILTIN(AcDbCircle, AcDbCurve)
  // A circle about a world point in the plane square to the normal.
  AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  AcGePoint3d center() const;
  double radius() const;
  Acad::ErrorStatus setCenter(const AcGePoint3d& p);
  Acad::ErrorStatus setRadius(double radius);
};
OVACAD_DECLARE_BUILTIN(AcDbArc, AcDbCurve)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  AcGePoint3d center() const;
  double radius() const;
  double startAngle() const;
  double endAngle() const;
};
OVACAD_DECLARE_BUILTIN(AcDbSpline, AcDbCurve)
  // A cubic through the fit points (at least two, fit tolerance 0) with the given end tangents; a
  // zero tangent leaves that end's direction to the fit points.
  AcDbSpline(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent, const AcGeVector3d& endTangent,
             int order = 4, double fitTolerance = 0.0);
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  int degree() const;
  int numControlPoints() const;
  int numFitPoints() const;
  Acad::ErrorStatus getFitPointAt(int index, AcGePoint3d& point) const;
  Acad::ErrorStatus getControlPointAt(int index, AcGePoint3d& point) const;
  // The parameter runs over the knots, from 0 for a spline made from fit points.
  Acad::ErrorStatus getStartParam(double& param) const;
  Acad::ErrorStatus getEndParam(double& param) const;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& deriv) const;
  // The derivative at the parameter of the curve point nearest to the given point.
  Acad::ErrorStatus getFirstDeriv(const AcGePoint3d& point, AcGeVector3d& deriv) const;
  // Arc length from the start to a parameter, and back.
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
  Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const;
};
OVACAD_DECLARE_BUILTIN(AcDbPoint, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  AcGePoint3d position() const;
};
OVACAD_DECLARE_BUILTIN(AcDbText, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  const ACHAR* textString() const;
};
OVACAD_DECLARE_BUILTIN(AcDbFace, AcDbEntity)
  // Under a surface regeneration the face as one polygon (its invisible edges are still part of
  // it); otherwise its visible edges only.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  Acad::ErrorStatus getVertexAt(uint16_t index, AcGePoint3d& p) const;
  Acad::ErrorStatus setVertexAt(uint16_t index, const AcGePoint3d& p);
  Acad::ErrorStatus isEdgeVisibleAt(uint16_t index, bool& visible) const;
};
OVACAD_DECLARE_BUILTIN(AcDbSolid, AcDbEntity)
  // The quadrilateral of its corners in the order 1, 2, 4, 3 (a triangle when the last two
  // coincide); with a thickness the prism: both caps and the walls between them.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbTrace, AcDbEntity)
  // As a 2D solid: its quadrilateral, with a thickness the prism.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbPolyline, AcDbCurve)
  // Through the host's own lightweight-polyline primitive.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  unsigned int numVerts() const;
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& p) const;  // in world coordinates
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  bool isClosed() const;
  double elevation() const;
  double thickness() const;
  enum SegType { kLine = 0, kArc = 1, kCoincident = 2, kPoint = 3, kEmpty = 4 };
  // The segment from vertex index to the next (the first again after the last when closed).
  SegType segType(unsigned int index) const;
  Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const;  // world coordinates
  // The vertex's own widths (40, 41), else the constant width (43) for both.
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const;
  // A new vertex before the one at the index (at the end for the vertex count), in the
  // polyline's own coordinates, with the bulge of the segment that starts at it;
  // eInvalidIndex past the end.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0);
  Acad::ErrorStatus setClosed(bool closed);
  Acad::ErrorStatus setElevation(double elevation);  // 38
  // The vertex at the index removed (eInvalidIndex past the last), or moved to a point of the
  // polyline's own coordinates.
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
  // The extrusion direction (210) its own coordinates are taken in; a zero vector is refused.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
};
class AcDb2dVertex;
// Walks the vertices of a polyline in order.
class AcDbObjectIterator {
 public:
  explicit AcDbObjectIterator(std::vector<AcDbObjectId> ids) : m_ids(std::move(ids)) {}
  void start() { m_at = 0; }
  bool done() const { return m_at >= m_ids.size(); }
  void step() { ++m_at; }
  AcDbObjectId objectId() const { return done() ? AcDbObjectId() : m_ids[m_at]; }

 private:
  std::vector<AcDbObjectId> m_ids;
  size_t m_at = 0;
};
OVACAD_DECLARE_BUILTIN(AcDb2dPolyline, AcDbCurve)
  // Its vertices in object coordinates at its elevation (spline frame points left out), the
  // closing segment when closed, arcs where a vertex has a bulge: with a thickness, walls along
  // the normal; a flat one fills its wide segments.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  bool isClosed() const;       // 70 bit 1
  Adesk::Int16 flags() const;  // 70: 1 closed, 2 curve fit, 4 spline fit, 16 mesh, 64 polyface
  double elevation() const;    // the z of its own point (10)
  double defaultStartWidth() const;  // 40
  double defaultEndWidth() const;    // 41
  // Its vertices in order (the caller deletes the iterator).
  AcDbObjectIterator* vertexIterator() const;
  // A vertex's position in world coordinates: its x and y at the polyline's elevation.
  AcGePoint3d vertexPosition(const AcDb2dVertex& vertex) const;
};
OVACAD_DECLARE_BUILTIN(AcDb3dPolyline, AcDbCurve)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbPolyFaceMesh, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbPolygonMesh, AcDbEntity)
  // Its M x N vertices as a mesh; a mesh closed in M or N gets the rows or columns that close it.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbVertex, AcDbEntity)
  AcGePoint3d position() const;
};
// A vertex of a 2D polyline: its point in object coordinates, the bulge of the segment that
// starts at it and that segment's widths (its own 40 and 41, else the polyline's defaults).
namespace AcDb {
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };
}
OVACAD_DECLARE_BUILTIN(AcDb2dVertex, AcDbVertex)
  double bulge() const;
  double startWidth() const;
  double endWidth() const;
  AcDb::Vertex2dType vertexType() const;  // from 70: 16 control, 8 spline fit, 1 curve fit
};
OVACAD_DECLARE_BUILTIN(AcDbSequenceEnd, AcDbEntity) };
OVACAD_DECLARE_BUILTIN(AcDbBlockReference, AcDbEntity)
  // A reference made in code: the block inserted at the position, scale 1.
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId block);
  AcDbObjectId blockTableRecord() const;
  AcGePoint3d position() const;
  // The block inserted (its name is what the reference files) and the insertion point.
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId block);
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  AcGeVector3d scaleFactors() const;  // (41, 42, 43)
  // A factor of 0 would collapse the block: eInvalidInput, nothing changed.
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
  double rotation() const;            // radians
  // Block coordinates to world: scale, rotate about the normal, move to the position in object
  // coordinates, then from object coordinates to the world.
  AcGeMatrix3d blockTransform() const;
  // Moves, turns or scales the reference as a whole: its position, normal, rotation and scale
  // factors follow the transformed block transform (a mirroring transform is refused).
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  bool getCompoundObjectTransform(AcGeMatrix3d& xform) const override;
  // The block's entities as nested drawables under the block transform, then the attributes.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
// A block inserted as an array: columns along the insert's x axis and rows along its y axis, both
// turned with its rotation, spaced in object coordinates (70, 71, 44, 45). The block transform
// is that of the first cell.
class AcDbMInsertBlock : public AcDbBlockReference {
  ACRX_DECLARE_MEMBERS(AcDbMInsertBlock);

 public:
  AcDbMInsertBlock();
  Adesk::UInt16 columns() const;  // a count below 1 in a file counts as 1
  Adesk::UInt16 rows() const;
  double columnSpacing() const;
  double rowSpacing() const;
  Acad::ErrorStatus setColumns(Adesk::UInt16 n);
  Acad::ErrorStatus setRows(Adesk::UInt16 n);
  Acad::ErrorStatus setColumnSpacing(double d);
  Acad::ErrorStatus setRowSpacing(double d);
  // The transform of the cell in that row and column (0, 0: the block transform).
  AcGeMatrix3d cellTransform(Adesk::UInt16 row, Adesk::UInt16 column) const;
  // Every cell of the array, row by row.
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbAttribute, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbAttributeDefinition, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDb3dSolid, AcDbEntity) };
OVACAD_DECLARE_BUILTIN(AcDbRegion, AcDbEntity) };
OVACAD_DECLARE_BUILTIN(AcDbHatch, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
// A mesh body made by a program (MESH): its vertices and its face list as a shell.
OVACAD_DECLARE_BUILTIN(AcDbSubDMesh, AcDbEntity)
  bool subWorldDraw(AcGiWorldDraw* wd) override;
};
OVACAD_DECLARE_BUILTIN(AcDbViewport, AcDbEntity) };
OVACAD_DECLARE_BUILTIN(AcDbBlockBegin, AcDbEntity) };
OVACAD_DECLARE_BUILTIN(AcDbBlockEnd, AcDbEntity) };

// An object or entity of a class this process does not know: it keeps the class record it was
// filed with and its data, and writes both back unchanged.
class AcDbProxyObject : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbProxyObject);

 public:
  AcDbProxyObject();
  const ACHAR* originalClassName() const;
  const ACHAR* originalDxfName() const;
  const ACHAR* applicationDescription() const;
};
// A proxy entity allows only the edits its class's proxy flags grant (erase, transform, colour,
// layer, linetype, linetype scale, visibility); the others answer eNotAllowedForThisProxy. A
// granted transform is accepted and leaves the class's data as it was filed.
class AcDbProxyEntity : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbProxyEntity);

 public:
  enum AllowedOperations {
    kNoOperation = 0,
    kEraseAllowed = 0x1,
    kTransformAllowed = 0x2,
    kColorChangeAllowed = 0x4,
    kLayerChangeAllowed = 0x8,
    kLinetypeChangeAllowed = 0x10,
    kLinetypeScaleChangeAllowed = 0x20,
    kVisibilityChangeAllowed = 0x40,
  };
  AcDbProxyEntity();
  const ACHAR* originalClassName() const;
  const ACHAR* originalDxfName() const;
  const ACHAR* applicationDescription() const;
  int proxyFlags() const;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
};

// ---- Symbol tables ----------------------------------------------------------------------------
class AcDbBlockTableRecordIterator;
class AcDbSymbolTableIterator;
class AcDbDictionaryIterator;

class AcDbSymbolTableRecord : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord);

 public:
  AcDbSymbolTableRecord();
  Acad::ErrorStatus getName(const ACHAR*& name) const;
  Acad::ErrorStatus getName(ACHAR*& name) const;  // acutNewString copy
  const ACHAR* getName() const;
  Acad::ErrorStatus setName(const ACHAR* name);
  bool isDependent() const;
};

class AcDbSymbolTable : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable);

 public:
  AcDbSymbolTable();
  // Names are matched without regard to case.
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                          bool openErased = false) const;
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  // The record must be new and named; a name already in the table is eDuplicateRecordName.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* rec);
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
  // The records in table order, erased ones left out unless asked for.
  AcDbObjectIdArray recordIds(bool withErased = false) const;
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true, bool skipDeleted = true) const;
};

#define OVACAD_DECLARE_TABLE(TABLE, RECORD)                       \
  class TABLE : public AcDbSymbolTable {                         \
    ACRX_DECLARE_MEMBERS(TABLE);                                 \
                                                                 \
   public:                                                       \
    TABLE();                                                     \
  };
OVACAD_DECLARE_TABLE(AcDbBlockTable, AcDbBlockTableRecord)
OVACAD_DECLARE_TABLE(AcDbLayerTable, AcDbLayerTableRecord)
OVACAD_DECLARE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord)
OVACAD_DECLARE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord)
OVACAD_DECLARE_TABLE(AcDbViewTable, AcDbViewTableRecord)
OVACAD_DECLARE_TABLE(AcDbUCSTable, AcDbUCSTableRecord)
OVACAD_DECLARE_TABLE(AcDbViewportTable, AcDbViewportTableRecord)
OVACAD_DECLARE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord)
OVACAD_DECLARE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord)

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord);

 public:
  AcDbBlockTableRecord();
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* ent);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent);
  // The block's entities in drawing order, erased ones left out.
  AcDbObjectIdArray entityIds() const;
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                bool skipDeleted = true) const;
  bool isAnonymous() const;
  bool isLayout() const;
  bool isFromExternalReference() const;
  bool hasAttributeDefinitions() const;
  AcGePoint3d origin() const;
  Acad::ErrorStatus setOrigin(const AcGePoint3d& p);
  // The layout a model- or paper-space block belongs to (group 340), null for other blocks.
  AcDbObjectId getLayoutId() const;
  Acad::ErrorStatus setLayoutId(AcDbObjectId id);
  static const ACHAR* const kModelSpace;
  static const ACHAR* const kPaperSpace;
};
class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);

 public:
  AcDbLayerTableRecord();
  bool isFrozen() const;   // 70 bit 1
  Acad::ErrorStatus setIsFrozen(bool frozen);
  bool isOff() const;      // a negative colour
  Acad::ErrorStatus setIsOff(bool off);
  bool isLocked() const;   // 70 bit 4
  Acad::ErrorStatus setIsLocked(bool locked);
  int16_t colorIndex() const;
  Acad::ErrorStatus setColorIndex(int16_t color);
  AcCmEntityColor color() const;
  AcDbObjectId linetypeObjectId() const;
  int lineWeight() const;
  AcDbObjectId materialId() const;
  // The layer reports itself: colour, linetype, line weight, material and the layer flags
  // (off, frozen, layer "0"); it is no entity.
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) override;
};
#define OVACAD_DECLARE_RECORD(RECORD)                             \
  class RECORD : public AcDbSymbolTableRecord {                  \
    ACRX_DECLARE_MEMBERS(RECORD);                                \
                                                                 \
   public:                                                       \
    RECORD();                                                    \
  };
OVACAD_DECLARE_RECORD(AcDbLinetypeTableRecord)
OVACAD_DECLARE_RECORD(AcDbTextStyleTableRecord)
// A named view: the camera it keeps in its groups, so that both drawing files carry it: target
// (12), view direction from the target to the eye (11), twist in radians (50), lens length in
// millimetres (42, 50 when unset), width (41), height (40), centre (10, two-dimensional), the
// perspective bit of the view mode (71, bit 1) and the paper-space flag (70, bit 1).
class AcDbViewTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbViewTableRecord);

 public:
  AcDbViewTableRecord();
  AcGePoint3d target() const;
  void setTarget(const AcGePoint3d& target);
  AcGeVector3d viewDirection() const;
  void setViewDirection(const AcGeVector3d& direction);
  double viewTwist() const;
  void setViewTwist(double angle);
  double lensLength() const;
  void setLensLength(double length);
  double width() const;
  void setWidth(double width);
  double height() const;
  void setHeight(double height);
  AcGePoint2d centerPoint() const;
  void setCenterPoint(const AcGePoint2d& center);
  bool perspectiveEnabled() const;
  void setPerspectiveEnabled(bool on);
  bool isPaperspaceView() const;
  void setIsPaperspaceView(bool on);
};
OVACAD_DECLARE_RECORD(AcDbUCSTableRecord)
class AcDbViewportTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbViewportTableRecord);

 public:
  AcDbViewportTableRecord();
  // The view the viewport shows (for "*Active", the current view of model space, written there
  // whenever the view changes and read when the drawing opens): its twist in radians (51), its
  // lens length in millimetres (42, 50 when unset), target (17), direction from the target to the
  // eye (16), height (40), width (the height times the aspect ratio, 41), centre in display
  // coordinates (12) and perspective (bit 1 of the view mode, 71).
  double viewTwist() const;
  void setViewTwist(double angle);
  double lensLength() const;
  void setLensLength(double length);
  AcGePoint3d target() const;
  void setTarget(const AcGePoint3d& target);
  AcGeVector3d viewDirection() const;
  void setViewDirection(const AcGeVector3d& direction);
  double height() const;
  void setHeight(double height);
  double width() const;
  // Keeps the height: the aspect ratio changes.
  void setWidth(double width);
  AcGePoint2d centerPoint() const;
  void setCenterPoint(const AcGePoint2d& center);
  bool perspectiveEnabled() const;
  void setPerspectiveEnabled(bool on);
};
OVACAD_DECLARE_RECORD(AcDbRegAppTableRecord)
OVACAD_DECLARE_RECORD(AcDbDimStyleTableRecord)

// ---- Dictionaries and extended records --------------------------------------------------------
class AcDbDictionary : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbDictionary);

 public:
  AcDbDictionary();
  // Keys are matched without regard to case. setAt with the key "*" makes a fresh anonymous key
  // "*A<n>"; the object joins the dictionary's database when it is not in one yet and the
  // dictionary becomes its owner. Replacing a key's object erases the former one; while that one
  // is open elsewhere the entry stays (eWasOpenForWrite, eWasOpenForRead).
  Acad::ErrorStatus getAt(const ACHAR* key, AcDbObjectId& id) const;
  Acad::ErrorStatus getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
  Acad::ErrorStatus nameAt(AcDbObjectId id, ACHAR*& key) const;
  bool has(const ACHAR* key) const;
  bool has(AcDbObjectId id) const;
  unsigned int numEntries() const;
  Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* obj, AcDbObjectId& id);
  Acad::ErrorStatus remove(const ACHAR* key);
  Acad::ErrorStatus remove(const ACHAR* key, AcDbObjectId& id);
  bool isHardOwner() const;
  void setHardOwner(bool hard);
  // Entries in order: (key, id).
  std::vector<std::pair<std::u16string, AcDbObjectId>> entries() const;
  // Deleted by the caller.
  AcDbDictionaryIterator* newIterator() const;
};

// Iterators walk what their container held when they were made; the caller deletes them.
class AcDbObjectIdIterator {
 public:
  explicit AcDbObjectIdIterator(AcDbObjectIdArray ids, bool atBeginning) : m_ids(std::move(ids)), m_at(atBeginning ? 0 : m_ids.size()) {}
  void start(bool atBeginning = true) { m_at = atBeginning ? 0 : m_ids.size(); }
  bool done() const { return m_at >= m_ids.size(); }
  void step(bool forward = true) {
    if (forward) ++m_at;
    else m_at = m_at == 0 ? m_ids.size() : m_at - 1;
  }
  AcDbObjectId current() const { return done() ? AcDbObjectId() : m_ids[m_at]; }

 private:
  AcDbObjectIdArray m_ids;
  size_t m_at;
};
class AcDbBlockTableRecordIterator : public AcDbObjectIdIterator {
 public:
  using AcDbObjectIdIterator::AcDbObjectIdIterator;
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const {
    id = current();
    return id.isNull() ? Acad::eInvalidIndex : Acad::eOk;
  }
  Acad::ErrorStatus getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased = false) const;
};
class AcDbSymbolTableIterator : public AcDbObjectIdIterator {
 public:
  using AcDbObjectIdIterator::AcDbObjectIdIterator;
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const {
    id = current();
    return id.isNull() ? Acad::eInvalidIndex : Acad::eOk;
  }
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased = false) const;
};
class AcDbDictionaryIterator {
 public:
  explicit AcDbDictionaryIterator(std::vector<std::pair<std::u16string, AcDbObjectId>> e) : m_entries(std::move(e)) {}
  bool done() const { return m_at >= m_entries.size(); }
  bool next() { return ++m_at < m_entries.size(); }
  const ACHAR* name() const { return done() ? nullptr : m_entries[m_at].first.c_str(); }
  AcDbObjectId objectId() const { return done() ? AcDbObjectId() : m_entries[m_at].second; }
  Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const;

 private:
  std::vector<std::pair<std::u16string, AcDbObjectId>> m_entries;
  size_t m_at = 0;
};

class AcDbXrecord : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbXrecord);

 public:
  AcDbXrecord();
  // A copy of the data chain (released with acutRelRb).
  Acad::ErrorStatus rbChain(resbuf** chain, AcDbDatabase* db = nullptr) const;
  Acad::ErrorStatus setFromRbChain(const resbuf& chain, AcDbDatabase* db = nullptr);
};

// A layout of the drawing, an entry of the named-objects dictionary "ACAD_LAYOUT": its name, its
// tab order and the block record that holds its entities (model space for the model layout).
class AcDbLayout : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbLayout);

 public:
  AcDbLayout();
  Acad::ErrorStatus getLayoutName(const ACHAR*& name) const;  // valid until the layout changes
  Acad::ErrorStatus setLayoutName(const ACHAR* name);
  AcDbObjectId getBlockTableRecordId() const;
  Acad::ErrorStatus setBlockTableRecordId(AcDbObjectId id);
  int getTabOrder() const;
  void setTabOrder(int order);
  // Plot settings (the AcDbPlotSettings section before the layout's own): no device, "Letter" in
  // inches, the layout plotted at 1:1.
  void setDefaultPlotSettings();
  // The plot device's name, empty before plot settings were given.
  std::u16string plotDeviceName() const;
  // The layout of model space.
  bool modelType() const;
};

// The layouts of the current drawing: the one active (CTAB), making another current (which sets
// TILEMODE: 1 for the model layout, 0 for a paper layout). A drawing that has no layouts yet gets
// "Model" (model space) and "Layout1" (paper space) the first time they are asked for.
class AcDbLayoutManager {
 public:
  virtual ~AcDbLayoutManager() = default;
  // The active layout's name; with allowModel false, null while the model layout is active.
  virtual const ACHAR* findActiveLayout(bool allowModel) = 0;
  virtual Acad::ErrorStatus setCurrentLayout(const ACHAR* name) = 0;
  // The layout object of that name (without regard to case), null when none.
  virtual AcDbObjectId findLayoutNamed(const ACHAR* name, const AcDbDatabase* db = nullptr) = 0;
  virtual int countLayouts(AcDbDatabase* db = nullptr) = 0;
  // A new paper layout after the last tab, with a paper-space block of its own ("*Paper_Space" and
  // a number); eDuplicateRecordName when a layout has that name (without regard to case).
  virtual Acad::ErrorStatus createLayout(const ACHAR* name, AcDbObjectId& layoutId, AcDbObjectId& blockId,
                                         AcDbDatabase* db = nullptr) = 0;
  // Erases the paper layout, its block and what the block holds; the tabs after it move up. The
  // model layout cannot go (eInvalidInput); a missing one gives eKeyNotFound. Deleting the active
  // layout makes the model layout active first.
  virtual Acad::ErrorStatus deleteLayout(const ACHAR* name, AcDbDatabase* db = nullptr) = 0;
};

// ---- The database -----------------------------------------------------------------------------
// Told of changes made through the object interfaces (not of what a file brings in).
class AcDbDatabaseReactor : public AcRxObject {
 public:
  virtual void objectAppended(const AcDbDatabase*, const AcDbObject*) {}
  // An object opened for write, before it changes: what it holds now is what it held.
  virtual void objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) {}
  virtual void objectModified(const AcDbDatabase*, const AcDbObject*) {}
  virtual void objectErased(const AcDbDatabase*, const AcDbObject*, bool /*erased*/) {}
  virtual void headerSysVarChanged(const AcDbDatabase*, const ACHAR* /*name*/, bool /*success*/) {}
  virtual void goodbye(const AcDbDatabase*) {}
};

class AcDbDatabase : public AcRxObject {
  ACRX_DECLARE_MEMBERS(AcDbDatabase);

 public:
  // A default drawing has the nine symbol tables with their standard records (layer "0", the
  // linetypes ByBlock, ByLayer and Continuous, style and dimension style "Standard", application
  // "ACAD", the viewport "*Active", model and paper space) and the named-objects dictionary.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;

  // Opening looks at the content: our drawing file, or an ASCII DXF. Anything else (a drawing file
  // of another program among them) is refused with eBadDwgHeader. On any error the database is
  // left as it was and lastErrorMessage() names the offset or line.
  Acad::ErrorStatus readDwgFile(const ACHAR* fileName);
  Acad::ErrorStatus dxfIn(const ACHAR* fileName);
  Acad::ErrorStatus saveAs(const ACHAR* fileName);   // our drawing file
  Acad::ErrorStatus dxfOut(const ACHAR* fileName);   // DXF, AC1024, UTF-8
  const ACHAR* lastErrorMessage() const;
  const ACHAR* filename() const;

  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getViewTable(AcDbViewTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getUCSTable(AcDbUCSTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getViewportTable(AcDbViewportTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getDimStyleTable(AcDbDimStyleTable*& t, AcDb::OpenMode mode);
  Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode mode);
  // Copies the source drawing's block (for instance "*MODEL_SPACE") into a new block definition
  // of this drawing; eDuplicateRecordName when this drawing has a block of that name already.
  Acad::ErrorStatus insert(AcDbObjectId& blockId, const ACHAR* sourceBlockName, const ACHAR* destinationBlockName,
                           AcDbDatabase* source, bool preserveSourceDatabase = true);
  AcDbObjectId blockTableId() const;
  AcDbObjectId layerTableId() const;
  AcDbObjectId regAppTableId() const;
  AcDbObjectId namedObjectsDictionaryId() const;
  AcDbObjectId currentSpaceId() const;  // model space
  AcDbObjectId clayer() const;
  Acad::ErrorStatus setClayer(AcDbObjectId layer);
  // The current entity settings new entities take (header $CECOLOR, $CELTYPE, $CELWEIGHT,
  // $CELTSCALE, $CMATERIAL).
  AcCmEntityColor cecolor() const;
  Acad::ErrorStatus setCecolor(const AcCmEntityColor& color);
  AcDbObjectId celtype() const;
  int celweight() const;
  double celtscale() const;
  AcDbObjectId cmaterial() const;
  // The linetype records "ByLayer" and "ByBlock", and the materials of those names in the
  // materials dictionary (null when the drawing keeps no materials).
  AcDbObjectId byLayerLinetype() const;
  AcDbObjectId byBlockLinetype() const;
  AcDbObjectId byLayerMaterial() const;
  AcDbObjectId byBlockMaterial() const;
  double facetres() const;   // $FACETRES, 0.5 by default
  int isolines() const;      // $ISOLINES, 4 by default
  // The model's extents: the file's, or made from what model space shows when the file has none
  // (or its "no extents" values, 1e20 and -1e20, which a drawing showing nothing keeps) and after
  // changes.
  AcGePoint3d extmin() const;
  AcGePoint3d extmax() const;

  // Adds a new object (owner still to be set); handles are the database's next ones.
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
  Acad::ErrorStatus addAcDbObject(AcDbObject* obj);
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle,
                                    uint32_t reserved = 0);
  AcDbHandle handseed() const;
  size_t numberOfObjects() const;
  void addReactor(AcDbDatabaseReactor* r) const;
  void removeReactor(AcDbDatabaseReactor* r) const;

  ovacad::DbImpl* impl() const { return m_p.get(); }

 private:
  std::unique_ptr<ovacad::DbImpl> m_p;
};

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  AcDbObject* o = nullptr;
  obj = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(o, id, mode, openErased);
  if (es != Acad::eOk) return es;
  obj = T::cast(o);
  if (!obj) {
    o->close();
    return Acad::eNotThatKindOfClass;
  }
  return Acad::eOk;
}

// The host's services: the working database, release numbers and the temporary folder.
class AcDbHostApplicationServices : public AcRxObject {
 public:
  AcDbDatabase* workingDatabase() const;
  void setWorkingDatabase(AcDbDatabase* db);
  int releaseMajorVersion() const;
  int releaseMinorVersion() const;
  // Tests and hosts can pretend to another release.
  void setReleaseVersion(int major, int minor);
  // The temporary folder as a Windows path ending in a separator.
  Acad::ErrorStatus getTempPath(UINT size, ACHAR* buffer) const;
  const ACHAR* product() const;
  // The host's layout manager; null in a program without the drawing editor.
  AcDbLayoutManager* layoutManager() const;
  void setLayoutManager(AcDbLayoutManager* manager);
  // The host's own key under the user's and the machine's registry roots.
  const ACHAR* getRegistryProductRootKey() const;
};
AcDbHostApplicationServices* acdbHostApplicationServices();
void acdbSetHostApplicationServices(AcDbHostApplicationServices* services);

// Registers the database's classes (called once by the library itself; safe to call again).
void acdbInitClasses();
