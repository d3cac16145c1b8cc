// The image files of a drawing's content: collected from its library items, decals and stored
// environments, and packed into the transport zip.
#include <browser2/OV4BitmapUsage.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/InfoZip.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/Utility.h>

#include <ov3objects/image_map.h>
#include <ov3objects/plant.h>
#include <ov3objects/scene.h>
#include <ov4acobjects/object_properties.h>

#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov4acad/object_properties.h"

#include <aced.h>

#include <memory>

namespace {

// Gathers the names of the image files a drawing uses into one list without duplicates, then adds
// the files to a zip. UpdateBitmapList empties the list and refills it from the materials, lights,
// plants, decals and stored environments. The scanners hand names to AddBitmapToArray, which cuts
// them to the record's field width and drops repeats. AddBMPsToZipFile works from the list as it
// stands, so UpdateBitmapList has to run first.
void copy_text(WCHAR* out, const WCHAR* text) { lstrcpynW(out, text ? text : u"", COV4BitmapUsageRecord::kTextChars); }

CNKTString string_of(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(); }

// "library\item", each step bounded to a path's length.
std::u16string composed(const WCHAR* library, const WCHAR* item) {
  // The result is at most 259 characters, leaving room for a terminator in a MAX_PATH buffer. A
  // library name of 259 characters already fills it, and the backslash and item are cut off.
  std::u16string text = std::u16string(library ? library : u"").substr(0, 259);
  text = (text + u"\\").substr(0, 259);
  return (text + (item ? item : u"")).substr(0, 259);
}

}  // namespace

// ---- Decals -----------------------------------------------------------------------------------------

namespace {

// The image file of the entity's decal at the index (from 0), read from its render data; false
// when there is none.
bool decal_image(AcDbObjectId entity, int index, std::u16string& file) {
  if (entity.isNull() || index < 0) return false;
  COv4AcObjectProperties props;
  if (props.Load(&entity) < 1) return false;
  auto* record = static_cast<const ac_object_properties*>(props.Data());
  const _OV3_DECAL* decal = record ? record->decals : nullptr;
  // Walks the linked list from its head: index 2 follows two links. Running off the end leaves a
  // null decal, and the false result ends the loop in DecalScan.
  for (int i = 0; decal && i < index; ++i) decal = decal->next;
  if (!decal) return false;
  const _OV3_MAT_IMAGE* map = decal->image_map;
  // The image map's file name wins when it has one, otherwise the decal's picture path is used.
  // The text is copied into the string because the record belongs to props, which goes away on
  // return.
  file = map && map->file_name[0] ? map->file_name : decal->picture.path;
  return true;
}

}  // namespace

extern "C" BOOL DecalScan(AcDbObjectId entity, COV4BitmapUsage* usage) {
  std::u16string file;
  for (int index = 0; decal_image(entity, index, file); ++index)
    if (usage) usage->AddBitmapToArray(file.c_str(), u"", u"", OV4_BITMAP_KIND_DECAL);
  return TRUE;
}

// ---- The collector ----------------------------------------------------------------------------------

COV4BitmapUsage::COV4BitmapUsage() : m_pList(new BitmapList) {}

COV4BitmapUsage::~COV4BitmapUsage() {
  // The list is allocated in the constructor and owned by this object.
  ClearBitmapsArray();
  delete m_pList;
}

void COV4BitmapUsage::ClearBitmapsArray() { m_pList->clear(); }

int COV4BitmapUsage::AddBitmapToArray(const WCHAR* bitmap, const WCHAR* library, const WCHAR* item,
                                      tagMYLIBRARYTYPE kind) {
  // Returns 1 for a new name and 0 for one already listed. The first caller wins: if two materials
  // use "Oak.jpg" and "oak.jpg", one record remains, with the library and item of the first.
  COV4BitmapUsageRecord record;
  copy_text(record.m_szBitmap, bitmap);
  // Compared as it is kept: cut to the field's width.
  for (const COV4BitmapUsageRecord& r : *m_pList)
    if (lstrcmpiW(r.m_szBitmap, record.m_szBitmap) == 0) return 0;
  copy_text(record.m_szLibrary, library);
  copy_text(record.m_szItem, item);
  record.m_kind = kind;
  m_pList->push_back(record);
  return 1;
}

