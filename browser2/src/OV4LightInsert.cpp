// Lights brought into a drawing: a new light block inserted at picked points for a light chosen in
// the content library or by keywords, existing blocks tagged as lights and untagged again; every
// new light is put into its zone, listed by the lighting manager and marks the content changed.
#include <browser2/OV4Light.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Insertion.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/OV4Sound.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <ov3objects/light.h>
#include <rxmfcapi.h>
#include <win32/text.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

namespace {

CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

const WCHAR* text(int id, bool global = false) { return g_pOV4 ? g_pOV4->GetOV4String(id, global).Wide() : u""; }

HWND main_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->m_hWnd : nullptr;
}

// An id that can't be turned into an entity name is passed over silently. Mode 1 redraws the
// entity.
void redraw(AcDbObjectId id) {
  ads_name name;
  if (acdbGetAdsName(name, id) == Acad::eOk) acedRedraw(name, 1);
}

// The light kinds of the content library's primitive lights (object types 16 to 23).
struct PrimitiveLight {
  int kind;
  const WCHAR* block;
};
// Insert indexes this table with the object type less the first primitive type, so the order of
// the rows is fixed: type 17 takes index 1, which is kind 2 and block lt_spot. A new row needs the
// range test there to agree.
const PrimitiveLight kPrimitiveLights[] = {{1, u"lt_point"}, {2, u"lt_spot"},     {3, u"lt_area"}, {4, u"lt_linear"},
                                           {5, u"lt_parallel"}, {6, nullptr}, {7, u"lt_day"}, {20, u"lt_domesource"}};

// The keyword ids of the command-line light prompt, in the order the answer is compared, with the
// object type each selects (1 the luminaire of a library).
const struct {
  int id, objectType;
} kLightKeywords[] = {{1517, 1}, {1510, 16}, {1511, 17}, {1512, 18}, {1513, 19}, {1514, 20}, {1515, 21}, {1516, 22}, {1518, 23}};

// The lights root's sky-dome item at the point: how HDR sky domes are put into the drawing.
AcDbObjectId insert_dome(COV4Light* light, double* point) {
  ITEMIDLIST* item = COV4SSPidlMgr::GetFullyQualifiedPidl(23);  // the sky dome
  if (!item) return AcDbObjectId();
  // With no window Insert uses the point as given, opens no editor and makes one light. The item
  // was made for this call and is freed whether or not the insertion worked.
  const AcDbObjectId id = light->Insert(item, nullptr, point, nullptr, nullptr);
  COV4SSPidlMgr::Delete(item);
  return id;
}
// The comma expression registers insert_dome while static objects are initialised; the variable
// exists only to have that call run.
[[maybe_unused]] const bool g_domeInsertionInstalled = (COV4Light::SetDomeInsertion(insert_dome), true);

}  // namespace

