// A point picked with its height, a scheme file loaded into the current drawing, the current
// transaction manager, and the dialogs of the file, camera and edit commands that stand elsewhere.
#include <browser2/OV4CommandHelpers.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4GenericListDlg.h>
#include <browser2/OV4PanoramaNodeSelectionDlg.h>
#include <browser2/OV4InsertHeightDLG.h>
#include <browser2/OV4MultipleLightEditDlg.h>
#include <browser2/OV4MultiplePlantEditDlg.h>
#include <browser2/OV4Insertion.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>

#include <acdocman.h>
#include <aced.h>
#include <adscodes.h>
#include <rxmfcapi.h>

namespace {

// The return value says whether a special height was chosen. If not, specialHeight is left
// untouched.
BOOL standing_insert_height(int kind, CWnd* parent, double* specialHeight) {
  BOOL picked = FALSE;
  double height = 0;
  OV4RunInsertHeightDialog(parent, kind, &picked, &height);  // only the special height counts, whatever closed it
  if (picked && specialHeight) *specialHeight = height;
  return picked;
}
// Filled by position, so the order here must follow that of the fields in
// OV4CommandDialogServices.
constexpr OV4CommandDialogServices kStanding = {standing_insert_height, OV4GenericListDialog, OV4RunPanoramaNodeDialog,
                                                OV4RunMultipleLightEditDialog, OV4RunMultiplePlantEditDialog};
OV4CommandDialogServices g_dialogs = kStanding;

}  // namespace

const OV4CommandDialogServices& OV4CommandDialogs() { return g_dialogs; }

// Starts again from the standing dialogs on each call, so replacements from an earlier call do not
// add up: setting one dialog now and another later leaves only the later one replaced. Null
// restores them all, and a null entry keeps the standing dialog. The pointers are copied, so the
// caller's structure need not outlive the call.
void OV4SetCommandDialogServices(const OV4CommandDialogServices* services) {
  g_dialogs = kStanding;
  if (!services) return;
  if (services->insertHeightDialog) g_dialogs.insertHeightDialog = services->insertHeightDialog;
  if (services->genericListDialog) g_dialogs.genericListDialog = services->genericListDialog;
  if (services->panoramaNodeDialog) g_dialogs.panoramaNodeDialog = services->panoramaNodeDialog;
  if (services->multipleLightEditDialog) g_dialogs.multipleLightEditDialog = services->multipleLightEditDialog;
  if (services->multiplePlantEditDialog) g_dialogs.multiplePlantEditDialog = services->multiplePlantEditDialog;
}

// FALSE means only that no point was picked, and point is then unchanged. Otherwise the height
// comes from the dialog, from the floor, or, failing both, from the pick itself.
BOOL PickPointWithHeightDialog(int kind, int promptId, AcGePoint3d& point) {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  ads_point picked = {0, 0, 0};
  if (acedGetPoint(nullptr, OV4Text(promptId), picked) != RTNORM) return FALSE;
  // The host answers in the current UCS; the objects are placed in world coordinates.
  ads_point world = {0, 0, 0};
  acdbUcs2Wcs(picked, world, false);
  point = AcGePoint3d(world[0], world[1], world[2]);
  double special = 0;
  if (g_dialogs.insertHeightDialog(kind, acedGetAcadFrame(), &special)) {
    // The special height replaces the world z as it stands, without the floor level or any
    // conversion.
    point.z = special;
    return TRUE;
  }
  COV4Doc* doc = OV4CurrentScene();
  // Without a scene there is no floor to ask for, so the picked height stays and the pick still
  // counts.
  if (!doc) return TRUE;
  // Floor levels and insertion heights are metres; the point is in drawing units (decisions.md).
  const double extraMetres = kind == 0 ? doc->LightInsertHeight() : kind == 2 ? doc->ViewSetupHeight() : 0.0;
  // Starts from the picked height and is taken over only when a floor height was found.
  double z = point.z;
  if (OV4CurrentFloorZ(doc, extraMetres, z)) point.z = z;
  return TRUE;
}

