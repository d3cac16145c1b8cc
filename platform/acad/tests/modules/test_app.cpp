// A module as the render host is one: it registers a command that asks for a point, a keyword
// and a distance, an AutoLISP function answering with a list, a custom object class and a default
// right-click menu (which it leaves registered when it unloads).
#include "aced.h"

#include <win32/user.h>

#include <cstdio>

namespace {

// The host drives this module through acrxEntryPoint, which answers each message with a
// registration, a printed line or a LISP result. Loading registers the record class, two commands,
// an options tab, a context menu and a quit listener, and these call back into the code above the
// entry point later. One command walks through the input prompts, the other stores a record in the
// drawing's named objects dictionary. The record saves its fields in a fixed order that reading
// must follow.
class OvTestRecord : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(OvTestRecord);
  int32_t count = 0;
  std::u16string name;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeItem(count);
    f->writeItem(name.c_str());
    return f->filerStatus();
  }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readItem(&count);
    // The filer allocates the string, so it is copied into name and then freed here. A null string
    // becomes an empty name.
    ACHAR* s = nullptr;
    f->readItem(&s);
    name = s ? s : u"";
    acutDelString(s);
    return f->filerStatus();
  }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
    AcDbObject::dxfOutFields(f);
    // The subclass marker goes ahead of the class's own groups: 90 carries a 32-bit integer, 1 a
    // text.
    f->writeItem(AcDb::kDxfSubclass, u"OvTestRecord");
    f->writeItem(90, count);
    f->writeItem(1, name.c_str());
    return f->filerStatus();
  }
};
ACRX_DXF_DEFINE_MEMBERS(OvTestRecord, AcDbObject, 29, 6, 0, OVTESTRECORD, OrvistaTestApp)

void test_command() {
  ads_point p;
  int r = acedGetPoint(nullptr, u"\nCorner: ", p);
  acutPrintf(u"\ntestapp: point %d %g,%g,%g", r, p[0], p[1], p[2]);
  ACHAR kw[64] = u"";
  // The keyword list holds for the next input call only. With flags 0 an empty Enter is accepted.
  acedInitGet(0, u"Red Green Blue");
  r = acedGetKword(u"\nColour [Red/Green/Blue]: ", kw, 64);
  acutPrintf(u"\ntestapp: keyword %d %s", r, kw);
  ads_real d = 0;
  // p is the base point, so a picked point gives its distance from the first corner.
  r = acedGetDist(p, u"\nDistance: ", &d);
  acutPrintf(u"\ntestapp: distance %d %g", r, d);
  ads_point q;
  r = acedGetPoint(nullptr, u"\nOne more: ", q);
  acutPrintf(u"\ntestapp: beyond %d\n", r);
}

void add_record() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* nod = nullptr;
  if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return;
  auto* rec = new OvTestRecord;
  rec->count = 4242;
  rec->name = u"render settings";
  AcDbObjectId id;
  // From here the database owns the record, which is still open: it must be closed, not deleted.
  nod->setAt(u"OV_TESTAPP", rec, id);
  rec->close();
  nod->close();
  // A 64-bit handle needs at most 16 hex digits and a terminator, 17 characters.
  ACHAR h[20];
  id.handle().getIntoAsciiBuffer(h, 20);
  acutPrintf(u"testapp: record %s\n", h);
}

// Tells when the host begins to quit, before the modules hear of it.
struct QuitListener : AcEditorReactor {
  void quitWillStart() override { acutPrintf(u"testapp: quit will start\n"); }
} g_quitListener;

// One item on the drawing's default right-click menu.
struct TestMenu : AcEdUIContext {
  HMENU menu = nullptr;
  // Builds the menu at the first request and reuses it. The host gets the address of the handle,
  // not the handle itself, so the member must outlive its use.
  void* getMenuContext(const AcRxClass*, const AcDbObjectIdArray&) override {
    if (!menu) {
      menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, 501, u"Test item");
    }
    return &menu;
  }
  void onCommand(Adesk::UInt32 id) override { acutPrintf(u"testapp: menu %d\n", int(id)); }
} g_menu;

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      // The class has to be initialised before the hierarchy is rebuilt, or the runtime tree would
      // lack it.
      OvTestRecord::rxInit();
      acrxBuildClassHierarchy();
      acedRegCmds->addCommand(u"OVTESTAPP", u"OVTEST", u"OVTEST", ACRX_CMD::kMODAL, test_command);
      acedRegCmds->addCommand(u"OVTESTAPP", u"OVADDREC", u"OVADDREC", ACRX_CMD::kMODAL, add_record);
      acedRegisterExtendedTab(u"testapp.arx", u"OptionsDialog");
      acedAddDefaultContextMenu(&g_menu, appId, u"Test app");
      acedEditor->addReactor(&g_quitListener);
      acutPrintf(u"testapp: init\n");
      break;
    case AcRx::kPreQuitMsg: acutPrintf(u"testapp: quitting\n"); break;
    case AcRx::kInitDialogMsg: {
      // The tab page stands for itself: the host keeps the pointer it was given.
      static int page;
      auto* tabs = static_cast<CAdUiTabExtensionManager*>(appId);
      const BOOL added = tabs->AddTab(nullptr, 77, u"Test tab", reinterpret_cast<CAdUiTabChildDialog*>(&page));
      acutPrintf(u"testapp: %s tab %d\n", tabs->GetDialogName(), int(added));
      break;
    }
    case AcRx::kLoadDwgMsg:
      // Done for each drawing, since LISP functions belong to a document. The code 7 is what
      // acedGetFunCode returns when myfn is called.
      acedDefun(u"myfn", 7);
      acutPrintf(u"testapp: load drawing %s current=%d\n", curDoc()->docTitle(),
                 acdbHostApplicationServices()->workingDatabase() == curDoc()->database());
      break;
    case AcRx::kInvkSubrMsg: {
      const int code = acedGetFunCode();
      resbuf* args = acedGetArgs();
      // Only a first argument of type RTSHORT is taken: 5 gives the list 7, 5, "done", while no
      // argument or another type gives 7, -1, "done".
      const int arg = args && args->restype == RTSHORT ? args->resval.rint : -1;
      resbuf* out = acutBuildList(RTSHORT, code, RTSHORT, arg, RTSTR, u"done", 0);
      acedRetList(out);
      acutRelRb(out);
      break;
    }
    case AcRx::kUnloadDwgMsg: acutPrintf(u"testapp: unload drawing\n"); break;
    case AcRx::kUnloadAppMsg:
      // The commands and the listener point into this module, so they are taken out before its
      // code goes.
      acedRegCmds->removeGroup(u"OVTESTAPP");
      acedEditor->removeReactor(&g_quitListener);
      deleteAcRxClass(OvTestRecord::desc());
      acutPrintf(u"testapp: unload\n");
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
