// The drop target of the drawing windows: what a drag from the content browser shows over a
// drawing and what its drop does there.
#include <browser2/droptarget.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV3API.h>
#include <browser2/OV4.h>
#include <browser2/OV4API.h>
#include <browser2/OV4AssignMaterialToDlg.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4Decal.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/OV4Sound.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <aced_pick.h>
#include <acdocman.h>
#include <nkt/registry.h>

#include <cstring>

namespace {

// Menu commands of the material menu.
constexpr UINT kMaterialLayer = 57343, kMaterialObject = 57342, kMaterialColour = 57341, kMaterialCancel = 57338;
// The image menu's commands 1-7 are the actions 4-10; 10 cancels.
constexpr UINT kImageCancel = 10;

// The default decal attacher: it passes its arguments through unchanged and gives services() a
// plain function to hold until a replacement is set.
int standing_attach_decal(AcDbObjectId entity, const WCHAR* image, int projection, HWND view) {
  return OV4AttachDecal(entity, image, projection, view);
}

// The table is a function-local static, so it is built on first use whatever the order of static
// initialisation, and a replacement stays in force for later drops.
OV4DropTargetServices& services() {
  static OV4DropTargetServices s{standing_attach_decal};
  return s;
}

// True when the name resolves to a non-null id; an entity name left over from an earlier drag may
// no longer resolve, so callers test this before using the id.
bool object_id(const ads_name name, AcDbObjectId& id) { return acdbGetObjectId(id, name) == Acad::eOk && !id.isNull(); }

// The text of an entity's colour number in the tip: by block, by layer, none, or the number.
CString colour_text(int colour) {
  if (colour == 0) return CString(OV4Text(1501));
  if (colour == 256) return CString(OV4Text(1500));
  if (colour == -1) return CString();
  CString number;
  number.Format(u"%d", colour);
  return number;
}

// The value starts as the fallback, so a read that leaves it alone still yields a usable number.
DWORD setting(const WCHAR* name, DWORD fallback) {
  DWORD value = fallback;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value, fallback);
  return value;
}

// The image's path as the shell parses the item.
CString image_path(LPCITEMIDLIST item) {
  // An empty path stands for both a null item and a failed parse; the callers test for it and give
  // up.
  CString path;
  if (!item || !GetStringFromPidl(item, SHGDN_FORPARSING, path)) path.Empty();
  return path;
}

}  // namespace

const OV4DropTargetServices& OV4DropServices() { return services(); }

// A null table, or a table with a null attachDecal, puts the standing function back. The pointer
// is therefore never null and AttachDecal calls it without a check.
void OV4SetDropTargetServices(const OV4DropTargetServices* replacement) {
  OV4DropTargetServices& s = services();
  s.attachDecal = replacement && replacement->attachDecal ? replacement->attachDecal : standing_attach_decal;
}

CMyDropTarget::CMyDropTarget() { m_tooltip.Create(); }

CMyDropTarget::~CMyDropTarget() = default;

// ---- Drag feedback -----------------------------------------------------------------------------

DROPEFFECT CMyDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint) {
  // Entering answers no effect whatever is dragged; OnDragOver decides that. The right button is
  // noted now because OnDrop and OnDropEx later go by m_bRightButton to tell whose drop it is.
  OV4_TRACE();
  m_pTargetWnd = window;
  UnhighlightEntity();
  m_bHighlighted = 0;
  m_bRightButton = (keyState & MK_RBUTTON) ? 1 : 0;
  // The item of an earlier drag is freed before the new one takes its place, otherwise the pointer
  // to it would be lost.
  FreeCurrentPidl();
  m_pCurrentPidl = ExtractPidl(data);
  return DROPEFFECT_NONE;
}

