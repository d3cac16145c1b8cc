// The plug-in's plant: insertion from library items, files and keywords, tagging, the planting
// zone, the type string, the approximate height and the on switch.
#include <browser2/OV4PlantInstance.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Insertion.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/OV4Sound.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <ov3objects/plant.h>
#include <rxmfcapi.h>
#include <win32/text.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

#include <chrono>
#include <random>

namespace {

// Inserts plants into the drawing, or tags existing objects as plants, and keeps the planting
// manager and the zones in step. PickAndInsertPlant turns the user's choice into a library item,
// and Insert then places it, by InsertGroundcover or InsertPlant depending on the plant's flags.
// PickAndTag chooses a plant once and applies it to a whole selection. In both paths the library
// and name are set before GetInfo, and the ground-cover flag is read after it. A cancelled edit
// takes a newly inserted plant out again.
CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

const WCHAR* text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false).Wide() : u""; }

void print_line(int id) { acutPrintf(u"\n%s\n", text(id)); }

void redraw(AcDbObjectId id) {
  ads_name name;
  if (acdbGetAdsName(name, id) == Acad::eOk) acedRedraw(name, 1);
}

HWND main_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->m_hWnd : nullptr;
}

// The user's answer to a text prompt, trimmed; FALSE when cancelled.
BOOL ask_trimmed(int promptId, BOOL spaces, CString& out) {
  // The scripting prompt serves names with blanks. In the other branch, the 0 given to
  // acedGetString lets a blank end the input, as on the usual command line.
  if (spaces) {
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(text(promptId));
    if (!prompt.GetString(out)) return FALSE;
  } else {
    WCHAR buffer[MAX_PATH] = {};
    if (acedGetString(0, text(promptId), buffer, MAX_PATH) != RTNORM) return FALSE;
    out = buffer;
  }
  out.Trim();
  return TRUE;
}

// The library and plant named on the command line, checked against the library folders and the
// library's definitions; the failures are printed.
BOOL ask_plant(BOOL spaces, CString& library, CString& plant) {
  if (!ask_trimmed(50750, spaces, library)) return FALSE;
  CMyOv3Toolkit* host = toolkit();
  WCHAR found[MAX_PATH] = {};
  // The user types the bare name: "Trees" is looked up as "Trees.plib".
  const CString file = library + u".plib";
  if (library.IsEmpty() || !host || !host->Ov4FindLibraryFile(file, found)) {
    print_line(50751);
    return FALSE;
  }
  if (!ask_trimmed(50752, spaces, plant)) return FALSE;
  COv3PlantDef definition(0);
  // Loading the definition proves that the plant exists in that library before anything is
  // inserted or tagged.
  if (plant.IsEmpty() || definition.Load(plant, library) < 1) {
    print_line(50753);
    return FALSE;
  }
  return TRUE;
}

// After an insertion or tag: the drawing shows it, the content usage rescans.
void announce(AcDbObjectId id, int sound) {
  redraw(id);
  COV4Sound().PlayOV4Sound(sound);
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
}

}  // namespace

