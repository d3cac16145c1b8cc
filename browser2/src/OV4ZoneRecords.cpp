// The zone records shared by the lighting, planting, content-object and clipping-plane managers.
#include <browser2/OV4ZoneRecords.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4ObjectZoneEditDlg.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/browser2Commands.h>
#include <browser2/Utility.h>
#include <win32/text.h>

#include "acdocman.h"
#include "ov4acobjects/toolkit.h"

#include <algorithm>
#include <optional>

namespace {

// The fields of the five storage classes, which share their code but no base.
struct ZoneAccess {
  // The functions cast the object without a check, so pass only a record that OpenZoneRecord
  // returned for the same kind, or one that make has just built.
  const WCHAR* (*name)(AcDbObject*);
  BOOL (*on)(AcDbObject*);
  double (*value)(AcDbObject*);
  void (*setName)(AcDbObject*, const WCHAR*);
  void (*setOn)(AcDbObject*, BOOL);
  void (*setValue)(AcDbObject*, double);
  // The new record belongs to the caller until a dictionary has accepted it.
  AcDbObject* (*make)(const WCHAR*);
};

// The lambdas capture nothing and so turn into plain function pointers, which lets the whole table
// be constexpr.
template <class Zone>
constexpr ZoneAccess AccessOf() {
  return {[](AcDbObject* o) { return static_cast<Zone*>(o)->GetName(); },
          [](AcDbObject* o) { return static_cast<Zone*>(o)->IsOn(); },
          [](AcDbObject* o) { return static_cast<Zone*>(o)->GetValue(); },
          [](AcDbObject* o, const WCHAR* n) { static_cast<Zone*>(o)->SetName(n); },
          [](AcDbObject* o, BOOL on) { static_cast<Zone*>(o)->SetOn(on); },
          [](AcDbObject* o, double v) { static_cast<Zone*>(o)->SetValue(v); },
          [](const WCHAR* n) -> AcDbObject* { return new Zone(n); }};
}

// In the order of OV4ZoneKind.
constexpr ZoneAccess kAccess[] = {AccessOf<COV4LightingZoneStorage>(), AccessOf<COV4PlantZoneStorage>(),
                                  AccessOf<COV4RPCZoneStorage>(), AccessOf<COV4CameraZoneStorage>(),
                                  AccessOf<COV4ClippingPlaneZoneStorage>()};

// The kind's number is the index, with no range check: a new kind needs its entry at the same
// place in kAccess.
const ZoneAccess& Access(OV4ZoneKind kind) { return kAccess[int(kind)]; }

// Case is ignored and null equals the empty name, so "Hall" matches "HALL".
bool SameName(const WCHAR* a, const WCHAR* b) { return CString(a ? a : u"").CompareNoCase(b ? b : u"") == 0; }

bool IsZoneData(const COV4ObjectTreeData* data) {
  return data && !data->m_id.isNull() && data->m_id.isValid() && data->m_type == OV4_TREE_ZONE;
}

// Gives each row a plain function pointer that builds the helper which writes zone names to that
// kind's objects.
template <class Zones>
std::unique_ptr<COV4ObjectZones> Make() {
  return std::make_unique<Zones>();
}

}  // namespace

// The rows hold what differs between the kinds, so the shared manager tests flags in its row
// instead of branching on the kind.
const OV4ZoneKindRow kOV4LightingZoneRow = {OV4ZoneKind::Lighting, &Make<COV4LightingZones>, &COV4::AddMainLightingZone,
                                            true, true, 1, 10, true};
const OV4ZoneKindRow kOV4PlantZoneRow = {OV4ZoneKind::Plant, &Make<COV4PlantZones>, &COV4::AddMainPlantZone,
                                         true, false, 1, 5, false};
const OV4ZoneKindRow kOV4RPCZoneRow = {OV4ZoneKind::RPC, &Make<COV4RPCZones>, &COV4::AddMainRPCZone,
                                       false, false, 1, 3, false};
const OV4ZoneKindRow kOV4ClippingPlaneZoneRow = {OV4ZoneKind::ClippingPlane, &Make<COV4ClippingPlaneZones>,
                                                 &COV4::AddMainClippingPlaneZone, false, false, 1, 3, false};