// A material needs an entity to land on, so empty space refuses it. An image is taken in both
// cases, as a decal on an entity or as a raster image beside it, and the remaining kinds need just
// a point.
DROPEFFECT CMyDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD, CPoint) {
  m_pTargetWnd = window;
  switch (GetLibraryTypeFromDO(data)) {
    case OV4_DROP_MATERIAL: return HighlightEntityUnderCursor() ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    case OV4_DROP_IMAGE: HighlightEntityUnderCursor(); return DROPEFFECT_MOVE;
    case OV4_DROP_LIGHT:
    case OV4_DROP_RPC:
    case OV4_DROP_PLANT:
    case OV4_DROP_CAMERA:
    case OV4_DROP_CLIPPING_PLANE: return DROPEFFECT_MOVE;
  }
  return DROPEFFECT_NONE;
}

// Undoes what entering and hovering set up: highlight, flags, the held item and the tip. A drag
// that comes back starts again in OnDragEnter, which extracts the item anew.
void CMyDropTarget::OnDragLeave(CWnd* window) {
  OV4_TRACE();
  m_pTargetWnd = window;
  UnhighlightEntity();
  m_bHighlighted = 0;
  m_bRightButton = 0;
  FreeCurrentPidl();
  m_tooltip.Activate(false);
}

// Returns 1 with the entity under the cursor highlighted and the tip shown, or 0 with both gone.
// It also stores the cursor in m_nDropX and m_nDropY, in client coordinates, because the pick
// methods read the point from there and take no argument for it.
int CMyDropTarget::HighlightEntityUnderCursor() {
  POINT cursor{};
  GetCursorPos(&cursor);
  POINT client = cursor;
  if (m_pTargetWnd && m_pTargetWnd->m_hWnd) ::ScreenToClient(m_pTargetWnd->m_hWnd, &client);
  m_nDropX = client.x;
  m_nDropY = client.y;
  ads_name found;
  if (GetEnameFromPoint(found) != RTNORM) {
    // Over empty space the previous entity loses its highlight and the tip disappears with it,
    // since UnhighlightEntity hides the tip too.
    if (m_bHighlighted) UnhighlightEntity();
    m_bHighlighted = 0;
    return 0;
  }
  // The old entity must be released before m_highlighted is overwritten, because UnhighlightEntity
  // works on that stored name. Staying on the same entity skips this and avoids switching the
  // highlight off and on.
  if (m_bHighlighted && !ads_name_equal(found, m_highlighted)) UnhighlightEntity();
  ads_name_set(found, m_highlighted);
  HighlightEntity();
  m_bHighlighted = 1;

  // The pick can return an entity nested in a block, while GetObjectIdFromPoint returns the object
  // selected as a whole. If a line on layer GLASS sits in a block inserted on layer DOORS, the tip
  // names both layers; names that differ just in case count as one.
  AcDbObjectId entity;
  object_id(found, entity);
  const CString type = GetObjectEntityType(entity);
  const CString entityLayer = GetEntityLayerName(entity);
  const CString colour = colour_text(GetEntityColorIndex(entity));
  CString layer = entityLayer;
  AcDbObjectId top;
  if (GetObjectIdFromPoint(top) == RTNORM) {
    const CString topLayer = GetEntityLayerName(top);
    if (lstrcmpiW(LPCWSTR(topLayer), LPCWSTR(entityLayer)) != 0)
      layer.Format(OV4Text(36), LPCWSTR(entityLayer), LPCWSTR(topLayer));
  }
  CString tip;
  // While the user is still to be asked, the tip shows layer, type and colour together. Once
  // asking is switched off, it shows just the property that the stored choice will use: 0 the
  // layer, 1 the object, 2 the colour.
  if (setting(u"AssignMaterialToMessage", 1)) {
    tip.Format(OV4Text(14054), LPCWSTR(layer), LPCWSTR(type), LPCWSTR(colour));
  } else {
    switch (setting(u"AssignMaterialToType", 0)) {
      case 0: tip.Format(u"%s: %s", OV4Text(14050), LPCWSTR(layer)); break;
      case 1: tip.Format(u"%s: %s", OV4Text(14051), LPCWSTR(type)); break;
      case 2: tip.Format(u"%s: %s", OV4Text(14052), LPCWSTR(colour)); break;
    }
  }
  m_tooltip.SetText(CNKTString(LPCWSTR(tip)));
  // The tip is placed in screen coordinates, so it uses cursor and not client; the 50 pixels keep
  // it clear of the pointer.
  m_tooltip.SetPosition(POINT{cursor.x, cursor.y + 50});
  m_tooltip.Activate(true);
  return 1;
}