// Turns a library item into a light kind and a block name, then takes one of three ways: tag an
// existing block, insert once without the editor when there is no window, or insert in a loop with
// the editor. A null id means that nothing was inserted or that the user gave up.
AcDbObjectId COV4Light::Insert(const ITEMIDLIST* item, const WCHAR* zone, double* const point, HWND window,
                               AcDbObjectId* existing) {
  OV4_TRACE();
  CPidlMgr pidls;
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!item || !pidls.GetLibraryNameAndPath(item, library, path)) return AcDbObjectId();
  // Both objects work through their lifetime, so the switch to model space and the parallel view
  // hold until this method returns, on early returns too.
  CTempSwitchToModel model;
  CAcadGetParallelView parallel(FALSE);
  const int objectType = pidls.GetObjectType(pidls.GetLastItem(item));
  int kind = 0;
  CString block;
  if (objectType == OT_LEAF) {
    kind = OV3_KIND_LUMINAIRE;
    COv3LuminaireDef fixture;
    WCHAR modelName[512] = {};
    // The fixture's model names the block to insert. If the definition doesn't load or names no
    // model, the insertion ends before the light's luminaire fields are changed.
    if (fixture.Load(path, library) > 0 && fixture.Model(modelName) > 0) block = modelName;
    if (block.IsEmpty()) {
      if (g_pOV4) g_pOV4->ErrorBox(u"Light Fixture definition not found");
      return AcDbObjectId();
    }
    SetLuminaireName(path);
    SetLuminaireLib(library);
    SetLuminaireHasMaterialOverride(1);
  } else if (objectType >= OT_FIRST_PRIMITIVE_LIGHT && objectType <= OT_LAST_PRIMITIVE_LIGHT) {
    kind = kPrimitiveLights[objectType - OT_FIRST_PRIMITIVE_LIGHT].kind;
    block = kPrimitiveLights[objectType - OT_FIRST_PRIMITIVE_LIGHT].block;
  } else {
    // An item of another kind of content sets no light kind: nothing is inserted.
    return AcDbObjectId();
  }
  SetType(kind);
  SetName(text(333));
  // A goniometric light's block depends on its geometry, so a name taken from the table is
  // replaced here.
  if (kind == OV3_KIND_GONIOMETRIC) block = OV4GoniometricBlockName(Geometry());
  // A window here only says whether the editor is to open; the block already has its place, so no
  // point is asked for.
  if (existing) return TagBlock(zone, existing, window != nullptr);

  if (!window) {
    double at[3];
    if (point) {
      at[0] = point[0], at[1] = point[1], at[2] = point[2];
    } else {
      ads_point picked;
      if (acedGetPoint(nullptr, text(2001), picked) != RTNORM) return AcDbObjectId();
      // Picked points are in the user coordinate system, while block positions are in world
      // coordinates.
      acdbUcs2Wcs(picked, at, false);
      if (!OV4PickFloorZ(at[2])) return AcDbObjectId();
    }
    return InsertLightBlock(block, zone, at, false);
  }

  // Without a given point the loop goes on placing lights until the user ends the pick, and the
  // last id is returned. With a given point it runs once, or the same spot would be filled again
  // and again.
  AcDbObjectId last;
  for (;;) {
    OV4FocusDrawingView();
    double at[3];
    if (kind == OV3_KIND_DAYLIGHT) {
      if (!GetDaylightInsertionLocation()) break;
      Location(at);
    } else if (point) {
      at[0] = point[0], at[1] = point[1], at[2] = point[2];
    } else {
      ads_point picked;
      if (acedGetPoint(nullptr, text(2001), picked) != RTNORM) break;
      acdbUcs2Wcs(picked, at, false);
    }
    // Parallel lights, sky domes and daylight that isn't vertical keep the height of their point.
    // The others, vertical daylight among them, go through the elevation step, which gets 0 as
    // height when there is no document.
    const bool lifted = kind != OV3_KIND_PARALLEL && kind != OV4_LIGHT_KIND_SKYDOME &&
                        !(kind == OV3_KIND_DAYLIGHT && !m_bVerticalDaylight);
    if (lifted) OV4InsertionElevation(0, window, m_pDoc, m_pDoc ? m_pDoc->LightInsertHeight() : 0, at[2]);
    if (kind == OV3_KIND_DAYLIGHT && m_bVerticalDaylight) {
      ads_point ucs;
      // The corner move works on user coordinates, so the point is converted for it and back to
      // world coordinates for the insertion.
      acdbWcs2Ucs(at, ucs, false);
      if (!MoveVerticalDaylightLocationToLeftCorner(ucs)) return AcDbObjectId();
      acdbUcs2Wcs(ucs, at, false);
    }
    if (kind == OV4_LIGHT_KIND_SKYDOME) {
      // Each pass gives the light a fresh dome that refers back to it; the previous one is owned
      // here and deleted first.
      delete m_pSkyDome;
      m_pSkyDome = new COV4SkyDome(m_pDoc, this);
      SetType(OV4_LIGHT_KIND_SKYDOME);
    }
    last = InsertLightBlock(block, zone, at, true);
    if (last.isNull() || !last.isValid()) return last;
    // The editor may have changed the geometry, so the next light's block name is worked out
    // again.
    if (kind == OV3_KIND_GONIOMETRIC) block = OV4GoniometricBlockName(Geometry());
    OV4FocusDrawingView();
    if (point) break;
  }
  return last;
}

// Raises the toolkit's no-pick flag just for the time of the editor and returns the editor's
// result. Callers take a result below 1 as a cancel and undo their work.
int COV4Light::EditWithoutPickButtons() {
  CMyOv3Toolkit* host = toolkit();
  if (host) host->NoPickButton(1);
  const int result = Edit(main_window());
  if (host) host->NoPickButton(0);
  return result;
}

