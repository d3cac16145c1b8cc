#pragma once
// A drawing's content-usage record and the list that keeps one per open drawing. The record
// counts the library content the drawing uses: materials (by layer, colour index, object, ground
// plane of a stored environment, and inside plants), plants and light fixtures, each a library
// name and an item path with a reference count and the places it is used. Its scan also refills
// the drawing's manager lists (lights, plants, content objects, cameras, clipping planes) and
// erases light sources a deleted sky dome left behind. A record is rebuilt from the drawing only
// while it is marked dirty: when it is made, and whenever the plug-in places or tags content
// (COV4::SetCurDwgContentDirty).
#include <browser2/OV4EventSink.h>
#include <ov4_nse3/ItemData.h>

#include "dbmain.h"

#include <memory>
#include <vector>

class AcApDocument;
class AcDbEntity;
class COV4MissingContentDlg;
class COV4Progress;
class CInfoZip;

#define OV4_CONTENT_USAGE_EXPORT __attribute__((visibility("default")))

// Where a content item is used (the usage flags of a record, ORed).
enum : int {
  OV4_USAGE_LAYER = 0x1,        // material assigned to a layer
  OV4_USAGE_ACI = 0x2,          // material assigned to a colour index
  OV4_USAGE_OBJECT = 0x4,       // material assigned to a single object
  OV4_USAGE_GROUNDPLANE = 0x8,  // ground-plane material of a stored environment
  OV4_USAGE_PLANT_MATERIAL = 0x10,
  OV4_USAGE_PLANT = 0x20,    // plant placed in the drawing
  OV4_USAGE_LIGHT = 0x100,   // fixture of a light in the drawing
};

// One library item the drawing uses. Texts hold at most 259 characters; longer ones are cut.
class OV4_CONTENT_USAGE_EXPORT COV4LibraryContentUsageRecord {
 public:
  static constexpr int kTextChars = 260;
  virtual ~COV4LibraryContentUsageRecord() = default;
  // Both texts copied, the flags set, one reference; TRUE.
  BOOL Init(const WCHAR* library, const WCHAR* path, int flags);
  BOOL AddRef();
  // TRUE when this was the last reference.
  BOOL Release();
  // Null while the record holds no reference.
  const WCHAR* GetLibName() const;
  const WCHAR* GetLibPath() const;
  int GetUsageType() const { return m_iUsage; }
  int GetRefCount() const { return m_iRefCount; }
  // Same content: library and item path equal without regard to case.
  bool IsSameContent(const WCHAR* library, const WCHAR* path) const;
  void AddUsage(int flags) { m_iUsage |= flags; }

 private:
  int m_iUsage = 0;
  WCHAR m_szLibrary[kTextChars] = {};
  WCHAR m_szPath[kTextChars] = {};
  int m_iRefCount = 0;
};
class OV4_CONTENT_USAGE_EXPORT COV4MaterialUsageRecord : public COV4LibraryContentUsageRecord {};
class OV4_CONTENT_USAGE_EXPORT COV4PlantUsageRecord : public COV4LibraryContentUsageRecord {};
class OV4_CONTENT_USAGE_EXPORT COV4LightingUsageRecord : public COV4LibraryContentUsageRecord {};

class OV4_CONTENT_USAGE_EXPORT COV4ContentUsage {
 public:
  template <class Record>
  using RecordList = std::vector<std::unique_ptr<Record>>;

  explicit COV4ContentUsage(AcApDocument* document);
  virtual ~COV4ContentUsage();
  COV4ContentUsage(const COV4ContentUsage&) = delete;
  COV4ContentUsage& operator=(const COV4ContentUsage&) = delete;

  // Rebuilds every record from the drawing when the record is dirty: TRUE after a rebuild, FALSE
  // when nothing was dirty (the records are kept).
  BOOL UpdateFromDocument();

  // Before a model load: the image files and content objects that cannot be found are listed in
  // the record's missing-content dialog, shown when something is missing; FALSE when the user
  // cancelled it. TRUE at once without user interface or with the dialog switched off.
  BOOL ReportMissingBitmaps();
  // Fills the drawing's content storage afresh: one stored copy per material, then per plant the
  // drawing uses, factory libraries left out unless they travel with drawings. FALSE when the
  // storage could not be emptied first.
  BOOL UpdateDWGStorageFromDocument();
  // Empties the drawing's content storage, erasing the stored copies. TRUE when there was none.
  BOOL RemoveAllContentStorageFromDWG();
  // The content check of an opened drawing: its stored copies compared with this machine's
  // libraries, the content control offered when they differ (without a user interface, the copies
  // go into a library beside the drawing). FALSE when nothing is stored.
  BOOL OnDocumentLoad();
  // The entities whose material assigned by object no longer loads; with select they become the
  // pickfirst set.
  int GetMissingObjectMaterialCount(bool select);
  // One line of the record's missing-content dialog; false while the record has none.
  bool AddRecordToMissingContentDlg(const WCHAR* fileName, const WCHAR* library, const WCHAR* item,
                                    tagMYLIBRARYTYPE kind);
  COV4MissingContentDlg* GetMissingContentDlg() const { return m_pMissingContentDlg.get(); }
  // The drawing's content objects as its content-object manager lists them, through the record's
  // one cursor: false at the end or for an id that no longer names an object.
  bool GetFirstRPC(AcDbObjectId& out);
  bool GetNextRPC(AcDbObjectId& out);
  // The content object's file when it exists, cut to length - 1 characters; the buffer is left
  // alone otherwise.
  bool RPCName(AcDbObjectId id, WCHAR* buffer, unsigned long length);