// Mode 3 of acedRedraw highlights an entity and mode 4 in UnhighlightEntity takes that away; the
// call with a null name addresses the viewport instead of an entity. A stored name that no longer
// resolves is skipped.
void CMyDropTarget::HighlightEntity() {
  AcDbObjectId id;
  if (!object_id(m_highlighted, id)) return;
  acedRedraw(m_highlighted, 3);
  acedRedraw(nullptr, 0);
}

// Leaves m_highlighted and m_bHighlighted as they are, so callers clear the flag themselves. The
// tip is hidden even when the stored name resolves to nothing.
void CMyDropTarget::UnhighlightEntity() {
  AcDbObjectId id;
  if (object_id(m_highlighted, id)) {
    acedRedraw(m_highlighted, 4);
    acedRedraw(nullptr, 0);
  }
  m_tooltip.Activate(false);
}

// ---- Picking -----------------------------------------------------------------------------------

bool CMyDropTarget::DropPointOnGround(ads_point world) {
  // Keeps the x and y of the world point and drops it to height zero: (12.5, 7, 3) becomes (12.5,
  // 7, 0). On failure the point must not be used.
  if (!DropPointInWorld(world)) return false;
  world[2] = 0.0;
  return true;
}

// Turns the stored client pixel into a world point through the viewport beneath it. Viewport
// number 0 means that the pixel lies in none, and the conversion is then not tried, so world stays
// unset.
bool CMyDropTarget::DropPointInWorld(ads_point world) {
  const int viewport = acedGetWinNum(m_nDropX, m_nDropY);
  return viewport && acedCoordFromPixelToWorld(viewport, POINT{m_nDropX, m_nDropY}, world);
}

// Takes over the menu and destroys it, submenus included, so callers must not use the handle
// afterwards. TPM_RETURNCMD makes the call return the chosen command instead of posting it; 0
// means dismissed, so no entry may have the number 0.
UINT CMyDropTarget::ShowMenu(HMENU menu) {
  const POINT at = DropPointOnScreen();
  const HWND owner = m_pTargetWnd ? m_pTargetWnd->m_hWnd : nullptr;
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, at.x, at.y, 0, owner, nullptr));
  DestroyMenu(menu);
  return chosen;
}

// The reverse of the conversion in HighlightEntityUnderCursor, as popup menus are placed in screen
// coordinates. Without a window the stored point is returned as it stands.
POINT CMyDropTarget::DropPointOnScreen() const {
  POINT at{m_nDropX, m_nDropY};
  if (m_pTargetWnd && m_pTargetWnd->m_hWnd) ::ClientToScreen(m_pTargetWnd->m_hWnd, &at);
  return at;
}

// Picks at the stored drop point without prompting: the flag 1 tells acedNEntSelP to use the point
// passed in. That point has to be in the user coordinate system, hence the conversion from world
// coordinates first.
int CMyDropTarget::GetEnameFromPoint(ads_name entity) {
  ads_point world, ucs;
  if (!DropPointInWorld(world) || !acdbWcs2Ucs(world, ucs, false)) return RTERROR;
  ads_matrix xform;
  resbuf* containers = nullptr;
  const int result = acedNEntSelP(nullptr, entity, ucs, 1, xform, &containers);
  // The chain of enclosing block references is not used here, but it belongs to the caller of the
  // pick and is released before the result is looked at.
  acutRelRb(containers);
  if (result != RTNORM) return result;
  AcDbObjectId picked;
  // A hit on an old-style polyline or mesh yields one of its vertices. The parent is put in its
  // place so that layer, colour and material concern the whole object; if no parent is found, the
  // vertex stays.
  if (object_id(entity, picked) && GetObjectEntityType(picked) == CString(u"VERTEX")) {
    ads_name parent;
    if (GetParentEntity(entity, parent)) ads_name_set(parent, entity);
  }
  return RTNORM;
}

