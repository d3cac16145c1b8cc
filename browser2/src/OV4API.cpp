// The property interface's library pairs of one entity.
#include <browser2/OV4API.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/Utility.h>

#include <ov3objects/light.h>
#include <ov4acobjects/object_properties.h>

namespace {

void copy_out(WCHAR* out, const WCHAR* text) {
  if (out) lstrcpynW(out, text ? text : u"", OV4API_PAIR_CHARS);
}

// The drawing's renderer document, which the plant and light wrappers need.
COV4Doc* document_of(AcApDocument* doc) {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host ? host->SpecificAcadDoc(doc) : nullptr;
}

constexpr int kByObject = 3;

}  // namespace

int COV4API::GetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* material) {
  if (!doc || id.isNull()) return FALSE;
  CAcadDocSwitch use(doc);
  COv4AcObjectProperties props;
  if (props.Load(&id) < 1 || props.MaterialAssignmentType() != kByObject) return FALSE;
  WCHAR lib[256] = {}, name[256] = {};
  props.MaterialLibrary(lib);
  props.MaterialName(name);
  copy_out(library, lib);
  copy_out(material, name);
  return TRUE;
}

int COV4API::SetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, const WCHAR* library,
                                           const WCHAR* material) {
  if (!doc || id.isNull()) return FALSE;
  CAcadDocSwitch use(doc);
  CAcadDocLock lock(doc);
  if (lock.Failed()) return FALSE;
  COv4AcObjectProperties props;
  if (props.Load(&id) < 1 || !props.SetMaterialAssignmentType(kByObject)) return FALSE;
  props.SetMaterialLibrary(library ? library : u"");
  props.SetMaterialName(material ? material : u"");
  return props.Store(&id) > 0 ? TRUE : FALSE;
}

int COV4API::GetPlantData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* plant) {
  if (id.isNull()) return FALSE;
  CAcadDocSwitch use(doc);
  COV4Doc* rdoc = document_of(doc);
  if (!rdoc) return FALSE;
  COV4PlantInstance instance(rdoc);
  if (instance.Load(&id) < 1) return FALSE;
  copy_out(library, instance.Library());
  copy_out(plant, instance.Name());
  return TRUE;
}

int COV4API::SetPlantData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* plant) {
  if (id.isNull()) return FALSE;
  CAcadDocSwitch use(doc);
  COV4Doc* rdoc = document_of(doc);
  CAcadDocLock lock(doc);
  if (!rdoc || lock.Failed()) return FALSE;
  COV4PlantInstance instance(rdoc);
  if (instance.Load(&id) < 1) return FALSE;
  instance.SetLibrary(library ? library : u"");
  instance.SetName(plant ? plant : u"");
  return instance.Store(&id, 0) > 0 ? TRUE : FALSE;
}

int COV4API::GetLightingData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* fixture) {
  if (id.isNull()) return FALSE;
  CAcadDocSwitch use(doc);
  COV4Doc* rdoc = document_of(doc);
  if (!rdoc) return FALSE;
  COV4Light light(rdoc);
  // Only a library fixture has a library and a name.
  if (light.Load(&id) < 1 || light.Type() != OV3_KIND_LUMINAIRE) return FALSE;
  WCHAR lib[260] = {}, name[512] = {};
  light.LuminaireLib(lib);
  light.LuminaireName(name);
  copy_out(library, lib);
  copy_out(fixture, name);
  return TRUE;
}

int COV4API::SetLightingData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* fixture) {
  if (id.isNull()) return FALSE;
  CAcadDocSwitch use(doc);
  COV4Doc* rdoc = document_of(doc);
  CAcadDocLock lock(doc);
  if (!rdoc || lock.Failed()) return FALSE;
  COV4Light light(rdoc);
  if (light.Load(&id) < 1) return FALSE;
  light.SetLuminaireLib(library ? library : u"");
  light.SetLuminaireName(fixture ? fixture : u"");
  return light.Store(&id) > 0 ? TRUE : FALSE;
}