// Works in a round trip: the current environment is written into the document, the scheme file is
// read over it, and the result goes back into the same storage object. The panels and listeners
// are told last, once everything is stored.
BOOL LoadSchemeFile(const CNKTString& file, int sections) {
  OV4_TRACE();
  if (!g_pOV4) return FALSE;
  AcApDocument* acad = acDocManagerPtr()->curDocument();
  COV4Doc* doc = OV4CurrentScene();
  COV4View* view = OV4CurrentView();
  if (!doc || !view) return FALSE;
  AcDbObjectId environment;
  if (COV4EnvironmentManager* environments = g_pOV4->GetEnvironmentManager(acad))
    environments->GetCurrentEnvironment(environment);

  COV4SchemeFileParsing parser(doc, view);
  // Carries the environment's extension values through the whole trip: WriteToDocument receives
  // it, the parser is given it for reading, and ReadFromDocument gets it at the end.
  COV4EnvironmentExtensions extensions;
  COV4EnvironmentStorage* storage = nullptr;
  if (environment.isNull() || acdbOpenObject(storage, environment, AcDb::kForRead) != Acad::eOk || !storage) return FALSE;
  storage->WriteToDocument(doc, &extensions);
  // Closed before the file is read, so that it is not held open meanwhile and can be opened for
  // writing afterwards.
  storage->close();
  parser.SetEnvironmentExtensions(&extensions);

  // On failure the storage object has not been opened for writing, so the stored environment stays
  // as it was.
  if (!parser.Read(file.Wide(), acedGetAcadFrame(), sections)) {
    acutPrintf(u"%s\n", OV4Text(71051));
    return FALSE;
  }
  // Forgets the closed object, so that the null check below tests the new open and not the old
  // pointer.
  storage = nullptr;
  if (acdbOpenObject(storage, environment, AcDb::kForWrite) != Acad::eOk || !storage) return FALSE;
  storage->ReadFromDocument(doc, &extensions);
  storage->close();

  COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager();
  if (sinks) sinks->OnRaytraceSettingsChanged(acad);
  // Sections is a set of bits: the all bit brings every refresh below, otherwise only the parts
  // asked for are refreshed. The raytrace notice above goes out in either case.
  const bool all = (sections & OV4_SCHEME_ALL) != 0;
  if (all || (sections & OV4_SCHEME_PLANTS)) OV4RebuildObjectPanel(4);
  if (all || (sections & OV4_SCHEME_LIGHTS)) OV4RebuildObjectPanel(3);
  if (sinks && (all || (sections & OV4_SCHEME_ENVIRONMENT))) {
    sinks->OnDocumentChange(acad);
    sinks->OnEnvironmentSettingsChanged(acad);
  }
  return TRUE;
}

// The transaction manager belongs to the document, so the caller must not delete it. It is null
// when no drawing is current.
AcTransactionManager* ov4_GetCurrentTransactionManager() {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  return doc ? doc->transactionManager() : nullptr;
}

// A folder C:\work, a title plan and the extension .txt give C:\work\plan.txt. The extension has
// to bring its own dot, and null adds nothing.
CString OV4DefaultDrawingName(const WCHAR* extension) {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  const WCHAR* file = doc && doc->fileName() ? doc->fileName() : u"";
  CString name(NKTGetFolder(file).Wide());
  // Without a folder no backslash is put in front, so the result is a bare name and not a path
  // from the root.
  if (!name.IsEmpty()) name += u"\\";
  name += NKTGetFileTitle(file).Wide();
  name += extension ? extension : u"";
  return name;
}

BOOL OV4AskOption(int questionId, std::initializer_list<int> optionIds, int& index) {
  COV4ScriptingMgr prompt;
  for (int id : optionIds) prompt.AddOption(OV4Text(id), OV4Text(id, true));
  CString list, text;
  // The list text is built from the options already added, so this has to follow the loop.
  prompt.GetOptionList(list);
  // Format takes variable arguments, so the strings are cast to plain pointers for %s.
  text.Format(u"%s %s: ", LPCWSTR(OV4Text(questionId)), LPCWSTR(list));
  prompt.SetPrompt(text);
  return prompt.GetOption(index);
}

// Null without the toolkit or a current drawing, and callers rely on it: PickPointWithHeightDialog
// then keeps the picked height, while LoadSchemeFile gives up.
COV4Doc* OV4CurrentScene() {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

// Looks the view up for the drawing that is current at the moment of the call, so the result
// should not be kept across a change of drawing.
COV4View* OV4CurrentView() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  return documents && doc ? documents->GetViewForDocument(doc) : nullptr;
}

// Does nothing when there is no event sink manager, so callers need no check of their own.
void OV4RaiseSettingsChanged() {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(acDocManagerPtr()->curDocument());
}

// Concerns only the current drawing's panel of that kind; if any link on the way to it is missing,
// nothing happens.
void OV4RebuildObjectPanel(int kind) {
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(kind) : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (COV4ObjectManager* manager = list && doc ? list->GetRecordForDocument(doc) : nullptr) {
    // Marked dirty before the update, so that UpdateObjectTree finds the flag already set.
    manager->SetDirtyFlag(1, TRUE, FALSE);
    manager->UpdateObjectTree();
  }
}