// The buffer must have room for OV4_TREE_TEXT_CHARS characters. Longer text is cut to one less, so
// the closing zero always fits, and null text gives an empty string.
void OV4CopyTreeText(WCHAR* out, const WCHAR* text) {
  if (!out) return;
  const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  const size_t n = std::min(t.size(), size_t(OV4_TREE_TEXT_CHARS - 1));
  std::copy_n(t.begin(), n, out);
  out[n] = 0;
}

COV4ZoneRecordManager::COV4ZoneRecordManager(AcApDocument* doc, const OV4ZoneKindRow& row)
    : COV4LibraryObjectManager(doc), m_row(row) {}

// Null when the toolkit is of another class or the manager has no drawing, so callers must test
// the result.
COV4Doc* COV4ZoneRecordManager::Document() {
  auto* toolkit = dynamic_cast<CMyOv3Toolkit*>(ov4ac_toolkit());
  return toolkit && GetAcadDocument() ? toolkit->SpecificAcadDoc(GetAcadDocument()) : nullptr;
}

CString COV4ZoneRecordManager::Text(int id) {
  return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString();
}

// Either the caller gets an open record, which it must close, or null with nothing left open. An
// object of another class is reported as eNotThatKindOfClass, the one status IsZoneRecordValid
// takes as proof of a foreign entry.
AcDbObject* COV4ZoneRecordManager::OpenZoneRecord(AcDbObjectId id, AcDb::OpenMode mode, Acad::ErrorStatus* status) {
  AcDbObject* o = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(o, id, mode);
  if (es == Acad::eOk && !o->isKindOf(OV4ZoneClass(m_row.kind))) {
    o->close();
    o = nullptr;
    es = Acad::eNotThatKindOfClass;
  }
  if (status) *status = es;
  return es == Acad::eOk ? o : nullptr;
}

// ---- Reading the records ------------------------------------------------------------------------

void COV4ZoneRecordManager::FillZoneArray() {
  // Emptied first because the enumeration below adds each entry again; without this a refresh
  // would list zones twice.
  m_zones.clear();
  const WCHAR* dictionary = OV4ZoneDictionary(m_row.kind);
  // The check erases only foreign entries; the main zone comes back only when none is left.
  if (!ValidateZoneDictionary(dictionary) && g_pOV4) {
    // The writer takes no document, so it runs while the manager's own drawing is switched in; the
    // switch ends with this block, before the dictionary is read.
    CAcadDocSwitch use(GetAcadDocument());
    (g_pOV4->*m_row.writeMainZone)();
  }
  CAcadDictionaryMgr(GetAcadDocument(), dictionary)
      .EnumObjects(this, [](void* self, AcDbObjectId entry) -> BOOL {
        // The callback captures nothing, so the manager travels in as self.
        static_cast<COV4ZoneRecordManager*>(self)->AddZoneRecord(entry);
        return TRUE;
      });
}

// Answers TRUE also for an erased record or one that is open elsewhere, since neither shows that
// the entry has the wrong class.
BOOL COV4ZoneRecordManager::IsZoneRecordValid(AcDbObjectId* id) {
  if (!id) return FALSE;
  Acad::ErrorStatus status = Acad::eOk;
  if (AcDbObject* o = OpenZoneRecord(*id, AcDb::kForRead, &status)) o->close();
  // An entry that fails to open for another reason is not judged foreign.
  return status != Acad::eNotThatKindOfClass;
}

// Compares the names stored in the records, opening one after the other, so it finds only zones
// already in m_zones. The first match wins; no match gives a null id.
AcDbObjectId COV4ZoneRecordManager::GetZoneIdFromName(const WCHAR* name) {
  for (AcDbObjectId id : m_zones) {
    AcDbObject* o = OpenZoneRecord(id, AcDb::kForRead);
    if (!o) continue;
    const bool same = SameName(Access(m_row.kind).name(o), name);
    o->close();
    if (same) return id;
  }
  return AcDbObjectId();
}

// ---- Listing ------------------------------------------------------------------------------------