int OV4NextPlantSeed() {
  // Seeding from the clock before each plant gave every plant of one second the same seed; the
  // generator is seeded once and every plant takes the next value, in the range the seeds have
  // always had; no plant gets the seed of the one before it.
  static std::mt19937 generator(static_cast<unsigned>(std::random_device{}()) ^
                                static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  // Lies outside the range 0 to 32767 that the remainder gives, so the first seed is never
  // rejected.
  static int previous = -1;
  int seed;
  // Draws again only on a direct repeat: after 17 another 17 is refused, but 17, 4, 17 is allowed.
  do seed = int(generator() % 32768u);
  while (seed == previous);
  previous = seed;
  return seed;
}

COV4PlantInstance::COV4PlantInstance(COV4Doc* doc) : COv4AcPlantInstance(doc), m_pDoc(doc) {}

COV4PlantInstance::~COV4PlantInstance() = default;

int COV4PlantInstance::Store(AcDbObjectId* id, int reEdit) {
  // A ground-cover plant's other triangles follow the one stored.
  const bool ground = (Flags() & OV3_PLANT_GROUNDCOVER) != 0;
  // The flag was read before this call, and the group is updated only after a successful store,
  // from the triangle just written.
  const int result = COv4AcPlantInstance::Store(id, reEdit);
  if (result > 0 && ground && id) UpdateGroundcoverGroup(*id);
  return result;
}

// Answers 1 on success and 0 on failure. The planting manager is changed only after the base class
// has tagged or untagged the object, so a failure leaves it as it was.
int COV4PlantInstance::Tag(AcDbObjectId* id, int untag) {
  if (!id) return 0;
  if (untag) {
    if (COv4AcPlantInstance::Tag(id, 1) < 1) {
      print_line(491);
      return 0;
    }
    announce(*id, 3);
    OV4RemoveFromManager(OV4ManagerKind::Planting, *id);
    return 1;
  }
  if (COv4AcPlantInstance::Tag(id, 0) < 1) {
    print_line(496);
    return 0;
  }
  announce(*id, 1);
  OV4AddToManager(OV4ManagerKind::Planting, *id);
  return 1;
}

// Writes "library\name", the form SetTypeFromString takes apart again; a missing part becomes
// empty text.
int COV4PlantInstance::GetTypeAsString(CString& out) {
  out = Library() ? Library() : u"";
  out += u"\\";
  out += Name() ? Name() : u"";
  return 1;
}

int COV4PlantInstance::SetTypeFromString(const WCHAR* type) {
  WCHAR library[MAX_PATH] = {}, rest[MAX_PATH] = {};
  // A text that cannot be split leaves the plant's name and library untouched.
  if (!SplitContentPath(type, library, rest)) return 0;
  SetName(rest);
  SetLibrary(library);
  return 1;
}

// The ratio is height to radius, so the diameter is halved first: diameter 4 and ratio 3 give 2 *
// 3 = 6. SetApproximateHeight turns this round: 2 * 6 / 3 = 4.
double COV4PlantInstance::ApproximateHeight() { return Diameter() / 2 * HeightToRadius(); }

int COV4PlantInstance::SetApproximateHeight(double height) {
  const double ratio = HeightToRadius();
  // Without a ratio no diameter can be worked out, and the division below would have a zero
  // divisor.
  if (ratio == 0) return 0;
  return SetDiameter(2 * height / ratio);
}

BOOL COV4PlantInstance::IsOn() { return (Flags() & OV3_PLANT_ACTIVE) ? TRUE : FALSE; }

// The second argument runs against the parameter: 0 for on, 1 for off.
BOOL COV4PlantInstance::SetOn(BOOL on) { return SetFlagBits(OV3_PLANT_ACTIVE, on ? 0 : 1) ? TRUE : FALSE; }

// With a point it places one plant there and returns. With a null point it keeps asking for places
// until the user cancels or an insertion fails.
void COV4PlantInstance::Insert(const ITEMIDLIST* item, const WCHAR* zone, const double* point, HWND ui) {
  CMyOv3Toolkit* host = toolkit();
  if (!host || !host->SpecificAcadDoc(curDoc())) return;
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!CPidlMgr().GetLibraryNameAndPath(item, library, path)) return;
  SetLibrary(library);
  SetName(path);
  SetInstanceName(text(333));
  GetInfo();
  // Both helpers last until the function returns, so they cover the whole series of insertions and
  // each early return.
  CTempSwitchToModel model;
  CAcadGetParallelView parallel(FALSE);
  for (;;) {
    OV4FocusDrawingView();
    if (Flags() & OV3_PLANT_GROUNDCOVER) {
      if (!InsertGroundcover(point)) return;
      if (point) return;
      continue;
    }
    ads_point at;
    if (!OV4InsertionPoint(point, at)) return;
    if (!OV4InsertionElevation(3, ui, m_pDoc, 0, at[2])) return;
    // A window in ui is also what asks for the edit dialog; the command line passes null and gets
    // the plant without it.
    if (!InsertPlant(zone, at, ui != nullptr)) return;
    if (point) return;
  }
}

BOOL COV4PlantInstance::InsertGroundcover(const double* worldPoint) {
  ads_point ucs;
  if (worldPoint) {
    const ads_point world = {worldPoint[0], worldPoint[1], worldPoint[2]};
    // The caller's point is in world coordinates, but the location pick takes it in the user
    // coordinate system.
    acdbWcs2Ucs(world, ucs, false);
  }
  AcDbObjectId id;
  if (!PickGroundcoverLocation(TRUE, &id, worldPoint ? ucs : nullptr) || id.isNull()) return FALSE;
  CMyOv3Toolkit* host = toolkit();
  if (host) host->NoPickButton(1);
  const int result = Edit(main_window());
  // Switched back before the result is looked at, so that a cancelled edit does not leave it set.
  if (host) host->NoPickButton(0);
  if (result < 1) {
    // The whole outline goes: its triangles, their blocks and their group.
    DeleteGroundcoverOutline(id);
    return FALSE;
  }
  Store(&id, 1);
  redraw(id);
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
  OV4AddToManager(OV4ManagerKind::Planting, id);
  return TRUE;
}