AcDbObjectId COV4Light::InsertLightBlock(CString blockName, const WCHAR* zone, double* const point, bool edit) {
  OV4_TRACE();
  const AcDbObjectId definition = GetLightBlockDefId(blockName);
  if (definition.isNull() || !point) return AcDbObjectId();
  double scale = 1;
  // Only parallel lights are scaled, by the inverse of the document's scale: a scale of 4 gives
  // 0.25. A scale of 0 would divide by zero, so the factor then stays 1.
  if (Type() == OV3_KIND_PARALLEL && m_pDoc && m_pDoc->OV4Scale() != 0) scale = 1 / m_pDoc->OV4Scale();
  CAcadDocLock lock;
  if (lock.Failed()) return AcDbObjectId();
  auto* reference = new AcDbBlockReference(AcGePoint3d(point[0], point[1], point[2]), definition);
  reference->setScaleFactors(AcGeScale3d(scale));
  AcDbObjectId id;
  // Until the drawing accepts the reference it belongs to this method and must be deleted on
  // failure. After that the database owns it, and it is closed, not deleted.
  if (!AddEntityToDwg(reference, id)) {
    delete reference;
    return AcDbObjectId();
  }
  reference->close();
  COV4LightingZones().SetZone(id, zone);
  SetLocation(point);
  Tag(&id, 0);
  // Stored before the extra prompts, then again only if they changed the light, and loaded
  // afterwards so that the editor starts from what the entity now holds.
  Store(&id);
  int changed = 0;
  GetPostInsertExtraLightInformation(point, changed);
  if (changed) Store(&id);
  Load(&id);
  if (edit) {
    // Cancelling the editor removes the new block. The sound, the content mark and the manager
    // entry come after this point, so a cancelled light leaves none of them.
    if (EditWithoutPickButtons() < 1) {
      DeleteEntity(id);
      return AcDbObjectId();
    }
    Store(&id);
  }
  COV4Sound().PlayOV4Sound(2);
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
  OV4AddToManager(OV4ManagerKind::Lighting, id);
  redraw(id);
  return id;
}

int COV4Light::GetPostInsertExtraLightInformation(double* const point, int& changed) {
  OV4_TRACE();
  ads_point base;
  // Both the pick prompt and the rotate command expect user coordinates, so the insertion point is
  // converted once for both.
  acdbWcs2Ucs(point, base, false);
  changed = 0;
  // Geometry counts only for goniometric lights; for other kinds it is set to 0, which none of the
  // tests below matches.
  const int kind = Type(), geometry = kind == OV3_KIND_GONIOMETRIC ? Geometry() : 0;
  bool aimed = false;
  if (kind == OV3_KIND_LUMINAIRE) {
    WCHAR name[512] = {}, library[512] = {};
    LuminaireName(name);
    LuminaireLib(library);
    COv3LuminaireDef fixture;
    aimed = fixture.Load(name, library) > 0 && fixture.LuminaireAimedOnInsertion() != 0;
  }
  if (kind == OV3_KIND_SPOT || geometry == 1 || geometry == 6) {
    OV4FocusDrawingView();
    ads_point picked, target;
    // The rubber band starts at the light. A cancelled pick returns with changed still 0, so the
    // light keeps the target it had and InsertLightBlock goes on.
    if (acedGetPoint(base, text(2002), picked) != RTNORM) return 0;
    acdbUcs2Wcs(picked, target, false);
    SetTarget(target);
    changed = 1;
  } else if (kind == OV3_KIND_RECTANGULAR || kind == OV3_KIND_LINEAR || geometry == 2 || geometry == 3 || aimed) {
    // The user turns the block just inserted about its insertion point.
    OV4FocusDrawingView();
    // L selects the last entity, the empty string ends the selection and the backslash waits for
    // the user's angle. The command turns the block itself, so changed stays 0.
    acedCommand(RTSTR, u"_.rotate", RTSTR, u"L", RTSTR, u"", RT3DPOINT, base, RTSTR, u"\\", RTNONE);
  }
  return 1;
}

AcDbObjectId COV4Light::TagBlock(const WCHAR* zone, AcDbObjectId* id, bool edit) {
  OV4_TRACE();
  if (!id) return AcDbObjectId();
  // Nothing may be written to a drawing that could not be locked: the block stays as it was.
  CAcadDocLock lock;
  if (lock.Failed()) return AcDbObjectId();
  // From here on the block carries the tag, so each later failure goes through fail, which takes
  // the tag off again. A failure of this step has nothing to undo.
  if (Tag(id, 1) <= 0) return AcDbObjectId();
  auto fail = [&] {
    Untag(*id);
    return AcDbObjectId();
  };
  if (Load(id) <= 0) return fail();
  if (Type() == OV3_KIND_DAYLIGHT && !TagAsDaylight(*id)) return fail();
  if (edit && EditWithoutPickButtons() < 1) return fail();
  if (Store(id) <= 0) return fail();
  COV4Sound().PlayOV4Sound(1);
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
  OV4AddToManager(OV4ManagerKind::Lighting, *id);
  COV4LightingZones().SetZone(*id, zone);
  redraw(*id);
  return *id;
}