BOOL COV4ZoneRecordManager::GetNextZone(WCHAR* name, WCHAR* extra, int* image, COV4ObjectTreeData** data) {
  // Hands out one zone per call and moves m_zonePosition on. The outputs are cleared first, so
  // after FALSE the caller has no data to free.
  if (data) *data = nullptr;
  if (extra) extra[0] = 0;
  if (m_zonePosition < 0 || m_zonePosition >= int(m_zones.size())) return FALSE;
  const AcDbObjectId id = m_zones[size_t(m_zonePosition)];
  AcDbObject* o = OpenZoneRecord(id, AcDb::kForRead);
  if (!o) return FALSE;  // the listing of this rebuild ends here
  WCHAR zone[OV4_TREE_TEXT_CHARS];
  // The name is copied while the record is open, because the pointer belongs to the record.
  OV4CopyTreeText(zone, Access(m_row.kind).name(o));
  const BOOL on = Access(m_row.kind).on(o);
  o->close();
  OV4CopyTreeText(name, zone);
  if (image) *image = on ? m_row.imageOn : m_row.imageOff;
  // The caller takes ownership; once attached to a tree item, the data is deleted by
  // DestroyTreeItem.
  if (data) *data = new COV4ObjectTreeData(id, zone, OV4_TREE_ZONE);
  ++m_zonePosition;
  return TRUE;
}

// Column 0 gives the on or off text and column 1 the dimmer with two decimals, so 0.5 reads 0.50.
// The second column exists only for kinds that show a dimmer.
BOOL COV4ZoneRecordManager::GetZoneSubItem(COV4ObjectTreeData* data, int index, WCHAR* text) {
  if (!IsZoneData(data) || index < 0 || index > 1) return FALSE;
  if (index == 1 && !m_row.showsDimmer) return FALSE;
  double dimmer = 1.0;
  int on = 1;
  if (!GetZoneData(data, &dimmer, &on)) return FALSE;
  CString value;
  if (index == 0) value = Text(on ? 25 : 26);
  else value.Format(u"%.2f", dimmer);
  OV4CopyTreeText(text, value);
  return TRUE;
}

BOOL COV4ZoneRecordManager::GetZoneData(COV4ObjectTreeData* data, double* dimmer, int* on) {
  // The outputs are preset to full and on, so they hold usable values even after FALSE, and a kind
  // that carries no dimmer reports 1.0.
  if (dimmer) *dimmer = 1.0;
  if (on) *on = 1;
  if (!IsZoneData(data)) return FALSE;
  AcDbObject* o = OpenZoneRecord(data->m_id, AcDb::kForRead);
  if (!o) return FALSE;
  if (on) *on = Access(m_row.kind).on(o) ? 1 : 0;
  if (dimmer && m_row.carriesDimmer) *dimmer = Access(m_row.kind).value(o);
  o->close();
  return TRUE;
}

// ---- Writing ------------------------------------------------------------------------------------

BOOL COV4ZoneRecordManager::SetZoneData(COV4ObjectTreeData* data, const WCHAR* name, double dimmer, int on) {
  if (!IsZoneData(data)) return FALSE;
  // Held as an optional so that either branch can take the lock at its own moment and still keep
  // it to the end of the method.
  std::optional<CAcadDocLock> lock;
  AcDbObject* o = nullptr;
  if (m_row.openBeforeLock) {
    o = OpenZoneRecord(data->m_id, AcDb::kForRead);
    if (!o) return FALSE;
    lock.emplace(GetAcadDocument());
    // Nothing was written: the caller keeps the item's old state.
    if (lock->Failed()) {
      o->close();
      return FALSE;
    }
  } else {
    lock.emplace(GetAcadDocument());
    if (lock->Failed()) return FALSE;
    o = OpenZoneRecord(data->m_id, AcDb::kForRead);
    if (!o) return FALSE;
  }
  const ZoneAccess& a = Access(m_row.kind);
  // A copy, since the record's name is replaced further down.
  const CString stored = a.name(o);
  // The objects refer to their zone by name, so a rename has to reach them too. A change of case
  // alone, "hall" to "Hall", skips them because names match without case, yet the record still
  // takes the new spelling.
  if (!SameName(stored, name)) UpdateObjectsZoneName(stored, name);
  if (o->upgradeOpen() == Acad::eOk) {
    if (m_row.carriesDimmer) a.setValue(o, dimmer);
    a.setOn(o, on ? TRUE : FALSE);
    a.setName(o, name ? name : u"");
  }
  o->close();
  return TRUE;
}

