// The scheme-file commands: the whole scheme or one section between the current drawing and a
// file, and the purge of the stored environments' background images.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayerManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <nkt/file_utils.h>
#include <ov3objects/document.h>
#include <ov3objects/image_map.h>
#include <ov3objects/scene.h>

#include <acdocman.h>
#include <rxmfcapi.h>

namespace {

// The current drawing with its rendering document and view; a command without both ends.
struct Drawing {
  // The bool test leaves acad out, so a true Drawing says that doc and view are set and nothing
  // about acad.
  AcApDocument* acad = nullptr;
  COV4Doc* doc = nullptr;
  COV4View* view = nullptr;
  Drawing() : acad(acDocManagerPtr()->curDocument()), doc(OV4CurrentScene()), view(OV4CurrentView()) {}
  explicit operator bool() const { return doc && view; }
};

CString scheme_filter() { return CString(OV4Text(35010)) + u" (*.sc)|*.sc||"; }

// A section read into the drawing through the parser's own file dialog: the parser's result.
int read_section(const Drawing& drawing, int mask) {
  COV4SchemeFileParsing parser(drawing.doc, drawing.view);
  return parser.Read(nullptr, acedGetAcadDwgView(), mask);
}

void write_section(int mask) {
  Drawing drawing;
  if (!drawing) return;
  COV4SchemeFileParsing parser(drawing.doc, drawing.view);
  parser.Write(nullptr, acedGetAcadDwgView(), mask);
}

// A read of render settings or exposure: on success the view keeps them and the panels follow.
void read_view_section(int mask, bool takeSettingsFirst) {
  Drawing drawing;
  if (!drawing) return;
  if (takeSettingsFirst) drawing.view->GetCurrentRaytraceSettings();
  // A result of 0 or less leaves the view's saved settings alone and raises no change. Saving
  // comes before the notice, so whatever reads the saved settings in answer to it finds the new
  // ones.
  if (read_section(drawing, mask) <= 0) return;
  drawing.view->SaveCurrentRaytraceSettings();
  OV4RaiseSettingsChanged();
}

}  // namespace

void ov4_ov4_SaveSchemeFile() {
  OV4_TRACE();
  Drawing drawing;
  if (!drawing) return;
  COV4SchemeFileParsing parser(drawing.doc, drawing.view);
  AcDbObjectId environment;
  if (COV4EnvironmentManager* environments = g_pOV4->GetEnvironmentManager(drawing.acad))
    environments->GetCurrentEnvironment(environment);
  COV4EnvironmentStorage* storage = nullptr;
  // Without a readable current environment nothing is written and no path is asked for.
  if (environment.isNull() || acdbOpenObject(storage, environment, AcDb::kForRead) != Acad::eOk || !storage) return;
  // The file carries the environment as it is stored, with its extensions.
  COV4EnvironmentExtensions extensions;
  storage->WriteToDocument(drawing.doc, &extensions);
  // Closed before any dialog or prompt, so the storage is not held open while the user decides.
  // The document and extensions have been filled from it by now.
  storage->close();
  parser.SetEnvironmentExtensions(&extensions);
  if (IsInteractiveCommand()) {
    COV4ResourceOverride localized(true);
    const CString initial = OV4DefaultDrawingName(u".sc");
    COV4SSBaseFileDialog dialog(FALSE, u"sc", initial, 6, scheme_filter(), acedGetAcadFrame());
    if (dialog.DoModal() != IDOK) return;
    parser.Write(dialog.GetPathName(), acedGetAcadFrame(), OV4_SCHEME_ALL);
    return;
  }
  COV4ScriptingMgr prompt;
  prompt.SetPrompt(OV4Text(50860));
  CString path;
  if (!prompt.GetString(path) || path.IsEmpty()) return;
  if (!parser.Write(path, acedGetAcadFrame(), OV4_SCHEME_ALL)) acutPrintf(u"%s\n", LPCWSTR(OV4Text(50790)));
}

void ov4_ov4_LoadSchemeFile() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CString path;
  int mask = 0;
  // Both forms only fill path and mask; the test for an empty mask and the load after them are
  // shared.
  if (IsInteractiveCommand()) {
    COV4ResourceOverride localized(true);
    COV4SSBaseFileDialog dialog(TRUE, u"sc", nullptr, 6, scheme_filter(), acedGetAcadFrame());
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
    COV4LoadSchemeOptionsDlg options(nullptr);
    if (options.DoModal() != IDOK) return;
    mask = options.GetSectionMask();
  } else {
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(OV4Text(71050));
    if (!prompt.GetString(path) || path.IsEmpty()) return;
    // Checked before the section is asked for, so a script with a wrong path stops at once.
    if (!NKTFileExists(path)) {
      acutPrintf(u"%s\n", LPCWSTR(OV4Text(71051)));
      return;
    }
    // The order must match the option texts 71052 to 71058, since the chosen option is the index:
    // 0 loads render settings, 3 lights, 6 everything. A new section needs its entry at the same
    // place in both lists.
    static const int kMasks[] = {OV4_SCHEME_RENDER, OV4_SCHEME_MATERIALS, OV4_SCHEME_ENVIRONMENT, OV4_SCHEME_LIGHTS,
                                 OV4_SCHEME_PLANTS, OV4_SCHEME_EXPOSURE,  OV4_SCHEME_ALL};
    int option = -1;
    if (!OV4AskOption(71065, {71052, 71053, 71054, 71055, 71056, 71057, 71058}, option)) return;
    if (option < 0 || option >= int(std::size(kMasks))) return;
    mask = kMasks[option];
  }
  if (mask == 0) return;
  LoadSchemeFile(CNKTString(LPCWSTR(path)), mask);
}

