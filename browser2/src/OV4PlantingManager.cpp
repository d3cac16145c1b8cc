// The planting manager: the drawing's plants under their zones, and the drawing's season.
#include <browser2/OV4PlantingManager.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4MessageBox.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/Utility.h>

#include <iterator>

namespace {

// The load-model command, run directly after a season change.
constexpr int kLoadModelCommand = 90032;

// The combo is filled with strings 1547 to 1553 in season order, so a combo index is the season
// number itself, 0 to 6. SetCurSel and GetCurSel rely on this, without any translation.
constexpr int kSeasons = 7;

// The chain that xData returns belongs to the caller, so it is released here; afterwards only
// whether there was one matters.
bool HasXData(const AcDbObject* object, const WCHAR* app) {
  resbuf* data = object->xData(app);
  acutRelRb(data);
  return data != nullptr;
}

// A plant that a ground cover hides: kept in the records, never listed. An entity that does not
// open counts as visible.
bool IsInvisibleGroundCover(AcDbObjectId id) {
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) != Acad::eOk) return false;
  // The answer is kept in a local so that the object is closed before returning. Left open for
  // read, it would block a later open for write.
  const bool hidden = HasXData(object, u"OV4_INVISIBLE_GROUNDCOVER");
  object->close();
  return hidden;
}

COV4Docker* MakeManager(AcApDocument* doc) { return new COV4PlantingManager(doc); }

}  // namespace

COV4PlantingManager::COV4PlantingManager(AcApDocument* doc) : COV4ZoneRecordManager(doc, kOV4PlantZoneRow) {}

COV4PlantingManager::~COV4PlantingManager() = default;

// Kind 4 is also the number that OnPickfirstModified hands to MirrorPickfirst; the two must stay
// equal.
void COV4PlantingManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(4, &MakeManager); }

void COV4PlantingManager::ShowHelp() { ShowHelpTopic(u"Managers/idh_manager_plants"); }

BOOL COV4PlantingManager::IsObjectThisType(const AcDbObject* object) {
  return object && HasXData(object, u"OV3_PLANT");
}

// ---- Listing ------------------------------------------------------------------------------------

BOOL COV4PlantingManager::GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) {
  // Each call delivers one listable plant and leaves the cursor behind it. With records A
  // (hidden), B (does not load) and C, a call from position 0 returns C and leaves the position at
  // 3, and the next call returns FALSE. The caller takes over the object allocated into data.
  if (data) *data = nullptr;
  COV4Doc* doc = Document();
  while (m_objectPosition >= 0 && m_objectPosition < int(m_objects.size())) {
    // The cursor moves on before any test, so a record that is passed over cannot be met again and
    // the loop is bound to end.
    const AcDbObjectId id = m_objects[size_t(m_objectPosition++)];
    if (!doc || IsInvisibleGroundCover(id)) continue;
    COv4AcPlantInstance plant(doc);
    // Load takes a pointer to a changeable id, so it gets a copy; the untouched id serves the zone
    // lookup and the tree data below.
    AcDbObjectId loaded = id;
    if (plant.Load(&loaded) < 1) continue;  // left out; the next record follows
    OV4CopyTreeText(name, plant.InstanceName());
    WCHAR zoneName[OV4_ZONE_NAME_CHARS] = {};
    m_row.makeZones()->GetZone(id, zoneName);
    OV4CopyTreeText(zone, zoneName);
    const int flags = plant.Flags();
    // Bit 2 outranks bit 4: flags 6 give image 3, flags 4 give image 4, and flags 1 give image 2.
    if (image) *image = (flags & 2) ? 3 : (flags & 4) ? 4 : 2;
    if (data) *data = new COV4ObjectTreeData(id, zoneName, OV4_TREE_OBJECT);
    return TRUE;
  }
  return FALSE;
}

// The plant is loaded afresh for each cell, so the text follows the stored record and not the
// state at the time of listing. Columns run from 0 to 3; others are refused before anything is
// loaded.
BOOL COV4PlantingManager::GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) {
  COV4Doc* doc = Document();
  if (!data || !doc || column < 0 || column > 3) return FALSE;
  COv4AcPlantInstance plant(doc);
  AcDbObjectId id = data->m_id;
  if (plant.Load(&id) < 1) return FALSE;
  CString value;
  switch (column) {
    case 0: value = plant.InstanceName(); break;
    case 1: value = Text((plant.Flags() & 1) ? 25 : 26); break;
    case 2: {
      const int lod = plant.LOD();
      // Levels 1 to 3 become strings 1605 to 1607. Another level leaves the cell empty, and the
      // call still succeeds.
      if (lod >= 1 && lod <= 3) value = Text(1604 + lod);
      break;
    }
    default: value = GetLocalizedContentText(CNKTString(plant.Name())).Wide(); break;
  }
  OV4CopyTreeText(text, value);
  return TRUE;
}