// Returns TRUE only when a record was added: a cancelled dialog, an empty name and a name already
// in use all give FALSE. The lock is taken first and held through the dialog and the write.
BOOL COV4ZoneRecordManager::NewZone(const WCHAR* name) {
  CAcadDocLock lock(GetAcadDocument());
  if (lock.Failed()) return FALSE;
  CString zone = name ? name : u"";
  double dimmer = 1.0;
  int on = 1;
  if (zone.IsEmpty()) {
    // Only the user names a zone that nothing else named; the dialog runs before the dictionary
    // is opened, so no record is held open across it.
    COV4ResourceOverride localized(true);
    COV4ObjectZoneEditDlg dialog(this, zone, 1.0, 1, this);
    if (dialog.DoModal() != IDOK) return FALSE;
    zone = dialog.m_strName;
    on = dialog.m_bOn;
    // A kind that does not show its dimmer keeps the starting 1.0.
    if (m_row.showsDimmer) dimmer = dialog.m_dDimmer;
  }
  if (zone.IsEmpty()) return FALSE;
  AcDbDictionary* dictionary =
      CAcadDictionaryMgr(GetAcadDocument(), OV4ZoneDictionary(m_row.kind)).GetDictionary(AcDb::kForWrite, true);
  if (!dictionary) return FALSE;
  BOOL made = FALSE;
  // The records are asked too: every object of one missing zone asks during the same rebuild,
  // before the tree shows the zone.
  if (!FindZone(zone) && GetZoneIdFromName(zone).isNull()) {
    const ZoneAccess& a = Access(m_row.kind);
    AcDbObject* record = a.make(zone);
    a.setOn(record, on ? TRUE : FALSE);
    if (m_row.carriesDimmer) a.setValue(record, dimmer);
    AcDbObjectId id;
    // The star asks the dictionary for a unique key of its own making. Keys therefore say nothing
    // about the zone, and lookups go by the name inside the record.
    if (dictionary->setAt(u"*", record, id) == Acad::eOk) {
      // From here the database owns the record, so it is closed and not deleted.
      record->close();
      AddZoneRecord(id);
      made = TRUE;
    } else {
      // The dictionary did not take the record, so it is still ours to free.
      delete record;
    }
  }
  dictionary->close();
  return made;
}

void COV4ZoneRecordManager::ShowZoneProperties(COV4ObjectTreeData* data) {
  double dimmer = 1.0;
  int on = 1;
  // Also turns away null data and items that are no zones, which makes the use of data below
  // valid.
  if (!GetZoneData(data, &dimmer, &on)) return;
  COV4ResourceOverride localized(true);
  COV4ObjectZoneEditDlg dialog(this, data->m_name, dimmer, on, this);
  if (dialog.DoModal() != IDOK) return;
  // A kind that does not show its dimmer carries the stored value, not the dialog's rounded one.
  const double written = m_row.showsDimmer ? dialog.m_dDimmer : dimmer;
  const CString zone = dialog.m_strName;
  // The tree's copy of the name follows only after SetZoneData has accepted the change, so a
  // failed lock leaves the old name showing.
  if (SetZoneData(data, zone, written, dialog.m_bOn)) data->m_name = zone;
}