// Gets an item from the keyword prompt or from the dialog and passes it to Insert. The result 1
// says that an item was chosen, not that a light was placed.
int COV4Light::PickAndInsert(const WCHAR* zone, CWnd* parent, bool script) {
  OV4_TRACE();
  HWND window = parent ? parent->m_hWnd : main_window();
  ITEMIDLIST* item = nullptr;
  if (script) {
    if (!TagLightScript(item)) return 0;
    // Clearing the window makes Insert place one light without the editor, as a script needs.
    window = nullptr;
  } else {
    COV4ResourceOverride resources(TRUE);
    COV4LocalizedFileDialog dialog(TRUE, 1, static_cast<const WCHAR*>(nullptr), parent, nullptr);
    if (dialog.DoModal() != IDOK) return 0;
    // The dialog is gone at the end of this block, so its item is copied; the copy is freed after
    // the insertion.
    item = CPidlMgr().Copy(dialog.GetPidl());
  }
  if (!item) return 0;
  Insert(item, zone, nullptr, window, nullptr);
  COV4SSPidlMgr::Delete(item);
  return 1;
}

// On success item holds a copy that the caller must free; on failure it is left untouched.
bool COV4Light::TagLightScript(ITEMIDLIST*& item) {
  OV4_TRACE();
  COV4ScriptingMgr prompt;
  // Each keyword is offered in its localized and its global form. The answer is compared below
  // with the global form, so the table works in any language.
  for (int id = 1510; id <= 1518; ++id) prompt.AddOption(text(id), text(id, true));
  CString list, answer;
  prompt.GetOptionList(list);
  CString line;
  line.Format(u"%s %s: ", text(50784), static_cast<const WCHAR*>(list));
  prompt.SetPrompt(line);
  if (!prompt.GetKeyword(answer)) return false;
  int objectType = 0;
  for (const auto& k : kLightKeywords)
    if (u16icmp(answer, text(k.id, true)) == 0) {
      objectType = k.objectType;
      break;
    }
  if (objectType == 0) return false;
  ITEMIDLIST* found = nullptr;
  if (objectType != 1) {
    found = COV4SSPidlMgr::GetFullyQualifiedPidl(objectType);
  } else {
    COV4ScriptingMgr ask;
    CString library, fixture;
    ask.SetPrompt(text(50780));
    if (!ask.GetString(library)) return false;
    library.Trim();
    WCHAR file[MAX_PATH] = {};
    CMyOv3Toolkit* host = toolkit();
    if (library.IsEmpty() || !host || !host->Ov4FindLibraryFile(library + u".llib", file)) {
      acutPrintf(u"\n%s\n", text(50781));
      return false;
    }
    ask.SetPrompt(text(50782));
    if (!ask.GetString(fixture)) return false;
    fixture.Trim();
    // The core finds a library by its name in the library folders (a path is not a name it
    // searches for): the fixture is loaded by the library's name, which names the file just found,
    // as the insertion loads it later.
    COv3LuminaireDef definition;
    if (fixture.IsEmpty() || definition.Load(fixture, library) < 1) {
      acutPrintf(u"\n%s\n", text(50783));
      return false;
    }
    found = COV4SSPidlMgr::GetFullyQualifiedPidl(LT_LIGHTS, library.GetString(), fixture.GetString());
  }
  if (!found) return false;
  item = CPidlMgr().Copy(found);
  COV4SSPidlMgr::Delete(found);
  return item != nullptr;
}

int COV4Light::PickAndTag(const WCHAR* zone, int untag, bool script) {
  OV4_TRACE();
  COV4ObjectCollection selection;
  if (!selection.Select(TRUE)) return 0;
  std::vector<AcDbObjectId> blocks;
  // Everything in the selection that isn't a block reference is dropped; if nothing remains, a
  // message is printed and no light is asked for.
  for (int i = 0; i < selection.Count(); ++i)
    if (IsObjectThisType(selection.GetAt(i), AcDbBlockReference::desc())) blocks.push_back(selection.GetAt(i));
  if (blocks.empty()) {
    acutPrintf(u"\n%s\n", text(490));
    return 0;
  }
  HWND window = main_window();
  ITEMIDLIST* item = nullptr;
  if (!untag) {
    if (script) {
      if (!TagLightScript(item)) return 0;
      window = nullptr;
    } else {
      COV4ResourceOverride resources(TRUE);
      COV4LocalizedFileDialog dialog(TRUE, 1, static_cast<const WCHAR*>(nullptr), nullptr, nullptr);
      if (dialog.DoModal() != IDOK) return 0;
      item = CPidlMgr().Copy(dialog.GetPidl());
    }
    if (!item) return 0;
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    AcDbObjectId id = blocks[i];
    if (untag) Untag(id);
    else Insert(item, zone, nullptr, i == 0 ? window : nullptr, &id);
  }
  COV4SSPidlMgr::Delete(item);
  return 1;
}

// Also serves TagBlock as its way back. The manager entry goes only if the tag could be removed,
// so a light that is still tagged stays listed.
int COV4Light::Untag(AcDbObjectId id) {
  OV4_TRACE();
  COV3API api(curDoc());
  if (!api.UntagLight(id)) return 0;
  OV4RemoveFromManager(OV4ManagerKind::Lighting, id);
  return 1;
}