// Walks forward from the vertex to the end marker that closes the sequence. From the second of
// three vertices the walk visits the third, then SEQEND, and reads the parent there. The limit of
// 1,048,576 steps ends a walk that meets no marker.
BOOL CMyDropTarget::GetParentEntity(const ads_name vertex, ads_name parent) {
  ads_name at;
  ads_name_set(vertex, at);
  for (int steps = 0; steps < 1 << 20; ++steps) {
    ads_name next;
    if (acdbEntNext(at, next) != RTNORM) return FALSE;
    resbuf* list = acdbEntGet(next);
    if (!list) return FALSE;
    bool end = false, found = false;
    for (const resbuf* rb = list; rb; rb = rb->rbnext) {
      // The owner's name is accepted just after the type has been recognised, so the loop depends
      // on the type group standing ahead of group -2 in the list.
      if (rb->restype == 0 && rb->resval.rstring) end = std::u16string(rb->resval.rstring) == u"SEQEND";
      // The end marker names its polyline or mesh (-2).
      if (end && rb->restype == -2) {
        ads_name_set(rb->resval.rlname, parent);
        found = true;
      }
    }
    // The parent's name has been copied out by now, so the list can be released ahead of both the
    // return and the next step.
    acutRelRb(list);
    if (end) return found ? TRUE : FALSE;
    ads_name_set(next, at);
  }
  return FALSE;
}

// Selects at the drop point and takes the first object of the result, which gives the object as a
// whole and not a part nested in it. Callers compare the answer with RTNORM alone.
int CMyDropTarget::GetObjectIdFromPoint(AcDbObjectId& id) {
  ads_point world, ucs;
  if (!DropPointInWorld(world) || !acdbWcs2Ucs(world, ucs, false)) return -5001;
  COV4ObjectCollection selected;
  if (!selected.SelectAtPoint(ucs) || selected.Count() < 1) return -5001;
  id = selected.GetAt(0);
  return RTNORM;
}

// Settles which layer a material goes to. If the picked entity and the object selected as a whole
// share a layer, or no such object is found, the entity's layer is taken without asking. Otherwise
// the user picks one of the two. FALSE means that nothing may be assigned.
BOOL CMyDropTarget::ChooseLayer(const ads_name entity, CString& layer) {
  AcDbObjectId id, top;
  if (!object_id(entity, id)) return FALSE;
  layer = GetEntityLayerName(id);
  if (GetObjectIdFromPoint(top) != RTNORM) return TRUE;
  const CString topLayer = GetEntityLayerName(top);
  if (lstrcmpiW(LPCWSTR(topLayer), LPCWSTR(layer)) == 0) return TRUE;
  // The entries answer 1 and 2: a dismissed menu answers 0 and cancels the assignment.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, LPCWSTR(layer));
  AppendMenuW(menu, MF_STRING, 2, LPCWSTR(topLayer));
  const UINT chosen = ShowMenu(menu);
  if (chosen == 2) layer = topLayer;
  return chosen == 1 || chosen == 2;
}

// ---- Drops -------------------------------------------------------------------------------------

BOOL CMyDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT, CPoint point) {
  // Handles left-button drops and declines the others, while OnDropEx does the opposite, so one
  // drag is not processed by both.
  OV4_TRACE();
  if (m_bRightButton) return FALSE;
  m_nDropAction = OV4_DROP_ACTION_LEFT;
  m_nDropX = point.x;
  m_nDropY = point.y;
  m_pTargetWnd = window;
  if (m_bHighlighted) {
    ads_name kept;
    ads_name_set(m_highlighted, kept);
    UnhighlightEntity();
    ads_name_set(kept, m_highlighted);
  }
  ProcessDrop(data);
  // The flag stays set until ProcessDrop has returned, because AttachImage reads it to choose
  // between a decal and a raster image.
  m_bHighlighted = 0;
  return TRUE;
}