  // Refreshes the folder of the current drawing's content (the common application data's
  // "Orvista\Current DWG Content"): this record's shortcuts replace those written before.
  BOOL UpdateContentBrowser();
  // A transport zip would carry something: image files, or content objects when they travel too.
  bool IsZipableContent();
  // The user's "ZipUpRPCs" (written as 0 when missing): content-object files travel in the zip.
  bool IncludeRPCs();
  // The image files (and content-object files) into the zip: false when the zip library is missing
  // or a file could not be added or the zip written.
  bool WriteZipFile(const WCHAR* zipFile);
  bool AddRPCsToZipFile(CInfoZip* zip, const WCHAR* zipFile);

  // TRUE when the library (a name without extension) is one the installation ships, as listed in
  // the machine value "FactoryLibs". Types: material, plant and lighting libraries.
  BOOL IsFactoryLibrary(const WCHAR* library, tagMYLIBRARYTYPE type);

  AcApDocument* GetDocument() const { return m_pDocument; }
  BOOL IsDirty() const { return m_bDirty; }
  void SetDirtyFlag(BOOL dirty) { m_bDirty = dirty; }
  const RecordList<COV4MaterialUsageRecord>& Materials() const { return m_materials; }
  const RecordList<COV4PlantUsageRecord>& Plants() const { return m_plants; }
  const RecordList<COV4LightingUsageRecord>& Lights() const { return m_lights; }

 protected:
  // Counts one use: a known item gets a reference and the flags; a new one is appended (a new
  // plant's materials first). TRUE.
  BOOL AddMaterialRecord(const WCHAR* library, const WCHAR* path, int flags);
  BOOL AddPlantRecord(const WCHAR* library, const WCHAR* path, int flags);
  BOOL AddLightingRecord(const WCHAR* library, const WCHAR* path, int flags);

 private:
  void ClearContentArrays();
  BOOL AddLayerAssignments();
  BOOL AddACIAssignments();
  BOOL AddGroundPlaneMaterials();
  BOOL ScanBlockTable(COV4Progress& progress);
  // Examines one entity opened for read, and closes it.
  void CheckEntityForOV3Data(AcDbEntity* entity);
  BOOL AddPlantMaterials(const WCHAR* library, const WCHAR* plant);
  // A light source of a sky dome: TRUE when its dome is still in the drawing; otherwise it is
  // erased (when the drawing can be locked) and the answer is FALSE.
  BOOL CheckAndCleanDomeLightSource(AcDbObjectId light);

  void ClearCurrentContentFolder(WCHAR* folder);
  BOOL AddContentShortcuts(const WCHAR* folder);
  BOOL AddContentShortcut(const WCHAR* folder, LPITEMIDLIST item);

  // Stores one record's item under an anonymous key of the content storage; TRUE also when the
  // item could not be had from its library (nothing is stored then).
  BOOL AddContentStorageObjectToDWG(COV4LibraryContentUsageRecord* record, tagMYLIBRARYTYPE type, int index);

  AcApDocument* m_pDocument;
  std::unique_ptr<COV4MissingContentDlg> m_pMissingContentDlg;
  BOOL m_bDirty = TRUE;
  int m_iRPCCursor = 0;
  RecordList<COV4MaterialUsageRecord> m_materials;
  RecordList<COV4PlantUsageRecord> m_plants;
  RecordList<COV4LightingUsageRecord> m_lights;
};

// The records of the open drawings, in the order they were made, at most one a drawing; a
// drawing's record goes when the drawing is about to be destroyed. Registered for all drawings.
class COV4ContentUsageList : public IOV4EventSink {
 public:
  COV4ContentUsageList();
  ~COV4ContentUsageList() override;
  // The drawing's record, made (dirty) when it has none; null for a null drawing.
  COV4ContentUsage* GetUsageRecordForDocument(AcApDocument* drawing);
  void RemoveUsageRecordForDocument(AcApDocument* drawing);
  void OnDocumentWillBeDestroyed(AcApDocument* drawing) override;
  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  // A camera entity belongs to model space: one appended to any other block is erased.
  void OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) override;
  // Fills the drawing's content storage before it is written, or empties it for an automatic save
  // (".sv$") and while the user setting "SaveContentWithDwg" is 0.
  void OnBeginSave(AcDbDatabase* db, const WCHAR* fileName) override;

 private:
  std::vector<std::unique_ptr<COV4ContentUsage>> m_records;
};

// The drawing's usage record from the application's content-usage list, or null.
COV4ContentUsage* OV4ContentUsageFor(AcApDocument* drawing);
// The same for other modules (the transmittal notifier).
extern "C" OV4_CONTENT_USAGE_EXPORT COV4ContentUsage* ContentUsageForDocument(AcApDocument* drawing);
