// The layout manager: the current drawing's layouts in "ACAD_LAYOUT", the active one (CTAB) and
// the switch between them (TILEMODE).
#include "ed_internal.h"

#include <win32/text.h>

using namespace ovacad;

namespace {

AcDbDatabase* drawing_of(const AcDbDatabase* db) {
  if (db) return const_cast<AcDbDatabase*>(db);
  DocState* d = current_doc();
  return d ? d->db.get() : nullptr;
}

// The drawing's layout dictionary, with the model and the first paper layout made when the
// drawing has none; null when the drawing cannot hold one.
AcDbDictionary* layouts_for_read(AcDbDatabase* db) {
  if (!db) return nullptr;
  AcDbDictionary* nod = nullptr;
  if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return nullptr;
  AcDbObjectId dictId;
  if (nod->getAt(u"ACAD_LAYOUT", dictId) != Acad::eOk) {
    auto* dict = new AcDbDictionary;
    nod->setAt(u"ACAD_LAYOUT", dict, dictId);
    DbImpl* impl = db->impl();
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
    }
    dict->close();
  }
  nod->close();
  AcDbDictionary* dict = nullptr;
  return acdbOpenObject(dict, dictId, AcDb::kForRead) == Acad::eOk ? dict : nullptr;
}

std::u16string text_var(const char16_t* name) {
  resbuf rb{};
  if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSTR) return {};
  std::u16string s = rb.resval.rstring ? rb.resval.rstring : u"";
  acutDelString(rb.resval.rstring);
  return s;
}

class LayoutManager : public AcApLayoutManager {
 public:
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
    const std::u16string layoutName = exact;
    const bool model = layout->modelType();
    layout->close();
    resbuf tab{};
    tab.restype = RTSTR;
    tab.resval.rstring = const_cast<ACHAR*>(layoutName.c_str());
    resbuf tile{};
    tile.restype = RTSHORT;
    tile.resval.rint = model ? 1 : 0;
    if (acedSetVar(u"CTAB", &tab) != RTNORM || acedSetVar(u"TILEMODE", &tile) != RTNORM) return Acad::eInvalidInput;
    return Acad::eOk;
  }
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
  int countLayouts(AcDbDatabase* db) override {
    AcDbDictionary* dict = layouts_for_read(drawing_of(db));
    if (!dict) return 0;
    const int n = int(dict->numEntries());
    dict->close();
    return n;
  }

 private:
  std::u16string m_active;
  bool m_showTabs = true;
  bool m_showPageSetup = true;
  bool m_createViewports = true;
};

LayoutManager* g_manager = nullptr;

struct InstallLayoutManager {
  InstallLayoutManager() {
    static LayoutManager manager;
    g_manager = &manager;
    acdbHostApplicationServices()->setLayoutManager(&manager);
  }
} g_installLayoutManager;

}  // namespace

bool ovacad_layout_tabs_shown() { return !g_manager || g_manager->showTabs(); }