// Handles right-button drops, where a menu chooses the action. Materials and images have such a
// menu; other kinds do nothing here. The point is stored before the menu opens, since both the
// menu's position and the later pick use it.
DROPEFFECT CMyDropTarget::OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT, DROPEFFECT, CPoint point) {
  OV4_TRACE();
  m_nDropAction = OV4_DROP_ACTION_LEFT;
  if (!m_bRightButton) return DROPEFFECT_NONE;
  m_nDropX = point.x;
  m_nDropY = point.y;
  m_pTargetWnd = window;
  switch (GetLibraryTypeFromDO(data)) {
    case OV4_DROP_MATERIAL: MaterialRightClick(data); break;
    case OV4_DROP_IMAGE: ImageRightClick(data); break;
  }
  return DROPEFFECT_MOVE;
}

void CMyDropTarget::ProcessDrop(COleDataObject* data) {
  OV4_TRACE();
  // The data object is used here just to find the kind. The item itself was extracted in
  // OnDragEnter and is passed on as m_pCurrentPidl, which must therefore stay alive until the
  // chosen action has returned.
  const int kind = GetLibraryTypeFromDO(data);
  m_tooltip.Activate(false);
  switch (kind) {
    case OV4_DROP_MATERIAL: AttachMaterial(m_pCurrentPidl); break;
    case OV4_DROP_LIGHT: InsertLight(m_pCurrentPidl); break;
    case OV4_DROP_RPC: InsertRPC(m_pCurrentPidl); break;
    case OV4_DROP_PLANT: InsertPlant(m_pCurrentPidl); break;
    case OV4_DROP_CAMERA: InsertCamera(); break;
    case OV4_DROP_CLIPPING_PLANE: InsertClippingPlane(); break;
    case OV4_DROP_IMAGE: AttachImage(m_pCurrentPidl); break;
    default: return;
  }
  // After a right-button drop the highlight is still on, as it marked the target while the menu
  // was open, and it is removed here.
  if (m_bHighlighted) UnhighlightEntity();
  FreeCurrentPidl();
}

// ---- Inserting ---------------------------------------------------------------------------------

namespace {

HWND frame_window() { return adsw_acadMainWnd(); }

}  // namespace

// Needs both a current scene and a point on the ground, and quietly does nothing if either is
// lacking. The instance object is a temporary that lasts for this one call.
void CMyDropTarget::InsertPlant(LPCITEMIDLIST item) {
  ads_point at;
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !DropPointOnGround(at)) return;
  COV4PlantInstance(doc).Insert(item, nullptr, at, frame_window());
}

void CMyDropTarget::InsertLight(LPCITEMIDLIST item) {
  ads_point at;
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !DropPointOnGround(at)) return;
  COV4Light(doc).Insert(item, nullptr, at, frame_window(), nullptr);
}

void CMyDropTarget::InsertRPC(LPCITEMIDLIST item) {
  ads_point at;
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !DropPointOnGround(at)) return;
  COV4RPCInstance(doc).Insert(item, nullptr, at, frame_window());
}

// Unlike the plant, light and RPC drops, a camera uses neither the dragged item nor the current
// scene, just the ground point.
void CMyDropTarget::InsertCamera() {
  ads_point at;
  if (!DropPointOnGround(at)) return;
  COvCamera().InsertCamera(at);
}

void CMyDropTarget::InsertClippingPlane() {
  ads_point at;
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !DropPointOnGround(at)) return;
  COV4ClippingPlane(doc).InsertClippingPlane(nullptr, at);
}

// Inserts the raster image by sending AutoCAD its own command. FILEDIA is set to 0 meanwhile so
// that the path is taken from the command text and no file dialog opens; the user's value is saved
// first, and if it can't be read nothing is changed.
void CMyDropTarget::InsertImage(LPCITEMIDLIST item) {
  const CString path = image_path(item);
  if (path.IsEmpty()) return;
  resbuf dialogs{};
  if (acedGetVar(u"FILEDIA", &dialogs) != RTNORM) return;
  resbuf off{};
  off.restype = RTSHORT;
  off.resval.rint = 0;
  if (acedSetVar(u"FILEDIA", &off) != RTNORM) return;
  // The path is quoted: blanks in it would end the answer early.
  CString command;
  // The dot calls the built-in command even if it has been redefined, and the hyphen picks the
  // version that prompts on the command line. The first blank ends the command name, the second
  // accepts the default option, and the newline ends the path.
  command.Format(u".-image  \"%s\"\n", LPCWSTR(path));
  SendCommandToAcadCOM(command);
  acedSetVar(u"FILEDIA", &dialogs);
}