void COV4BitmapUsage::UpdateBitmapList(COV4ContentUsage* usage) {
  OV4_TRACE();
  if (!usage) return;
  // Refreshed first, because the loops below walk the lists that belong to the usage object.
  usage->UpdateFromDocument();
  // The render host reads entity data of the current drawing: the usage's drawing is made current
  // meanwhile.
  CAcadDocSwitch use(usage->GetDocument());
  COV4Progress progress(string_of(903).Wide(), 100);
  ClearBitmapsArray();
  int handled = 0;
  for (const auto& r : usage->Materials()) {
    AddMaterialBitmaps(usage, r->GetLibName(), r->GetLibPath(), r->GetUsageType());
    progress.SetPos(++handled);
  }
  for (const auto& r : usage->Lights()) {
    AddLightingBitmaps(usage, r->GetLibName(), r->GetLibPath());
    progress.SetPos(++handled);
  }
  for (const auto& r : usage->Plants()) {
    AddPlantBitmaps(usage, r->GetLibName(), r->GetLibPath());
    progress.SetPos(++handled);
  }
  AddDecalBitmaps(usage);
  // The bar counts one step per item and then jumps: after 10 items it stands at 10, after the
  // decals at 50 and at the end at 100.
  progress.SetPos(handled + 40);
  AddEnvironmentBitmaps(usage);
  progress.SetPos(100);
}

BOOL COV4BitmapUsage::SkipFactory(COV4ContentUsage* usage, const WCHAR* library, tagMYLIBRARYTYPE type) {
  // When factory libraries are stored with the drawing nothing is skipped. Otherwise an item from
  // a factory library is left out along with its images.
  if (g_pOV4 && g_pOV4->FactoryLibsStoredWithDWG()) return FALSE;
  return usage->IsFactoryLibrary(library, type);
}

int COV4BitmapUsage::AddMaterialBitmaps(COV4ContentUsage* usage, const WCHAR* library, const WCHAR* item, int usageFlags) {
  if (!library || !library[0] || !item || !item[0]) return 0;
  const std::u16string name = composed(library, item);
  // Checked before loading, so a skipped factory material is neither loaded nor reported as
  // missing.
  if (SkipFactory(usage, library, LT_MATERIALS)) return 0;
  auto material = std::make_unique<COV4Material>();
  if (material->Load(item, library) >= 1) {
    for (COv3MatImageMap* map = material->ImageMapList(); map; map = map->Next()) {
      WCHAR file[COV4BitmapUsageRecord::kTextChars] = {};
      map->FileName(file);
      if (file[0]) AddBitmapToArray(file, library, item, LT_MATERIALS);
    }
    // 1 means that the material loaded, even if it has no images. Skipped, unnamed and missing
    // materials give 0.
    return 1;
  }
  // Where the missing material is used, in the order colour index, layer, object, ground plane,
  // plant.
  acutPrintf(u"%s", u"Material definition not found: ");
  acutPrintf(u"%s", name.c_str());
  acutPrintf(u"%s", u": ( ");
  const int bits[][2] = {{OV4_USAGE_ACI, 711}, {OV4_USAGE_LAYER, 712}, {OV4_USAGE_OBJECT, 713},
                         {OV4_USAGE_GROUNDPLANE, 714}, {OV4_USAGE_PLANT_MATERIAL, 715}};
  // The flags can be combined, so several places may be printed: a material used by colour index
  // and by object prints strings 711 and 713.
  for (const auto& b : bits)
    if (usageFlags & b[0]) acutPrintf(u"%s", string_of(b[1]).Wide());
  acutPrintf(u"%s", u")\n");
  return 0;
}

int COV4BitmapUsage::AddPlantBitmaps(COV4ContentUsage* usage, const WCHAR* library, const WCHAR* item) {
  if (SkipFactory(usage, library, LT_PLANTS)) return 0;
  const std::u16string name = composed(library, item);
  auto plant = std::make_unique<COv3PlantDef>(0);
  plant->SetLibrary(library ? library : u"");
  plant->SetName(item ? item : u"");
  // A failed load is reported but does not end the method; the map list is still fetched and
  // released below.
  if (plant->Load() < 1) acutPrintf(u"Material definition not found: %s\n", name.c_str());
  _OV3_PLANT_MAP* maps = plant->PlantMapList();
  for (_OV3_PLANT_MAP* m = maps; m; m = m->next)
    if (m->name[0]) AddBitmapToArray(m->name, library, item, LT_PLANTS);
  // The walk uses its own pointer so that maps still holds the head of the list, which is what
  // must be released.
  plant->ReleasePlantMapList(maps);
  return 1;
}

