// The Properties palette's buttons and the material assignment by object.
#include <browser2/OV4PaletteCallbacks.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4API.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <nkt/file_utils.h>
#include <ov3objects/image_map.h>
#include <ov4acobjects/plant_instance.h>
#include <shellsupport/OV4PreviewFileDialog.h>
#include <win32/text.h>

#include "acdocman.h"
#include "rxmfcapi.h"

namespace {

// Runs the palette's actions on the current drawing. The picture, the RPC file and the colour
// temperature go to each selected object by the same path: load it into a wrapper, change the
// value, store it back. Objects that do not load as the wanted kind are passed over and the action
// still answers 1; a cancelled dialog or an empty selection answers 0. The material assignment has
// two ways of choosing, command line or dialog, which meet in one closing loop. The scene given to
// the wrappers can be null when the toolkit or the drawing is missing.
COV4Doc* current_scene() {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

HWND frame_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->GetSafeHwnd() : nullptr;
}

CString text(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

// Asks for a text on the command line; FALSE when the user cancelled.
BOOL ask(int promptId, CString& out) {
  // An empty or all-blank answer still returns TRUE with an empty text, so callers have to test
  // IsEmpty themselves.
  COV4ScriptingMgr prompt;
  const CString promptText = text(promptId);
  prompt.SetPrompt(promptText);
  if (!prompt.GetString(out)) return FALSE;
  out.Trim();
  return TRUE;
}

}  // namespace

int OV4MappingDialog() {
  OV4_TRACE();
  ov4_OV4_MAPPING();
  return 1;
}

int OV4AssignMaterialByObject() {
  OV4_TRACE();
  ov4_OV4_ASSIGNMATERIALBYOBJECT();
  return 1;
}

int OV4DecalsAndWaves() {
  OV4_TRACE();
  ov4_OV4_DECALSANDWAVES();
  return 1;
}

int SelectSkyDomeBitmap() {
  OV4_TRACE();
  // Held until the function returns, because the Store calls at the end write to the drawing.
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  const CString filter = CString(u"All Image Formats|*.tif;*.bmp;*.tga;*.hdr;*.jpeg;*.jpg;*.tiff|") +
                         u"Bitmap Files (*.bmp)|*.bmp|" + u"JPEG Files (*.jpg, *.jpeg)|*.jpg;*.jpeg|" +
                         u"TIFF Files (*.tif, *.tiff)|*.tif;*.tiff|" + u"Targa Files (*.tga)|*.tga|" +
                         u"High Dynamic Range Files (*.hdr)|*.hdr|" + u"Orvista Image Files (*.ovi)|*.ovi||";
  CString path;
  {
    CPreviewFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    // A cancelled choice changes no dome.
    if (dialog.DoModal() != IDOK) return 0;
    path = dialog.GetPathName();
  }
  COv3ImageMap map;
  // The name is set and read back through the map, and the domes are given what the map returns,
  // not the raw path.
  map.SetFileName(path);
  WCHAR name[OV3_IMAGE_MAP_NAME_CHARS] = {};
  map.FileName(name);
  // The picture's settings are looked at for what is not a high dynamic range picture; the domes
  // take the file name only.
  if (name[0] && lstrcmpiW(NKTGetFileExtension(name).Wide(), u"hdr") != 0) map.Edit(frame_window());
  COV4ObjectCollection objects;
  if (!objects.Select(TRUE) || objects.Count() == 0) return 0;
  COV4Doc* scene = current_scene();
  for (int i = 0; i < objects.Count(); ++i) {
    AcDbObjectId id = objects.GetAt(i);
    COV4Light light(scene);
    // The type and the dome are read after Load has filled the light. A fresh light per object
    // keeps values of one object from leaking into the next when a load fails.
    if (light.Load(&id) != 1 || light.Type() != 20 || !light.SkyDome()) continue;
    light.SkyDome()->SetImageMapFilename(name);
    light.Store(&id);
  }
  return 1;
}

int RpcEdit() {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  CString path;
  {
    CWnd* frame = acedGetAcadFrame();
    CFileDialog dialog(TRUE, u".rpc", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"RPC Files (*.rpc)|*.rpc||",
                       frame ? frame->GetParent() : nullptr, 0, TRUE);
    if (dialog.DoModal() != IDOK) return 0;
    path = dialog.GetPathName();
  }
  COV4ObjectCollection objects;
  if (!objects.Select(TRUE) || objects.Count() == 0) return 0;
  COV4Doc* scene = current_scene();
  for (int i = 0; i < objects.Count(); ++i) {
    AcDbObjectId id = objects.GetAt(i);
    COv4AcRpc content(scene);
    // The selection is not filtered by kind, so whatever does not load as this content is skipped
    // here.
    if (content.Load(&id) != 1) continue;
    content.SetFileName(path);
    content.Store(&id);
  }
  return 1;
}

int ColorTemperature() {
  OV4_TRACE();
  COV4ObjectCollection objects;
  if (!objects.Select(TRUE) || objects.Count() == 0) return 0;
  COV4Doc* scene = current_scene();
  COV4Light light(scene);
  float kelvin = 0.0f;
  // Marks that no light has been read yet, so the first value is taken without a comparison.
  // Lights of 3000 and 3000 open the dialog at 3000; lights of 3000 and 4000 differ, so the dialog
  // opens at 5000 and the search stops.
  bool first = true;
  for (int i = 0; i < objects.Count(); ++i) {
    AcDbObjectId id = objects.GetAt(i);
    if (light.Load(&id) < 1) continue;
    const float value = light.LampColor();
    if (first) kelvin = value;
    else if (value != kelvin) {
      kelvin = 5000.0f;
      break;
    }
    first = false;
  }
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  // Nothing has been stored up to here, so a cancelled dialog leaves the lights as they were.
  if (!toolkit || toolkit->UIColorTemp(frame_window(), kelvin) <= 0) return 0;
  // Starts again from the first object, since the loop above may have stopped early at a differing
  // light.
  for (int i = 0; i < objects.Count(); ++i) {
    AcDbObjectId id = objects.GetAt(i);
    if (light.Load(&id) < 1) continue;
    light.SetLampColor(kelvin);
    light.Store(&id);
  }
  return 1;
}

int PlantName() { return 0; }

void AssignMaterialByObject(bool commandLine) {
  OV4_TRACE();
  COV4ObjectCollection objects;
  if (!objects.Select(TRUE) || objects.Count() == 0) return;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  COV4API api;
  // The material the objects share, to offer it first.
  WCHAR library[MAX_PATH] = {}, material[MAX_PATH] = {};
  CString previousLibrary, previousMaterial;
  bool mixed = false;
  for (int i = 0; i < objects.Count(); ++i) {
    // After the loop the two buffers hold the last object's assignment, which stands for the whole
    // selection only while mixed is false.
    api.GetByObjectMaterialAssignment(doc, objects.GetAt(i), library, material);
    // The first object has nothing to be compared with. Case is ignored, so "Metals" and "METALS"
    // count as the same library.
    if (i > 0 && (previousLibrary.CompareNoCase(library) != 0 || previousMaterial.CompareNoCase(material) != 0))
      mixed = true;
    previousLibrary = library;
    previousMaterial = material;
  }
  CString preselection;
  // Both parts are needed for a "library\material" path; without one of them the dialog opens with
  // no preselection.
  if (!mixed && library[0] && material[0]) preselection.Format(u"%s\\%s", library, material);

  CString chosenLibrary, chosenMaterial;
  // Stays null on the command line path. Once the dialog path has filled it, each way out has to
  // delete it.
  LPITEMIDLIST chosen = nullptr;
  CPidlMgr pidls;
  if (commandLine) {
    acutPrintf(u"\n");
    CString libraryText;
    if (!ask(70750, libraryText)) return;
    WCHAR path[MAX_PATH] = {};
    CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
    // The user types the bare name: "Metals" is looked up as "Metals.mlib". The empty text is
    // tested first, so a lone extension is never searched for.
    if (libraryText.IsEmpty() || !toolkit || !toolkit->Ov4FindLibraryFile(libraryText + u".mlib", path)) {
      acutPrintf(u"\n%s\n", static_cast<LPCWSTR>(text(70751)));
      return;
    }
    CString materialText;
    if (!ask(70752, materialText)) return;
    COV4Material check;
    check.SetLibrary(libraryText);
    check.SetName(materialText);
    // Loading the definition proves that the material exists in that library before any object is
    // assigned to it.
    if (materialText.IsEmpty() || check.Load() <= 0) {
      acutPrintf(u"\n%s\n", static_cast<LPCWSTR>(text(70753)));
      return;
    }
    // Cut to 259 characters, which with the terminator fill a MAX_PATH buffer such as the dialog
    // path uses.
    chosenLibrary = libraryText.Left(MAX_PATH - 1);
    chosenMaterial = materialText.Left(MAX_PATH - 1);
  } else {
    {
      COV4ResourceOverride resources(true);
      COV4LocalizedFileDialog dialog(TRUE, 0, preselection.IsEmpty() ? nullptr : static_cast<LPCWSTR>(preselection),
                                     acedGetAcadFrame(), nullptr);
      if (dialog.DoModal() != IDOK || !dialog.GetPidl()) return;
      // Copied because the dialog ends with this block, while the item is still needed below.
      chosen = pidls.Copy(dialog.GetPidl());
    }
    // The dialog also lets other kinds of item be picked; anything but type 0 is refused before
    // its names are read.
    if (pidls.GetLibraryType(pidls.GetLastItem(chosen)) != 0) {
      if (g_pOV4) g_pOV4->ErrorBox(u"You must pick a material definition.");
      pidls.Delete(chosen);
      return;
    }
    WCHAR pickedLibrary[MAX_PATH] = {}, pickedMaterial[MAX_PATH] = {};
    if (!pidls.GetLibraryNameAndPath(chosen, pickedLibrary, pickedMaterial)) {
      pidls.Delete(chosen);
      return;
    }
    chosenLibrary = pickedLibrary;
    chosenMaterial = pickedMaterial;
  }
  for (int i = 0; i < objects.Count(); ++i)
    api.SetByObjectMaterialAssignment(doc, objects.GetAt(i), chosenLibrary, chosenMaterial);
  pidls.Delete(chosen);
}