// ---- Materials ---------------------------------------------------------------------------------

BOOL CMyDropTarget::ItemNames(LPCITEMIDLIST item, WCHAR* library, WCHAR* material) {
  // Both buffers are emptied first because callers pass uninitialised arrays. Success requires a
  // library and a material name, so a folder or other item that yields just one of them is turned
  // away.
  library[0] = material[0] = 0;
  return item && m_pPidlMgr->GetLibraryNameAndPath(item, library, material) && library[0] && material[0];
}

// The common ending of a successful assignment; callers reach it after their own failure checks.
// The text goes through "%s" so that a percent sign in a path or layer name is not read as a
// format.
void CMyDropTarget::Assigned(const CString& line) {
  COV4Sound().PlayOV4Sound(1);
  acutPrintf(u"%s", LPCWSTR(line));
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
}

// For a left-button drop the action comes from the settings or the question below. For a
// right-button drop the menu has already put it in m_nDropAction, so this part is skipped.
void CMyDropTarget::AttachMaterial(LPCITEMIDLIST item) {
  OV4_TRACE();
  if (!m_bRightButton) {
    DWORD ask = setting(u"AssignMaterialToMessage", 1);
    DWORD type = setting(u"AssignMaterialToType", 0);
    if (ask) {
      // Declared before the dialog, so it is destroyed after it and the override covers the
      // dialog's whole life.
      COV4ResourceOverride resources(true);
      COV4AssignMaterialToDlg question(m_pTargetWnd);
      question.SetCheck(0);
      question.SetChoice(type == 1 || type == 2 ? int(type) : 0);
      // Cancelling ends the drop before the answers are stored and before anything is assigned.
      if (question.DoModal() != IDOK) return;
      CNKTRegistry registry;
      // The check box means the opposite of the setting: ticked, 1, stores 0 and later drops no
      // longer ask; unticked, 0, stores 1.
      registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToMessage", DWORD(1 - question.GetCheck()));
      type = DWORD(question.GetChoice());
      registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToType", type);
    }
    m_nDropAction = type == 1 ? OV4_DROP_ACTION_OBJECT : type == 2 ? OV4_DROP_ACTION_COLOUR : OV4_DROP_ACTION_LAYER;
  }
  switch (m_nDropAction) {
    case OV4_DROP_ACTION_LEFT:
    case OV4_DROP_ACTION_LAYER: AssignToLayer(item); break;
    case OV4_DROP_ACTION_OBJECT: AssignToObject(item); break;
    case OV4_DROP_ACTION_COLOUR: AssignToACI(item); break;
  }
}

// The overloads that take an item pick the entity again at the drop point and resolve the names;
// those that take strings do the assignment, so AttachImageAsMaterial can call them directly.
void CMyDropTarget::AssignToLayer(LPCITEMIDLIST item) {
  ads_name entity;
  WCHAR library[MAX_PATH], material[MAX_PATH];
  if (GetEnameFromPoint(entity) != RTNORM || !ItemNames(item, library, material)) return;
  CString layer;
  if (!ChooseLayer(entity, layer)) return;  // the choice was dismissed
  AssignToLayer(layer, library, material);
}

void CMyDropTarget::AssignToObject(LPCITEMIDLIST item) {
  ads_name entity;
  WCHAR library[MAX_PATH], material[MAX_PATH];
  AcDbObjectId id;
  if (GetEnameFromPoint(entity) != RTNORM || !ItemNames(item, library, material) || !object_id(entity, id)) return;
  AssignToObject(id, library, material);
}

