#pragma once
// The plug-in's property interface by numeric codes: document properties of the current drawing
// (codes below 2000) and render properties of one entity (from 2000 up), read and written by the
// Properties-palette module and the plug-in's own drop handling. Every member, private ones too,
// is exported, so that sibling modules bind the class by its decorated names.
//
// Results are HRESULT values: S_OK, S_FALSE (the property does not apply to the object as it is;
// the palette shows it as not applicable), E_FAIL (code not served, object not usable, no render
// document or view, document lock refused).
#include <afxwin.h>
#include <browser2/OV4EventSink.h>

#include "dbmain.h"

#include <string>
#include <unordered_map>

#define OV4API_EXPORT __attribute__((visibility("default")))
#define OV4API_PAIR_CHARS 260

class AcApDocument;
class COv4AcObjectProperties;
class COV4PlantInstance;
class COV4Light;
class COv4AcRpc;
class COV4ClippingPlane;
class COv4AcClipPlane;

class OV4API_EXPORT COV4API : public IOV4EventSink {
 public:
  COV4API();
  ~COV4API() override;
  COV4API(const COV4API&) = delete;
  COV4API& operator=(const COV4API&) = delete;

  long GetDocumentProperty(int code, int& out);
  long GetDocumentProperty(int code, double& out);
  long GetDocumentProperty(int code, WCHAR*& out);
  long SetDocumentProperty(int code, int value);
  long SetDocumentProperty(int code, double value);
  long SetDocumentProperty(int code, const WCHAR* value);

  // A string read is a new buffer of the host's allocator (acutNewString); the caller frees it.
  long GetObjectProperty(AcDbObjectId id, int code, int& out);
  long GetObjectProperty(AcDbObjectId id, int code, double& out);
  long GetObjectProperty(AcDbObjectId id, int code, WCHAR*& out);
  long SetObjectProperty(AcDbObjectId id, int code, int value);
  long SetObjectProperty(AcDbObjectId id, int code, double value);
  long SetObjectProperty(AcDbObjectId id, int code, const WCHAR* value);

  // The library pairs of one entity of the given drawing (made current for the call): material
  // library and name of a by-object assignment, plant library and name, luminaire library and
  // name. Buffers of OV4API_PAIR_CHARS characters; longer values are cut. TRUE on success.
  int GetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* material);
  int SetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* material);
  int GetPlantData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* plant);
  int SetPlantData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* plant);
  int GetLightingData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* fixture);
  int SetLightingData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* fixture);

  // ---- Event sink ----
  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased) override;
  void OnDocumentActivated(AcApDocument* doc) override;
  void OnDocumentBecameCurrent(AcApDocument* doc) override;
  void OnPickfirstModified() override;

 private:
  int SelectObject(AcDbObjectId id, int kind);
  int WriteToObject(AcDbObjectId id, int mode);
  void HoseCache();
  int GetPropertyType(int code);
  void SetDirty(bool dirty) { m_bDirty = dirty; }
  bool IsDirty() const { return m_bDirty; }

  long GetLightProperty(int code, int& out);
  long GetLightProperty(int code, double& out);
  long GetLightProperty(int code, WCHAR*& out);
  long SetLightProperty(int code, int value);
  long SetLightProperty(int code, double value);
  long SetLightProperty(int code, const WCHAR* value);
  long GetPropertiesProperty(int code, int& out);
  long GetPropertiesProperty(int code, double& out);
  long SetPropertiesProperty(int code, int value);
  long SetPropertiesProperty(int code, double value);
  long GetPlantProperty(int code, int& out);
  long GetPlantProperty(int code, double& out);
  long SetPlantProperty(int code, int value);
  long SetPlantProperty(int code, double value);

  // The wrappers of the entity a call works on (owned by the caches), null between calls.
  COv4AcObjectProperties* m_pObjectProperties = nullptr;
  COV4PlantInstance* m_pPlant = nullptr;
  COV4Light* m_pLight = nullptr;
  COv4AcRpc* m_pRPC = nullptr;
  COV4ClippingPlane* m_pClippingPlane = nullptr;
  void* m_pZone = nullptr;
  AcDbObjectId m_idCurrent;
  bool m_bDirty = false;
  // One cache per kind, keyed by the entity's drawing and handle; a null entry remembers an entity
  // that did not load.
  template <class T>
  using Cache = std::unordered_map<std::u16string, T*>;
  Cache<COv4AcObjectProperties> m_objectPropertiesCache;
  Cache<COV4PlantInstance> m_plantCache;
  Cache<COV4Light> m_lightCache;
  Cache<COv4AcRpc> m_rpcCache;
  Cache<COV4ClippingPlane> m_clippingPlaneCache;
  Cache<void> m_zoneCache;
};