void ov4_LoadPlanting() {
  OV4_TRACE();
  Drawing drawing;
  if (!drawing) return;
  read_section(drawing, OV4_SCHEME_PLANTS);
  OV4RebuildObjectPanel(4);  // whatever the read gave
}

void ov4_SavePlanting() {
  OV4_TRACE();
  write_section(OV4_SCHEME_PLANTS);
}

void ov4_LoadLighting() {
  OV4_TRACE();
  Drawing drawing;
  if (!drawing) return;
  read_section(drawing, OV4_SCHEME_LIGHTS);
  // Rebuilt even after a cancelled or failed read, as in ov4_LoadPlanting; the panels differ by
  // number, 3 here and 4 there.
  OV4RebuildObjectPanel(3);
}

void ov4_SaveLighting() {
  OV4_TRACE();
  write_section(OV4_SCHEME_LIGHTS);
}

void ov4_LoadMaterials() {
  OV4_TRACE();
  Drawing drawing;
  if (!drawing) return;
  read_section(drawing, OV4_SCHEME_MATERIALS);
  // The materials-by-layer panel rebuilds its list at its next timer tick.
  COV4DockerManager* dockers = g_pOV4->GetDockerManager();
  if (auto* layers = dynamic_cast<COV4LayerManager*>(dockers ? dockers->GetDocker(1) : nullptr)) layers->SetRefreshFlag(1);
}

void ov4_SaveMaterials() {
  OV4_TRACE();
  write_section(OV4_SCHEME_MATERIALS);
}

void ov4_LoadRaytraceSettings() {
  OV4_TRACE();
  // Passing true makes the view take its current raytrace settings before the file is read;
  // ov4_LoadExposure passes false.
  read_view_section(OV4_SCHEME_RENDER, true);
}

void ov4_SaveRaytraceSettings() {
  OV4_TRACE();
  write_section(OV4_SCHEME_RENDER);
}

void ov4_LoadExposure() {
  OV4_TRACE();
  read_view_section(OV4_SCHEME_EXPOSURE, false);
}

void ov4_SaveExposure() {
  OV4_TRACE();
  write_section(OV4_SCHEME_EXPOSURE);
}

namespace {

// Empties the image map's file name when it names a file: 1 when it did.
int clear_image(COv3ImageMap* map) {
  if (!map) return 0;
  WCHAR name[OV3_IMAGE_MAP_NAME_CHARS] = {};
  map->FileName(name);
  if (!name[0]) return 0;
  map->SetFileName(u"");
  return 1;
}

}  // namespace

void ov4_purgeenvironmentimages() {
  OV4_TRACE();
  CAcadDictionaryMgr manager(acDocManagerPtr()->curDocument(), u"OV4ENVIRONMENTSTORAGEDICT");
  AcDbDictionary* dictionary = manager.GetDictionary(AcDb::kForRead, true);
  if (!dictionary) return;
  int count = 0;
  AcDbDictionaryIterator* it = dictionary->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* object = nullptr;
    // The dictionary is open for reading only; each entry is opened for writing by itself, and one
    // that cannot be opened is skipped without ending the purge.
    if (acdbOpenObject(object, it->objectId(), AcDb::kForWrite) != Acad::eOk || !object) continue;
    if (auto* storage = COV4EnvironmentStorage::cast(object)) {
      // The storage is not edited directly: its values go into a scratch document, the file names
      // are cleared there, and ReadFromDocument takes the result back. extensions makes the same
      // round trip so that its values return with the rest. Both are declared inside the loop, so
      // nothing carries over between environments.
      COV4Doc doc;
      COV4EnvironmentExtensions extensions;
      storage->WriteToDocument(&doc, &extensions);
      if (COv3Environment* environment = doc.Environment()) count += clear_image(environment->BackgroundImageMap());
      // One environment can add 2 to the count, one for its own background and one for the
      // reflected environment's.
      if (COv3GlobalReflectedEnv* reflected = doc.ReflectedEnvironment())
        count += clear_image(reflected->BackgroundImageMap());
      storage->ReadFromDocument(&doc, &extensions);
    }
    // Reached for objects of other types too, since they were opened all the same.
    object->close();
  }
  // The iterator was made from the dictionary, so it goes first, while the dictionary is still
  // open.
  delete it;
  dictionary->close();
  acutPrintf(u"%d background images removed\n", count);
}