void CMyDropTarget::AssignToACI(LPCITEMIDLIST item) {
  ads_name entity;
  WCHAR library[MAX_PATH], material[MAX_PATH];
  AcDbObjectId id;
  if (GetEnameFromPoint(entity) != RTNORM || !ItemNames(item, library, material) || !object_id(entity, id)) return;
  const int colour = GetEntityColorIndex(id);
  // An entity without a colour number gives nothing to assign by, so the drop ends here.
  if (colour == -1) return;
  AssignToACI(colour, library, material);
}

// The document lock is held until the method returns, which covers the change and the closing
// steps in Assigned. A missing scene, a failed lock or a refused assignment ends the method
// without a message or sound.
void CMyDropTarget::AssignToLayer(const WCHAR* layer, const WCHAR* library, const WCHAR* material) {
  COV4Doc* doc = OV4CurrentScene();
  CAcadDocLock lock;
  if (!doc || lock.Failed()) return;
  if (!doc->SetLayerMaterialAssignment(CNKTString(layer), CNKTString(library), CNKTString(material))) return;
  CString line;
  line.Format(u"<%s: %s\\%s %s %s>\n", OV4Text(14001), library, material, OV4Text(14002), layer);
  Assigned(line);
}

void CMyDropTarget::AssignToObject(AcDbObjectId entity, const WCHAR* library, const WCHAR* material) {
  CAcadDocLock lock;
  if (lock.Failed()) return;
  COV4API api;
  // A result below 1 counts as failure, and the drawing is then not marked as changed.
  if (api.SetByObjectMaterialAssignment(curDoc(), entity, library, material) < 1) return;
  CString line;
  line.Format(u"<%s>\n", OV4Text(14001));
  Assigned(line);
}

void CMyDropTarget::AssignToACI(int colour, const WCHAR* library, const WCHAR* material) {
  // By layer and by block are no colour of the entity's own: a material for colour 256 or 0
  // would reach no entity, so nothing is assigned and the user is told why.
  if (colour == 0 || colour == 256) {
    acutPrintf(u"%s\n", OV4Text(14036));
    return;
  }
  CAcadDocLock lock;
  if (lock.Failed()) return;
  COV3API api(curDoc());
  if (api.SetACIMaterialAssignment(colour, CNKTString(library), CNKTString(material)) < 1) return;
  CString line;
  line.Format(u"<%s: %s\\%s %s %d>\n", OV4Text(14001), library, material, OV4Text(14003), colour);
  Assigned(line);
}

// ---- Images ------------------------------------------------------------------------------------

void CMyDropTarget::AttachImage(LPCITEMIDLIST item) {
  // A plain left drop becomes a decal with projection 1 on a highlighted entity and a raster image
  // elsewhere. For the menu's decal actions the projection is the distance from the planar action
  // plus one, so planar gives 1; this relies on the three actions being numbered in a row.
  switch (m_nDropAction) {
    case OV4_DROP_ACTION_LEFT:
      if (m_bHighlighted)
        AttachDecal(item, 1);
      else
        InsertImage(item);
      break;
    case OV4_DROP_ACTION_RASTER: InsertImage(item); break;
    case OV4_DROP_ACTION_PLANAR:
    case OV4_DROP_ACTION_CYLINDRICAL:
    case OV4_DROP_ACTION_SPHERICAL: AttachDecal(item, m_nDropAction - OV4_DROP_ACTION_PLANAR + 1); break;
    case OV4_DROP_ACTION_IMAGE_LAYER:
    case OV4_DROP_ACTION_IMAGE_OBJECT:
    case OV4_DROP_ACTION_IMAGE_COLOUR: AttachImageAsMaterial(item, m_nDropAction); break;
  }
}

void CMyDropTarget::AttachDecal(LPCITEMIDLIST item, int projection) {
  ads_name entity;
  AcDbObjectId id;
  if (GetEnameFromPoint(entity) != RTNORM || !object_id(entity, id)) return;
  const CString path = image_path(item);
  if (path.IsEmpty()) return;
  const HWND view = m_pTargetWnd ? m_pTargetWnd->m_hWnd : nullptr;
  // The call goes through the replaceable table and not straight to OV4AttachDecal, so a
  // replacement sees decal drops from both mouse buttons.
  if (OV4DropServices().attachDecal(id, LPCWSTR(path), projection, view) < 1) return;
  CString line;
  line.Format(u"<%s: %s>\n", OV4Text(14000), LPCWSTR(path));
  Assigned(line);
}