// Moves each object of the old zone to the new name, walking them with the same counter the object
// listing uses; a listing under way would lose its place. TRUE means at least one object was
// moved.
BOOL COV4ZoneRecordManager::UpdateObjectsZoneName(const WCHAR* oldName, const WCHAR* newName) {
  std::unique_ptr<COV4ObjectZones> zones = m_row.makeZones();
  WCHAR object[OV4_TREE_TEXT_CHARS], zone[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  BOOL moved = FALSE;
  ResetObjectCounter();
  for (;;) {
    object[0] = zone[0] = 0;
    // Cleared on each round so that a pointer deleted in the last one cannot be taken for new
    // data.
    data = nullptr;
    if (!GetNextObject(object, zone, &image, &data)) break;
    if (!data) continue;
    if (SameName(zone, oldName) && data->m_id.isValid() && zones->SetZone(data->m_id, newName)) moved = TRUE;
    // GetNextObject hands over its data; nothing here keeps it, so it is freed in each round.
    delete data;
  }
  return moved;
}

BOOL COV4ZoneRecordManager::SetZone(CTreeListItem* item, const WCHAR* zone) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return FALSE;
  WCHAR current[OV4_TREE_TEXT_CHARS] = {};
  // No name means the current zone. The buffer is declared outside this block because zone goes on
  // pointing into it.
  if (!zone || !*zone) {
    GetCurrentZone(current);
    zone = current;
  }
  // The helper is a temporary that lives until the end of this statement, long enough for the
  // call.
  return m_row.makeZones()->SetZone(data->m_id, zone);
}

// ---- On and off, items, refresh -----------------------------------------------------------------

BOOL COV4ZoneRecordManager::IsZoneItemOn(CTreeListItem* item) {
  double dimmer = 1.0;
  int on = 0;
  // GetZoneData presets on to 1 even when it fails, so its own answer has to be tested as well.
  return GetZoneData(ItemData(item), &dimmer, &on) && on;
}

BOOL COV4ZoneRecordManager::SetZoneItemOn(CTreeListItem* item, BOOL on) {
  COV4ObjectTreeData* data = ItemData(item);
  double dimmer = 1.0;
  int current = 1;
  // SetZoneData writes the whole record, so the stored dimmer is read here and handed back
  // unchanged.
  if (!GetZoneData(data, &dimmer, &current)) return FALSE;
  // Only the record's flag changes; the zone's objects keep their own.
  return SetZoneData(data, data->m_name, dimmer, on);
}

void COV4ZoneRecordManager::UpdateTreeItem(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  double dimmer = 1.0;
  int on = 1;
  // Objects and the root have no zone record and keep their image.
  if (!data || data->m_type != OV4_TREE_ZONE || !GetZoneData(data, &dimmer, &on)) return;
  const int image = on ? m_row.imageOn : m_row.imageOff;
  m_tree.SetItemImage(item, image, image, image, image);
}

void COV4ZoneRecordManager::OnRefresh() {
  FillZoneArray();
  // F5 reads the drawing again: the scan runs even when nothing marked the record out of date.
  if (COV4ContentUsage* usage = OV4ContentUsageFor(GetAcadDocument())) {
    usage->SetDirtyFlag(TRUE);
    usage->UpdateFromDocument();
  }
  SetDirtyFlag(1, TRUE, FALSE);
}

// ---- What the kinds' panels share ---------------------------------------------------------------

void COV4ZoneRecordManager::CreateExtraButtons(std::initializer_list<ExtraButton> buttons) {
  for (const ExtraButton& b : buttons) {
    CString caption;
    // The caption joins the picture's name and the tooltip with a bar, the form in which
    // ButtonCaption also builds it.
    caption.Format(u"%s|%s", b.image, Text(b.tooltip).GetString());
    // A button that cannot be created is passed over, and the remaining ones are still made.
    if (!b.button->Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 25, 25), this, UINT(b.id)))
      continue;
    if (b.icon) {
      b.button->LoadFromResourceIcon(UINT(b.icon), 0, 0, TRUE);
    } else {
      // The picture is the plug-in's own, whatever resource module the panel was made from.
      COV4ResourceOverride plugIn(false);
      b.button->AutoLoad(FALSE);
    }
  }
}