int COV4BitmapUsage::AddLightingBitmaps(COV4ContentUsage* usage, const WCHAR* library, const WCHAR*) {
  // Lighting libraries are compared as lighting libraries; their items bring no images.
  if (SkipFactory(usage, library, LT_LIGHTS)) return 0;
  return 1;
}

int COV4BitmapUsage::AddDecalBitmaps(COV4ContentUsage* usage) {
  AcDbObjectId stoppedAt;
  // The lambda captures nothing, so the collector travels as the DWORD_PTR argument and is cast
  // back inside it.
  return ScanAcadDocument(
      usage->GetDocument(),
      [](AcDbObjectId id, DWORD_PTR data) -> BOOL { return DecalScan(id, reinterpret_cast<COV4BitmapUsage*>(data)); },
      reinterpret_cast<DWORD_PTR>(this), stoppedAt);
}

int COV4BitmapUsage::AddEnvironmentBitmaps(COV4ContentUsage* usage) {
  AcDbDictionary* dict =
      CAcadDictionaryMgr(usage->GetDocument(), u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, true);
  if (!dict) return 0;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* object = nullptr;
    // The loop's own step still advances the iterator after continue, so an entry that can't be
    // opened is passed over.
    if (it->getObject(object, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* stored = COV4EnvironmentStorage::cast(object)) {
      // Each stored environment is unpacked into its own temporary document, so the open scene is
      // untouched and nothing carries over from the previous entry.
      COV4Doc scratch;
      COV4EnvironmentExtensions ext;
      if (stored->WriteToDocument(&scratch, &ext)) AddEnvironmentBitmaps(usage, &scratch, &ext);
    }
    object->close();
  }
  // The iterator goes before the dictionary it walks is closed.
  delete it;
  dict->close();
  return 1;
}

int COV4BitmapUsage::AddEnvironmentBitmaps(COV4ContentUsage*, COV4Doc* doc, COV4EnvironmentExtensions* ext) {
  COv3Environment* env = doc ? doc->Environment() : nullptr;
  if (!env) return 0;
  WCHAR file[COV4BitmapUsageRecord::kTextChars] = {};
  // An image counts only while its background is switched on; one that is set but turned off is
  // not collected.
  if (COv3BackgroundImageMap* map = env->BackgroundImageMap(); map && env->BackgroundImageOn()) {
    map->FileName(file);
    if (file[0]) AddBitmapToArray(file, u"", u"", OV4_BITMAP_KIND_ENVIRONMENT);
  }
  if (COv3GlobalReflectedEnv* reflected = doc->ReflectedEnvironment())
    if (COv3BackgroundImageMap* map = reflected->BackgroundImageMap(); map && reflected->BackgroundImageOn()) {
      // The buffer is shared with the background above, so it is cleared to keep that name from
      // being taken for the reflected one.
      file[0] = 0;
      map->FileName(file);
      if (file[0]) AddBitmapToArray(file, u"", u"", OV4_BITMAP_KIND_ENVIRONMENT);
    }
  if (ext && ext->m_bOn && !ext->m_strFilename.IsEmpty())
    AddBitmapToArray(ext->m_strFilename.Wide(), u"", u"", OV4_BITMAP_KIND_ENVIRONMENT);
  return 0;
}

// ---- The transport zip ------------------------------------------------------------------------------

bool COV4BitmapUsage::AddBMPsToZipFile(CInfoZip* zip, const WCHAR* zipFile) {
  OV4_TRACE();
  if (!zip) return false;
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  for (const COV4BitmapUsageRecord& r : *m_pList) {
    WCHAR path[MAX_PATH + 1] = {};
    lstrcpynW(path, r.m_szBitmap, MAX_PATH + 1);
    // A bare name is the content's: found where the toolkit host finds content files, never in
    // whatever folder the process happens to be in.
    const std::u16string name = r.m_szBitmap;
    // "oak.jpg" has no separator and is looked up through the host, while "maps\oak.jpg" is used
    // as it stands. A bare name that can't be found is skipped.
    if (name.find_first_of(u"\\/:") == std::u16string::npos) {
      path[0] = 0;
      if (!host || !host->OV4FindFile(r.m_szBitmap, path) || !path[0]) continue;
    }
    // A file that isn't there is passed over and does not make the call fail, so true does not
    // mean that every listed image was packed.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) continue;
    const WCHAR* files[] = {path};
    // The first file the zip refuses ends the run; files added before it are not taken out here.
    if (!zip->AddFiles(zipFile, files, 1)) return false;
  }
  return true;
}