// Makes a material from the image, splits the resulting content path into library and material,
// and hands these to the same assignments that a dragged material uses.
void CMyDropTarget::AttachImageAsMaterial(LPCITEMIDLIST item, int action) {
  ads_name entity;
  AcDbObjectId id;
  if (GetEnameFromPoint(entity) != RTNORM || !object_id(entity, id)) return;
  const CString path = image_path(item);
  WCHAR made[MAX_PATH * 2] = {};
  if (path.IsEmpty() || !ConvertImageToMaterial(path, m_pTargetWnd ? m_pTargetWnd->m_hWnd : nullptr, made)) return;
  // The entity is opened just to make sure that it can be read, and closed at once so that it is
  // not held open while the material is assigned.
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
  ent->close();
  // This is the picked entity's own layer; the choice between two layers that ChooseLayer offers
  // for a dragged material is not made here.
  const CString layer = GetEntityLayerName(id);
  const int colour = GetEntityColorIndex(id);
  WCHAR library[MAX_PATH] = {}, material[MAX_PATH * 2] = {};
  if (!SplitContentPath(made, library, material)) return;
  switch (action) {
    case OV4_DROP_ACTION_IMAGE_LAYER: AssignToLayer(layer, library, material); break;
    case OV4_DROP_ACTION_IMAGE_OBJECT: AssignToObject(id, library, material); break;
    case OV4_DROP_ACTION_IMAGE_COLOUR: AssignToACI(colour, library, material); break;
  }
}

// ---- Menus -------------------------------------------------------------------------------------

void CMyDropTarget::MaterialRightClick(COleDataObject* data) {
  m_tooltip.Activate(false);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kMaterialLayer, OV4Text(14050));
  AppendMenuW(menu, MF_STRING, kMaterialObject, OV4Text(14051));
  AppendMenuW(menu, MF_STRING, kMaterialColour, OV4Text(14052));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kMaterialCancel, OV4Text(14035));
  const UINT chosen = ShowMenu(menu);
  switch (chosen) {
    case kMaterialLayer: m_nDropAction = OV4_DROP_ACTION_LAYER; break;
    case kMaterialObject: m_nDropAction = OV4_DROP_ACTION_OBJECT; break;
    case kMaterialColour: m_nDropAction = OV4_DROP_ACTION_COLOUR; break;
    // Covers the cancel entry as well as the 0 of a dismissed menu; neither reaches ProcessDrop.
    default: return;
  }
  ProcessDrop(data);
}

void CMyDropTarget::ImageRightClick(COleDataObject* data) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, OV4Text(14030));
  // Decals and materials need an entity, so without a highlighted one the menu offers just the
  // first entry and cancel.
  if (m_bHighlighted) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 2, OV4Text(14031));
    AppendMenuW(menu, MF_STRING, 3, OV4Text(14032));
    AppendMenuW(menu, MF_STRING, 4, OV4Text(14033));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Once appended, the submenu belongs to the main menu and is destroyed with it in ShowMenu, so
    // it needs no cleanup of its own.
    HMENU asMaterial = CreatePopupMenu();
    AppendMenuW(asMaterial, MF_STRING, 5, OV4Text(14050));
    AppendMenuW(asMaterial, MF_STRING, 6, OV4Text(14051));
    AppendMenuW(asMaterial, MF_STRING, 7, OV4Text(14052));
    AppendMenuW(menu, MF_POPUP, UINT_PTR(asMaterial), OV4Text(14034));
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kImageCancel, OV4Text(14035));
  const UINT chosen = ShowMenu(menu);
  // Lets the seven actions through and stops both 0, a dismissed menu, and 10, the cancel entry.
  if (chosen < 1 || chosen > 7) return;
  // Entry 1 becomes action 4 and entry 7 action 10, so the entry numbers and the action constants
  // must be changed together.
  m_nDropAction = int(chosen) + 3;
  ProcessDrop(data);
}