int COV4PlantingManager::GetObjectString(int index) {
  constexpr int kStrings[] = {450, 380, 381, 482, 483};
  // Index 0 gives 450 and index 4 gives 483; -1 or 5 lies outside the table and gives 0.
  return index >= 0 && index < int(std::size(kStrings)) ? kStrings[index] : 0;
}

BOOL COV4PlantingManager::GetColumnInfo(int column, WCHAR* title, int* width) {
  // The four pairs stand in the order of GetObjectSubItem's column numbers; a column added or
  // moved here needs the same change there.
  return ColumnInfo({{470, 140}, {472, 33}, {474, 65}, {473, 100}}, column, title, width);
}

BOOL COV4PlantingManager::CreateImageList() { return MakeImageList({103, 180, 105, 105, 118, 249}); }

CString COV4PlantingManager::GetButtonCaption(int commandId, int* iconId, BOOL forButton) {
  return ButtonCaption({{IDC_OBJECT_NEW, u"NEWPLANT", 154, 460},
                        {IDC_OBJECT_DELETE, u"REMOVEPLANT", 166, 461},
                        {IDC_OBJECT_PROPS, u"PLANTPROPS", 236, 462},
                        {IDC_OBJECTZONE_DELETE, u"REMOVEZONE", 177, 464},
                        {IDC_OBJECTZONE_NEW, u"NEWZONE", 156, 463}},
                       commandId, iconId, forButton);
}

// A zone is identified by its name, a plant by its name and library joined with a backslash. The
// string is empty for a null item, another node type or a plant that does not load.
CString COV4PlantingManager::GetItemIdentityString(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return CString();
  if (data->m_type == OV4_TREE_ZONE) return data->m_name;
  COV4Doc* doc = Document();
  if (data->m_type != OV4_TREE_OBJECT || !doc) return CString();
  COv4AcPlantInstance plant(doc);
  AcDbObjectId id = data->m_id;
  if (plant.Load(&id) < 1) return CString();
  return CString(plant.Name()) + u"\\" + CString(plant.Library());
}

// ---- Panel --------------------------------------------------------------------------------------

BOOL COV4PlantingManager::Initialize() {
  FillZoneArray();
  CreateExtraButtons({{&m_btnTag, IDC_PLANT_TAG, u"TAG", 465, 225},
                      {&m_btnUntag, IDC_PLANT_UNTAG, u"UNTAG", 466, 226},
                      {&m_btnLoad, IDC_PLANT_LOAD, u"LOAD", 467, 0},
                      {&m_btnSave, IDC_PLANT_SAVE, u"SAVE", 468, 0}});
  // The rectangle is a placeholder until OnResizeWindow places the combo. Its height of 500
  // includes the dropped-down list, as usual for a drop-down combo box; a small value would leave
  // the list no room.
  if (m_season.CWnd::Create(u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                            CRect(0, 0, 10, 500), this, IDC_COMBO_SEASON)) {
    m_season.SetFont(CFont::FromHandle(HFONT(GetStockObject(DEFAULT_GUI_FONT))));
    for (int n = 0; n < kSeasons; ++n) m_season.AddString(Text(1547 + n));
  }
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  // If the combo could not be created the panel carries on without it, which is why its window
  // handle is tested wherever it is used.
  if (m_season.m_hWnd) m_season.SetCurSel(doc->Season());
  COV4ContentUsage* usage = OV4ContentUsageFor(GetAcadDocument());
  if (!usage) return FALSE;
  usage->UpdateFromDocument();
  return TRUE;
}

void COV4PlantingManager::OnResizeWindow(int cx, int) {
  PlaceExtras({{IDC_PLANT_TAG, 120, 170}, {IDC_PLANT_UNTAG, 145, 195}, {IDC_PLANT_LOAD, 175, 230},
               {IDC_PLANT_SAVE, 200, 255}},
              cx);
  if (m_season.m_hWnd) {
    // The combo starts at 230 and keeps 25 free on the right: a panel 400 wide gives it 145. At
    // 275 it is down to 20, and below that it is hidden, so a negative width is not seen.
    m_season.SetWindowPos(nullptr, 230, 10, cx - 255, 500, SWP_NOZORDER);
    m_season.ShowWindow(cx >= 275 ? SW_SHOW : SW_HIDE);
  }
}

BOOL COV4PlantingManager::NewObject(CTreeListItem*) {
  // The trailing blank acts as Enter on the command line and starts the command. The return value
  // does not depend on how the command ends.
  SendCommandToAcad(u"_.ov4_plant ");
  return 1;
}