void COV4ZoneRecordManager::OnEnableDisableControls(COV4ObjectTreeData* data) {
  // One selected item with data leaves the button as it is. With two or more it is enabled only
  // when all of them are objects, so a zone among them turns it off; the menu entry is only ever
  // enabled here.
  const int selected = CountSelectedItems();
  CWnd* button = GetDlgItem(IDC_OBJECT_PROPS);
  if (selected == 1 && !data) {
    if (button) button->EnableWindow(FALSE);  // the root
  } else if (selected >= 2) {
    const BOOL objects = AreAllSelectedItemsObjects();
    if (button) button->EnableWindow(objects);
    if (HMENU menu = ContextMenu(); menu && objects)
      EnableMenuItem(menu, UINT(IDC_OBJECT_PROPS), MF_BYCOMMAND | MF_ENABLED);
  }
}

CString COV4ZoneRecordManager::ButtonCaption(std::initializer_list<ButtonRow> rows, int commandId, int* iconId,
                                             BOOL forButton) {
  // The first row with the command's id wins. An unknown command gives an empty caption and leaves
  // iconId untouched. Buttons get the picture and the text, other callers the text alone.
  for (const ButtonRow& b : rows) {
    if (b.id != commandId) continue;
    if (iconId) *iconId = b.icon;
    CString caption;
    if (forButton) caption.Format(u"%s|%s", b.image, Text(b.text).GetString());
    else caption = Text(b.text);
    return caption;
  }
  return CString();
}

BOOL COV4ZoneRecordManager::ColumnInfo(std::initializer_list<ColumnRow> rows, int column, WCHAR* title, int* width) {
  if (column < 0 || column >= int(rows.size())) return FALSE;
  // An initializer list has no index operator, but its elements lie side by side, so the start
  // pointer can be indexed once the range is checked.
  const ColumnRow& c = rows.begin()[column];
  OV4CopyTreeText(title, Text(c.header));
  if (width) *width = c.width;
  return TRUE;
}

BOOL COV4ZoneRecordManager::MakeImageList(std::initializer_list<int> icons) {
  // The list starts empty and the icons are loaded in the order given, so that order matters to
  // the image numbers the tree items use.
  if (!m_imageList.Create(16, 16, ILC_MASK | ILC_COLOR24, 0, 1)) return FALSE;
  for (int icon : icons) LoadResIcon(UINT(icon));
  return TRUE;
}

void COV4ZoneRecordManager::PlaceExtras(std::initializer_list<ExtraPlace> places, int cx) {
  for (const ExtraPlace& e : places)
    if (CWnd* control = GetDlgItem(e.id)) {
      control->SetWindowPos(nullptr, e.x, 8, 25, 25, SWP_NOZORDER);
      // Extras are hidden when the panel is narrower than their minimum: with minWidth 200 the
      // button shows at 200 and goes at 199.
      control->ShowWindow(cx >= e.minWidth ? SW_SHOW : SW_HIDE);
    }
}

// Zones answer from their record, objects through IsObjectOn; any other type of item counts as
// off.
BOOL COV4ZoneRecordManager::IsItemOn(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return FALSE;
  if (data->m_type == OV4_TREE_ZONE) return IsZoneItemOn(item);
  return data->m_type == OV4_TREE_OBJECT && IsObjectOn(data);
}

// Splits as IsItemOn does, and answers FALSE for items that are neither zone nor object.
BOOL COV4ZoneRecordManager::SetItemOn(CTreeListItem* item, BOOL on) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return FALSE;
  if (data->m_type == OV4_TREE_ZONE) return SetZoneItemOn(item, on);
  return data->m_type == OV4_TREE_OBJECT && SetObjectOn(data, on);
}

BOOL COV4ZoneRecordManager::ShowProperties(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return FALSE;
  // Without a tree window the count is 0 and no dialog opens. The answer is still TRUE, which says
  // only that the item carried data.
  const int selected = m_tree.m_hWnd ? m_tree.GetSelectedCount() : 0;
  if (selected == 1) {
    if (data->m_type == OV4_TREE_ZONE) ShowZoneProperties(data);
    else if (data->m_type == OV4_TREE_OBJECT) ShowObjectProperties(data);
  } else if (selected >= 2 && AreAllSelectedItemsObjects()) {
    ShowMultipleObjectProperties();
  }
  return TRUE;
}

