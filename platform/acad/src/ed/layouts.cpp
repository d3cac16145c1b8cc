// The layout manager: the current drawing's layouts in "ACAD_LAYOUT", the active one (CTAB) and
// the switch between them (TILEMODE), layouts made and deleted by programs, and the strips of
// layout tabs in the drawing frames.
#include "ed_internal.h"

#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>

using namespace ovacad;

namespace {

// A null db means the current document's drawing, and the result is null when no document is
// current.
AcDbDatabase* drawing_of(const AcDbDatabase* db) {
  if (db) return const_cast<AcDbDatabase*>(db);
  DocState* d = current_doc();
  return d ? d->db.get() : nullptr;
}

// The drawing's layout dictionary, with the model and the first paper layout made when the
// drawing has none; null when the drawing cannot hold one.
AcDbDictionary* layouts_dictionary(AcDbDatabase* db, AcDb::OpenMode mode = AcDb::kForRead) {
  if (!db) return nullptr;
  AcDbDictionary* nod = nullptr;
  // Opened for writing even when the caller only reads, because the layout dictionary may have to
  // be added to it.
  if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return nullptr;
  AcDbObjectId dictId;
  if (nod->getAt(u"ACAD_LAYOUT", dictId) != Acad::eOk) {
    auto* dict = new AcDbDictionary;
    nod->setAt(u"ACAD_LAYOUT", dict, dictId);
    DbImpl* impl = db->impl();
    // Tab orders follow this list: Model gets 0 and Layout1 gets 1.
    const std::pair<const char16_t*, Stub*> made[] = {{u"Model", impl->modelSpace()}, {u"Layout1", impl->paperSpace()}};
    int order = 0;
    for (const auto& [name, space] : made) {
      auto* layout = new AcDbLayout;
      layout->setLayoutName(name);
      layout->setTabOrder(order++);
      AcDbObjectId id;
      dict->setAt(name, layout, id);
      layout->setBlockTableRecordId(AcDbObjectId(space));
      layout->close();
      // The link runs both ways: the layout names its block and the block record names its layout.
      // setDefaultPlotConfig depends on this second half to get from a block to its layout.
      AcDbBlockTableRecord::cast(space->obj)->setLayoutId(id);
    }
    dict->close();
  }
  nod->close();
  AcDbDictionary* dict = nullptr;
  // A dictionary just made has been closed above, so new and existing ones are both opened here in
  // the mode asked for. The caller must close the result.
  return acdbOpenObject(dict, dictId, mode) == Acad::eOk ? dict : nullptr;
}
AcDbDictionary* layouts_for_read(AcDbDatabase* db) { return layouts_dictionary(db); }

// A copy of what the callers need, so no layout stays open while they work. The key is the
// dictionary entry and serves to remove it; the name is the layout's own and is what callers'
// names are compared with.
struct LayoutInfo {
  std::u16string key, name;
  AcDbObjectId id, block;
  int order = 0;
  bool model = false;
};

// The drawing's layouts in tab order.
std::vector<LayoutInfo> layouts_of(AcDbDatabase* db) {
  std::vector<LayoutInfo> out;
  AcDbDictionary* dict = layouts_for_read(db);
  if (!dict) return out;
  for (const auto& [key, id] : dict->entries()) {
    AcDbLayout* layout = nullptr;
    if (acdbOpenObject(layout, id, AcDb::kForRead) != Acad::eOk) continue;
    const ACHAR* n = nullptr;
    layout->getLayoutName(n);
    out.push_back({key, n ? n : u"", id, layout->getBlockTableRecordId(), layout->getTabOrder(), layout->modelType()});
    layout->close();
  }
  dict->close();
  // The sort is stable, so layouts with equal tab orders keep the order of the dictionary.
  std::stable_sort(out.begin(), out.end(), [](const LayoutInfo& a, const LayoutInfo& b) { return a.order < b.order; });
  return out;
}

// The block of the active paper layout is always "*Paper_Space" (its entities are the ones a
// drawing file lists with the drawing's own): making another paper layout active trades the two
// blocks' names, and both blocks are reported modified.
void make_active_paper_block(AcDbDatabase* db, Stub* block) {
  DbImpl* impl = db->impl();
  Stub* active = impl->paperSpace();
  // With no block, no active paper block, or the block active already, there are no names to
  // trade.
  if (!block || !active || block == active) return;
  auto rename = [](Stub* record, const std::string& name) {
    ObjData* d = record->obj->impl();
    set_group(d->data, Group::str(2, name));
    note_record_names_changed();
    // The record that begins the block repeats its name in groups 2 and 3, so both have to follow
    // the block record's own name.
    if (Stub* begin = d->rare().blockBegin) {
      set_group(begin->obj->impl()->data, Group::str(2, name));
      set_group(begin->obj->impl()->data, Group::str(3, name));
    }
  };
  // Read before the renames, since the first one overwrites it. If the block is "*Paper_Space0",
  // it becomes "*Paper_Space" and the block active until now becomes "*Paper_Space0". Only names
  // move: entities and layout links stay with their blocks.
  const std::string other = group_string(block->obj->impl()->data, 2);
  // Reactors hear of both blocks before either name changes, and of the modification only after
  // both have changed, so none is called between the two renames.
  for (Stub* s : {active, block}) impl->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db, s->obj); });
  rename(block, "*Paper_Space");
  rename(active, other);
  for (Stub* s : {active, block}) impl->notify([&](AcDbDatabaseReactor* r) { r->objectModified(db, s->obj); });
}