void COV4PlantingManager::OnPlantTag() { SendCommandToAcad(u"_.ov4_tagplant "); }
void COV4PlantingManager::OnPlantUntag() { SendCommandToAcad(u"_.ov4_untagplant "); }
void COV4PlantingManager::OnLoadPlanting() { SendCommandToAcad(u"_.ov4_LoadPlanting "); }
void COV4PlantingManager::OnSavePlanting() { SendCommandToAcad(u"_.ov4_SavePlanting "); }

// ---- On and off, properties ---------------------------------------------------------------------

BOOL COV4PlantingManager::IsObjectOn(COV4ObjectTreeData* data) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COV4PlantInstance plant(doc);
  AcDbObjectId id = data->m_id;
  // A plant that does not load counts as off.
  return plant.Load(&id) >= 1 && plant.IsOn();
}

BOOL COV4PlantingManager::SetObjectOn(COV4ObjectTreeData* data, BOOL on) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COV4PlantInstance plant(doc);
  AcDbObjectId id = data->m_id;
  // Nothing is written unless the plant both loads and accepts the new state, so a failure up to
  // here leaves the record as it was.
  if (plant.Load(&id) < 1 || !plant.SetOn(on)) return FALSE;
  // Also brings a ground-cover plant's ground cover up to date.
  return plant.Store(&id, 0) >= 1;
}

void COV4PlantingManager::ShowPlantProperties(COV4ObjectTreeData* data) {
  // One plant and a whole selection go through the same command, 90082; only the id list differs.
  if (data) RunCommandOnObjects(90082, {data->m_id});
}

void COV4PlantingManager::ShowMultpilePlantProperties() { RunCommandOnObjects(90082, SelectedIds()); }

void COV4PlantingManager::ShowObjectProperties(COV4ObjectTreeData* data) { ShowPlantProperties(data); }
void COV4PlantingManager::ShowMultipleObjectProperties() { ShowMultpilePlantProperties(); }

// ---- Notifications and the season ---------------------------------------------------------------

void COV4PlantingManager::OnPickfirstModified() { MirrorPickfirst(4); }

void COV4PlantingManager::OnRaytraceSettingsChanged(AcApDocument* doc) {
  COV4ZoneRecordManager::OnRaytraceSettingsChanged(doc);
  // Changes in other drawings are ignored, as the combo shows this panel's drawing. Setting the
  // selection from code sends no CBN_SELCHANGE, so this does not lead back into
  // OnSelchangeComboSeason.
  if (doc != GetAcadDocument() || !m_season.m_hWnd) return;
  if (COV4Doc* rdoc = Document()) m_season.SetCurSel(rdoc->Season());
}

void COV4PlantingManager::OnSelchangeComboSeason() {
  COV4Doc* doc = Document();
  const int season = m_season.GetCurSel();
  if (!doc || season < 0) return;
  // The season is stored before the sinks are told, because listeners such as
  // OnRaytraceSettingsChanged above read it back from the document.
  doc->SetSeason(season);
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(GetAcadDocument());
  if (GetUserDWORDValue(u"ShowSeasonChangedMessage", 1) == 0) {
    // The user asked not to be asked again: the model is loaded with the new season at once.
    RunTableCommand(kLoadModelCommand);
    return;
  }
  COV4MessageBox question;
  {
    // The override lasts for the texts and the dialog, and its block ends before the load command
    // runs.
    COV4ResourceOverride localized(true);
    question.SetMessage(Text(495));
    question.SetCheckBoxText(Text(16));
    question.SetOKText(Text(1));
    question.SetCancelText(Text(2));
    question.SetCheck(0);
    if (question.DoModal() != IDOK) {
      // The model keeps the old season for now: the next rendering loads it again.
      CAcadDocLock lock(GetAcadDocument());
      if (lock.Failed()) return;
      if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(GetAcadDocument(), TRUE) : nullptr) {
        // Setting the flag needs the storage open for write. If the upgrade fails the flag is
        // skipped, but the storage is closed either way.
        if (storage->upgradeOpen() == Acad::eOk) storage->SetForceReload(TRUE);
        storage->close();
      }
      return;
    }
  }
  RunTableCommand(kLoadModelCommand);
  // The check box is saved only after OK, as Cancel has returned above. Ticked, it stores 0, and
  // the next season change loads the model without asking.
  SetUserDWORDValue(u"ShowSeasonChangedMessage", question.GetCheck() ? 0 : 1);
}

BEGIN_MESSAGE_MAP(COV4PlantingManager, COV4ZoneRecordManager)
  ON_COMMAND(IDC_PLANT_TAG, OnPlantTag)
  ON_COMMAND(IDC_PLANT_UNTAG, OnPlantUntag)
  ON_COMMAND(IDC_PLANT_LOAD, OnLoadPlanting)
  ON_COMMAND(IDC_PLANT_SAVE, OnSavePlanting)
  ON_CONTROL(CBN_SELCHANGE, IDC_COMBO_SEASON, OnSelchangeComboSeason)
END_MESSAGE_MAP()