// Returns 1 whether or not a dialog was shown; only zones and objects have one.
int COV4ZoneRecordManager::OnDoubleClickTree(CTreeListItem* item) {
  if (COV4ObjectTreeData* data = ItemData(item))
    if (data->m_type == OV4_TREE_ZONE || data->m_type == OV4_TREE_OBJECT) ShowProperties(item);
  return 1;
}

void COV4ZoneRecordManager::DestroyTreeItem(CTreeListItem* item) {
  if (!item) return;
  delete ItemData(item);
  // Cleared so that a later ItemData call cannot return the deleted pointer.
  item->SetData(0);
}

void COV4ZoneRecordManager::OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) {
  // Changes to objects of other kinds stop here and never mark the panel for a rebuild.
  if (!object || !IsObjectThisType(object)) return;
  COV4LibraryObjectManager::OnDatabaseChanged(db, object);
  SetDirtyFlag(1, TRUE, FALSE);
}

void COV4ZoneRecordManager::OnObjectDeleted(const AcDbDatabase*, const AcDbObject* object, int erased) {
  if (!object || !IsObjectThisType(object)) return;
  // The event also comes when an erasure is undone, with erased at 0; the object's record is then
  // added again.
  if (erased) RemoveObjectRecord(object->objectId());
  else AddObjectRecord(object->objectId());
  SetDirtyFlag(1, TRUE, FALSE);
}

std::vector<AcDbObjectId> COV4ZoneRecordManager::SelectedIds() {
  std::vector<AcDbObjectId> ids;
  if (!m_tree.m_hWnd) return ids;
  POSITION pos = m_tree.GetFirstSelectedItemPosition();
  while (pos)
    if (COV4ObjectTreeData* data = ItemData(m_tree.GetNextSelectedItem(pos))) ids.push_back(data->m_id);
  return ids;
}

void COV4ZoneRecordManager::RunCommandOnObjects(int commandId, const std::vector<AcDbObjectId>& ids) {
  COV4ObjectCollection objects;
  for (AcDbObjectId id : ids) objects.Add(id);
  // The earlier value is kept and put back, not simply set to FALSE, so a call made while the flag
  // is already set does not clear it.
  const BOOL picking = m_bPicking;
  m_bPicking = TRUE;
  objects.SetPickfirst();
  m_bPicking = picking;
  // Runs after the pickfirst set has been made, since the command is given no ids of its own.
  RunTableCommand(commandId);
}

void COV4ZoneRecordManager::RunTableCommand(int commandId) {
  // Runs the first row that has both the id and a handler; a command without one does nothing.
  for (const OV4CommandRow& row : OV4CommandTable())
    if (row.id == commandId && row.handler) {
      row.handler();
      return;
    }
}

// ---- Kinds edited one object at a time ----------------------------------------------------------

BOOL COV4SingleEditZoneManager::Initialize() {
  // The zones are read before the usage record is asked for, so they are listed even when FALSE
  // comes back for want of that record.
  FillZoneArray();
  COV4ContentUsage* usage = OV4ContentUsageFor(GetAcadDocument());
  if (!usage) return FALSE;
  usage->UpdateFromDocument();
  return TRUE;
}

// Unlike the base method this ignores how many items are selected and opens the dialog for the
// given item alone.
BOOL COV4SingleEditZoneManager::ShowProperties(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return FALSE;
  if (data->m_type == OV4_TREE_ZONE) ShowZoneProperties(data);
  else if (data->m_type == OV4_TREE_OBJECT) ShowObjectProperties(data);
  return TRUE;
}

void COV4SingleEditZoneManager::OnEnableDisableControls(COV4ObjectTreeData* data) {
  const int selected = CountSelectedItems();
  // Only ever disables the button: for the root, or when more than one item is selected, as these
  // kinds have no dialog for several objects.
  if (CWnd* button = GetDlgItem(IDC_OBJECT_PROPS); button && ((selected == 1 && !data) || selected >= 2))
    button->EnableWindow(FALSE);
}

// Asking for the data hands over a list that has to be released, so the answer rests only on
// whether there was one. A null object has none.
bool OV4HasXData(const AcDbObject* object, const WCHAR* app) {
  resbuf* data = object ? object->xData(app) : nullptr;
  acutRelRb(data);
  return data != nullptr;
}