// Erases the block's entities, then its begin and end records, and the block record itself last.
void erase_block(Stub* block) {
  ObjData* d = block->obj->impl();
  for (Stub* e : d->children) e->obj->erase(true);
  if (d->rare().blockBegin) d->rare().blockBegin->obj->erase(true);
  if (d->rare().blockEnd) d->rare().blockEnd->obj->erase(true);
  block->obj->erase(true);
}

// Gives an empty string when the variable can't be read or isn't text. The string acedGetVar hands
// over is copied and then freed here.
std::u16string text_var(const char16_t* name) {
  resbuf rb{};
  if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSTR) return {};
  std::u16string s = rb.resval.rstring ? rb.resval.rstring : u"";
  acutDelString(rb.resval.rstring);
  return s;
}

class LayoutManager : public AcApLayoutManager {
 public:
  // The pointer returned refers to m_active and holds until the next call. When allowModel is
  // false the model tab answers null; a CTAB that names no layout that can be opened is still
  // returned as it is.
  const ACHAR* findActiveLayout(bool allowModel) override {
    m_active = text_var(u"CTAB");
    if (!allowModel) {
      const AcDbObjectId id = findLayoutNamed(m_active.c_str(), nullptr);
      AcDbLayout* layout = nullptr;
      if (acdbOpenObject(layout, id, AcDb::kForRead) == Acad::eOk) {
        const bool model = layout->modelType();
        layout->close();
        if (model) return nullptr;
      }
    }
    return m_active.c_str();
  }
  Acad::ErrorStatus setCurrentLayout(const ACHAR* name) override {
    const AcDbObjectId id = findLayoutNamed(name, nullptr);
    AcDbLayout* layout = nullptr;
    if (acdbOpenObject(layout, id, AcDb::kForRead) != Acad::eOk) return Acad::eKeyNotFound;
    const ACHAR* exact = nullptr;
    layout->getLayoutName(exact);
    // Copied before the layout is closed, because the pointer belongs to the layout. This is the
    // stored spelling, so a name given in other case still sets CTAB to the layout's exact name.
    const std::u16string layoutName = exact;
    const bool model = layout->modelType();
    const AcDbObjectId block = layout->getBlockTableRecordId();
    layout->close();
    const std::u16string before = text_var(u"CTAB");
    // Choosing the tab that is already current sends neither this event nor layoutSwitched, but
    // the variables are still set.
    if (before != layoutName)
      notify_editor2([&](AcEditorReactor2* r) { r->layoutToBeSwitched(before.c_str(), layoutName.c_str()); });
    resbuf tab{};
    tab.restype = RTSTR;
    tab.resval.rstring = const_cast<ACHAR*>(layoutName.c_str());
    resbuf tile{};
    tile.restype = RTSHORT;
    tile.resval.rint = model ? 1 : 0;
    // CTAB goes first, and if it is refused TILEMODE is left alone. Either failure returns before
    // the paper blocks trade names and before layoutSwitched is sent.
    if (acedSetVar(u"CTAB", &tab) != RTNORM || acedSetVar(u"TILEMODE", &tile) != RTNORM) return Acad::eInvalidInput;
    // Switching to Model leaves the paper blocks alone, so the last active paper layout keeps
    // "*Paper_Space".
    if (!model)
      if (DocState* d = current_doc()) make_active_paper_block(d->db.get(), block.stub());
    if (before != layoutName) notify_editor([&](AcEditorReactor* r) { r->layoutSwitched(layoutName.c_str()); });
    return Acad::eOk;
  }
  // Compares the name with each layout's own name, ignoring case, rather than with the dictionary
  // keys. A null db searches the current drawing; no match gives a null id.
  AcDbObjectId findLayoutNamed(const ACHAR* name, const AcDbDatabase* db) override {
    AcDbDictionary* dict = name ? layouts_for_read(drawing_of(db)) : nullptr;
    if (!dict) return AcDbObjectId();
    AcDbObjectId found;
    for (const auto& [key, id] : dict->entries()) {
      AcDbLayout* layout = nullptr;
      if (acdbOpenObject(layout, id, AcDb::kForRead) != Acad::eOk) continue;
      const ACHAR* n = nullptr;
      layout->getLayoutName(n);
      const bool match = u16icmp(n, name) == 0;
      layout->close();
      if (match) {
        found = id;
        break;
      }
    }
    dict->close();
    return found;
  }
  bool showPageSetup() override { return m_showPageSetup; }
  void setShowPageSetup(bool show) override { m_showPageSetup = show; }
  bool createViewports() override { return m_createViewports; }
  void setCreateViewports(bool create) override { m_createViewports = create; }
  bool showTabs() override { return m_showTabs; }
  void setShowTabs(bool show) override {
    m_showTabs = show;
    ovacad_relayout_drawing_frames();
  }
  Acad::ErrorStatus createLayout(const ACHAR* name, AcDbObjectId& layoutId, AcDbObjectId& blockId,
                                 AcDbDatabase* db) override {
    layoutId = blockId = AcDbObjectId();
    AcDbDatabase* d = drawing_of(db);
    if (!d) return Acad::eNotInDatabase;
    if (!name || !*name) return Acad::eInvalidInput;
    const std::vector<LayoutInfo> known = layouts_of(d);
    // Starting at -1 makes the new tab order 0 when there are no layouts; with orders 0, 1 and 2
    // the new layout gets 3.
    int last = -1;
    for (const LayoutInfo& l : known) {
      if (u16icmp(l.name.c_str(), name) == 0) return Acad::eDuplicateRecordName;
      last = std::max(last, l.order);
    }
    // The first free "*Paper_Space<n>".
    std::u16string blockName;
    // The empty name forces the first pass, so the search begins at "*Paper_Space0" and goes up
    // while a block of that name exists.
    for (int n = 0; blockName.empty() || d->impl()->blockRecord(blockName); ++n)
      blockName = u"*Paper_Space" + u16(std::to_string(n));
    AcDbBlockTable* table = nullptr;
    if (d->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return Acad::eNotInDatabase;
    auto* record = new AcDbBlockTableRecord;
    record->setName(blockName.c_str());
    const Acad::ErrorStatus es = table->add(blockId, record);
    table->close();
    if (es != Acad::eOk) {
      // The table takes over the record only when add succeeds; until then it belongs to this
      // method.
      delete record;
      return es;
    }
    AcDbDictionary* dict = layouts_dictionary(d, AcDb::kForWrite);
    auto* layout = new AcDbLayout;
    layout->setLayoutName(name);
    layout->setTabOrder(last + 1);
    layout->setBlockTableRecordId(blockId);
    dict->setAt(name, layout, layoutId);
    layout->close();
    dict->close();
    // The layout's id exists only once setAt has added it to the dictionary, so the record is kept
    // open until now to take the link back.
    record->setLayoutId(layoutId);
    record->close();
    return Acad::eOk;
  }
  // The order matters: leave the tab if it is current, make sure another paper layout exists, hand
  // over the active paper block, and only then remove the layout and its block and close the gap
  // in the tab orders.
  Acad::ErrorStatus deleteLayout(const ACHAR* name, AcDbDatabase* db) override {
    AcDbDatabase* d = drawing_of(db);
    if (!d || !name) return Acad::eInvalidInput;
    std::vector<LayoutInfo> known = layouts_of(d);
    auto gone = std::find_if(known.begin(), known.end(), [&](const LayoutInfo& l) { return u16icmp(l.name.c_str(), name) == 0; });
    if (gone == known.end()) return Acad::eKeyNotFound;
    if (gone->model) return Acad::eInvalidInput;
    // A copy, because known is filled again below when a replacement is made, which would leave
    // the iterator dangling.
    const LayoutInfo victim = *gone;
    DocState* cur = current_doc();
    // CTAB speaks for the current drawing only, so a layout of the same name in another drawing
    // must not cause a switch.
    const bool ofCurrent = cur && cur->db.get() == d;
    if (ofCurrent && u16icmp(text_var(u"CTAB").c_str(), victim.name.c_str()) == 0)
      for (const LayoutInfo& l : known)
        if (l.model) setCurrentLayout(l.name.c_str());
    // A drawing keeps one paper layout at least: the last one is replaced by a fresh "Layout1".
    const bool last = std::count_if(known.begin(), known.end(), [](const LayoutInfo& l) { return !l.model; }) == 1;
    if (last) {
      AcDbObjectId layoutId, blockId;
      std::u16string fresh = u"Layout1";
      // The victim is still in the dictionary, and createLayout refuses a duplicate name. Deleting
      // a last layout called "Layout1" therefore makes "Layout2".
      for (int n = 2; u16icmp(fresh.c_str(), victim.name.c_str()) == 0; ++n) fresh = u"Layout" + u16(std::to_string(n));
      const Acad::ErrorStatus es = createLayout(fresh.c_str(), layoutId, blockId, d);
      // Nothing has been erased yet, so on failure the layout to be deleted is still there.
      if (es != Acad::eOk) return es;
      // Read again so that the new layout can receive the active paper block and have its tab
      // order adjusted below.
      known = layouts_of(d);
    }
    // The active paper block is handed to the next paper layout before its own goes.
    Stub* block = victim.block.stub();
    // The list is in tab order, so the first other paper layout takes over "*Paper_Space". The
    // victim's block leaves with the name that layout's block had.
    if (block && block == d->impl()->paperSpace())
      for (const LayoutInfo& l : known)
        if (!l.model && l.id != victim.id) {
          make_active_paper_block(d, l.block.stub());
          break;
        }
    AcDbDictionary* dict = layouts_dictionary(d, AcDb::kForWrite);
    if (dict) {
      dict->remove(victim.key.c_str());
      dict->close();
    }
    AcDbLayout* layout = nullptr;
    // The last argument opens the layout even if it is already erased, so this doesn't depend on
    // whether the removal above erased it.
    if (acdbOpenObject(layout, victim.id, AcDb::kForWrite, true) == Acad::eOk) {
      layout->erase(true);
      layout->close();
    }
    if (block) erase_block(block);
    for (const LayoutInfo& l : known) {
      // Later tabs move down by one. Deleting order 1 out of 0, 1, 2, 3 turns 2 and 3 into 1 and
      // 2; a replacement made at order 2 likewise ends at 1.
      if (l.order <= victim.order || l.id == victim.id) continue;
      if (acdbOpenObject(layout, l.id, AcDb::kForWrite) != Acad::eOk) continue;
      layout->setTabOrder(l.order - 1);
      layout->close();
    }
    return Acad::eOk;
  }
  void updateLayoutTabs() override {
    DocState* d = current_doc();
    if (!d || !d->doc->m_window) return;
    ovacad_show_layout_tabs(d);
  }
  const ACHAR* getActiveTab() override {
    // Kept apart from m_active, so a call to findActiveLayout doesn't disturb a pointer returned
    // here.
    m_activeTab = text_var(u"CTAB");
    return m_activeTab.c_str();
  }
  Acad::ErrorStatus setDefaultPlotConfig(AcDbObjectId blockId) override {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, blockId, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
    const AcDbObjectId layoutId = record->getLayoutId();
    record->close();
    AcDbLayout* layout = nullptr;
    // A block that belongs to no layout has a null layout id and is refused.
    if (layoutId.isNull() || acdbOpenObject(layout, layoutId, AcDb::kForWrite) != Acad::eOk) return Acad::eInvalidInput;
    layout->setDefaultPlotSettings();
    layout->close();
    return Acad::eOk;
  }
  int countLayouts(AcDbDatabase* db) override {
    AcDbDictionary* dict = layouts_for_read(drawing_of(db));
    if (!dict) return 0;
    // Model is counted too. A drawing that had no layout dictionary gets one from the lookup above
    // and answers 2.
    const int n = int(dict->numEntries());
    dict->close();
    return n;
  }

 private:
  std::u16string m_active, m_activeTab;
  bool m_showTabs = true;
  bool m_showPageSetup = true;
  bool m_createViewports = true;
};

LayoutManager* g_manager = nullptr;

// The constructor of the static object below registers the manager during static initialization.
// The manager is a function-local static, so it is built before its address is handed out.
struct InstallLayoutManager {
  InstallLayoutManager() {
    static LayoutManager manager;
    g_manager = &manager;
    acdbHostApplicationServices()->setLayoutManager(&manager);
  }
} g_installLayoutManager;

}  // namespace

// Tabs count as shown until the manager is installed.
bool ovacad_layout_tabs_shown() { return !g_manager || g_manager->showTabs(); }

void ovacad_show_layout_tabs(ovacad::DocState* d) {
  if (!d || !d->doc->m_window) return;
  HWND frame = GetParent(d->doc->m_window);
  std::u16string text;
  // The names are joined by tab characters in tab order, as in "Model\tLayout1", and become the
  // window text of the tab strip.
  for (const LayoutInfo& l : layouts_of(d->db.get())) text += (text.empty() ? u"" : u"\t") + l.name;
  // The strip is a sibling of the document window, so it is looked for among the children of their
  // common frame by window class.
  for (HWND child = frame ? GetWindow(frame, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (u16icmp(cls, u"AcadSoftelTab") == 0) SetWindowTextW(child, text.c_str());
  }
}