int COV4PlantInstance::InsertPlant(const WCHAR* zone, const double* point, BOOL edit) {
  if (!point) return 0;
  ads_point world;
  const ads_point ucs = {point[0], point[1], point[2]};
  // The point comes in user coordinates, the plant's location is kept in world coordinates.
  acdbUcs2Wcs(ucs, world, 0);
  SetLocation(world);
  // Set before the insertion, so that the new object gets its own seed. Plants placed in one
  // series therefore differ in it.
  m_iLastSeed = OV4NextPlantSeed();
  SetSeed(m_iLastSeed);
  AcDbObjectId id;
  if (COv4AcPlantInstance::Insert(&id, 0) < 1) return 0;
  COV4PlantZones().SetZone(id, zone);
  if (edit) {
    CMyOv3Toolkit* host = toolkit();
    if (host) host->NoPickButton(1);
    const int result = Edit(main_window());
    if (host) host->NoPickButton(0);
    if (result < 1) {
      // The plant was already in the drawing when the dialog opened, so cancelling has to erase
      // it. The 0 also ends the series in Insert.
      DeleteEntity(id);
      return 0;
    }
    // The object was inserted with the values from before the dialog; this writes the edited ones.
    Store(&id, 1);
  }
  announce(id, 2);
  OV4AddToManager(OV4ManagerKind::Planting, id);
  return 1;
}

int COV4PlantInstance::PickAndInsertPlant(const WCHAR* zone, CWnd* parent, BOOL commandLine) {
  ITEMIDLIST* item = nullptr;
  HWND ui = nullptr;
  if (commandLine) {
    acutPrintf(u"\n");
    CString library, plant;
    if (!ask_plant(TRUE, library, plant)) return 0;
    item = COV4SSPidlMgr::GetFullyQualifiedPidl(LT_PLANTS, library.GetString(), plant.GetString());
  } else {
    COV4ResourceOverride resources(TRUE);
    COV4LocalizedFileDialog dialog(TRUE, 2, static_cast<const WCHAR*>(nullptr), parent ? parent->GetParent() : nullptr, nullptr);
    if (dialog.DoModal() != IDOK) return 0;
    item = CPidlMgr().Copy(dialog.GetPidl());
    ui = parent ? parent->m_hWnd : main_window();
  }
  if (!item) return 0;
  Insert(item, zone, nullptr, ui);
  // Both branches leave an item that this function owns, a fully qualified one or a copy of the
  // dialog's, and Insert has finished with it here.
  COV4SSPidlMgr::Delete(item);
  return 1;
}

void COV4PlantInstance::PickAndTag(const WCHAR*, CWnd* frame, BOOL untag, BOOL commandLine) {
  bool ground = false;
  // Untagging needs no plant, so the selection follows at once and ground stays false.
  if (!untag) {
    CString library, plant;
    if (commandLine) {
      if (!ask_plant(FALSE, library, plant)) return;
    } else {
      COV4LocalizedFileDialog dialog(TRUE, 2, static_cast<const WCHAR*>(nullptr), nullptr, nullptr);
      if (dialog.DoModal() != IDOK || !dialog.GetPidl()) return;
      WCHAR name[MAX_PATH] = {}, path[MAX_PATH] = {};
      COV4SSPidlMgr::GetLibraryName(dialog.GetPidl(), name);
      COV4SSPidlMgr::GetLibraryPath(dialog.GetPidl(), path);
      library = name;
      plant = path;
    }
    SetLibrary(library);
    SetName(plant);
    GetInfo();
    // The settings are edited once, before the selection, and go to each object tagged below.
    if (!commandLine && Edit(frame ? frame->m_hWnd : nullptr) < 1) return;
    ground = (Flags() & OV3_PLANT_GROUNDCOVER) != 0;
  }
  COV4ObjectCollection selection;
  if (!selection.Select(TRUE)) return;
  COV4ObjectCollection blocks;
  // Keeps block references, and polylines when the plant is a ground cover. The rest of the
  // selection is dropped without a message unless nothing remains.
  for (int i = 0; i < selection.Count(); ++i)
    if (IsObjectThisType(selection.GetAt(i), AcDbBlockReference::desc()) ||
        (ground && IsObjectThisType(selection.GetAt(i), AcDbPolyline::desc())))
      blocks.Add(selection.GetAt(i));
  if (blocks.Count() == 0) {
    print_line(490);
    return;
  }
  for (int i = 0; i < blocks.Count(); ++i) {
    AcDbObjectId id = blocks.GetAt(i);
    if (ground && IsObjectThisType(id, AcDbPolyline::desc())) {
      AcDbPolyline* outline = nullptr;
      if (acdbOpenObject(outline, id, AcDb::kForRead) != Acad::eOk) continue;
      AcDbObjectId made;
      CreateGroundcoverFromPolyline(outline, &made);
      // The outline has to stay open while the ground cover is made from it, and is closed before
      // the next object.
      outline->close();
      continue;
    }
    if (ground && !PickGroundcoverLocation(FALSE, nullptr, nullptr)) continue;
    // The plant takes over the insertion point of the block it is tagged to. If that cannot be
    // read, the location set before stays.
    if (!untag && !ground) {
      AcGePoint3d at;
      if (GetBlockInsertionPoint(id, at)) {
        const double p[3] = {at.x, at.y, at.z};
        SetLocation(p);
      }
    }
    // The zone is set only for an object that was really tagged; failures and untagged objects go
    // straight on to the next.
    if (!Tag(&id, untag) || untag) continue;
    COV4PlantZones().SetZone(id, nullptr);
  }
}
