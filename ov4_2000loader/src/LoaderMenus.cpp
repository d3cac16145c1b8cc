// The product's menu group and toolbar bitmaps, installed through the host's automation at the
// first drawing of a session (and by the menu command at any time).
#include "Ov42000Loader.h"

#include "acedservices.h"
#include "aced.h"
#include "dbmain.h"

#include <acadi.h>
#include <nkt/file_collection.h>
#include <nkt/file_utils.h>
#include <rxmfcapi.h>

#include <win32/text.h>

namespace {

void Print(const std::u16string& text) { acutPrintf(u"%s", text.c_str()); }

// Releases an automation object when it goes.
template <class I>
struct Ref {
  // Holds one reference that the destructor gives back, so a raw pointer stored here must come
  // with a reference of its own.
  I* p = nullptr;
  Ref() = default;
  // A copy would release the same reference twice.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p) p->Release();
  }
  // For out-parameters. It does not release what p already holds, so use it only on an empty Ref.
  I** operator&() { return &p; }
  // There is no null check here; test the Ref first.
  I* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Owns one automation string, either copied from a text or received through &s from a getter.
struct Bstr {
  BSTR s = nullptr;
  Bstr() = default;
  explicit Bstr(const std::u16string& text) : s(SysAllocString(text.c_str())) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  // SysFreeString accepts null, so a getter that failed needs no special case.
  ~Bstr() { SysFreeString(s); }
  std::u16string text() const { return s ? std::u16string(s) : std::u16string(); }
};

// A VT_I4 variant owns nothing, so the result can be passed by value and never cleared.
VARIANT Index(LONG i) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = i;
  return v;
}

const WCHAR* ReleaseText() { return acdbHostReleaseText(acdbHostApplicationServices()); }

// The host's application object with a reference of its own, or null.
IAcadApplication* Application() {
  CWinApp* app = acedGetAcadWinApp();
  // TRUE asks for an added reference, which the Release below gives back; the returned object
  // holds the one from QueryInterface.
  IDispatch* dispatch = app ? app->GetIDispatch(TRUE) : nullptr;
  if (!dispatch) return nullptr;
  // Stays null when the host does not know the interface, and that is what the caller gets.
  IAcadApplication* acad = nullptr;
  dispatch->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&acad));
  dispatch->Release();
  return acad;
}

// The first group named "ORVISTA" without regard to case; null when there is none.
IAcadMenuGroup* FindOrvistaGroup(IAcadMenuGroups* groups) {
  LONG count = 0;
  if (FAILED(groups->get_Count(&count))) return nullptr;
  for (LONG i = 0; i < count; ++i) {
    IAcadMenuGroup* group = nullptr;
    if (FAILED(groups->Item(Index(i), &group)) || !group) continue;
    Bstr name;
    // The match is returned with its reference, which the caller must release; groups that do not
    // match are released on the spot.
    if (SUCCEEDED(group->get_Name(&name.s)) && u16icmp(name.text().c_str(), u"ORVISTA") == 0) return group;
    group->Release();
  }
  return nullptr;
}

bool Contains(const std::u16string& text, const WCHAR* part) { return text.find(part) != std::u16string::npos; }

}  // namespace

// Finds the ORVISTA group or loads it from the common application data, then puts its menus in the
// menu bar. Toolbars are shown only when this call loaded the group, so ones the user has hidden
// stay hidden.
void InstallMenus() {
  const WCHAR* release = ReleaseText();
  const double version = ReleaseValue(release);
  // Done before the menu file is loaded, so the button pictures are in the support folder when the
  // toolbars appear.
  InstallToolbarBitmaps();
  // Names the folder of the older menu files: a release text starting with 16.1 gives R16.1.
  const std::u16string releaseFolder = u"R" + FirstChars(release, 4);

  Ref<IAcadApplication> app;
  app.p = Application();
  if (!app) return;
  Ref<IAcadMenuGroups> groups;
  if (FAILED(app->get_MenuGroups(&groups)) || !groups) return;
  bool loaded = false;
  {
    Ref<IAcadMenuGroup> present;
    present.p = FindOrvistaGroup(groups.p);
    if (!present) {
      WCHAR common[MAX_PATH] = {};
      SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common);
      const std::u16string support = std::u16string(common) + u"\\Orvista\\support\\";
      // Release 16.1 itself still takes ov4.mnu from its release folder; 16.2 or 18.0 takes the
      // one orvista.cui.
      const std::u16string file = version > 16.1 ? support + u"orvista.cui" : support + releaseFolder + u"\\ov4.mnu";
      VARIANT base;
      VariantInit(&base);
      base.vt = VT_BOOL;
      // False loads the file as a partial menu beside the host's base menu instead of replacing
      // it. The Boolean shares its storage with lVal, and false is 0 in both.
      base.lVal = VARIANT_FALSE;
      Bstr path(file);
      Ref<IAcadMenuGroup> group;
      if (groups->Load(path.s, base, &group) != S_OK) return;
      loaded = true;
    }
  }
  Ref<IAcadMenuGroup> group;
  // Looked up again by name, so both ways, already present or just loaded, go on with the same
  // kind of reference.
  group.p = FindOrvistaGroup(groups.p);
  if (!group) return;
  Ref<IAcadPopupMenus> menus;
  if (SUCCEEDED(group->get_Menus(&menus)) && menus) {
    LONG count = 0;
    menus->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      Ref<IAcadPopupMenu> menu;
      if (FAILED(menus->Item(Index(i), &menu)) || !menu) continue;
      Bstr name;
      if (FAILED(menu->get_Name(&name.s))) continue;
      menus->InsertMenuInMenuBar(name.s, Index(99));  // errors are passed over
    }
  }
  // The menus above are inserted on every call, the toolbars below only after a fresh load.
  if (!loaded) return;
  Ref<IAcadToolbars> toolbars;
  if (SUCCEEDED(group->get_Toolbars(&toolbars)) && toolbars) {
    LONG count = 0;
    toolbars->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      Ref<IAcadToolbar> toolbar;
      if (SUCCEEDED(toolbars->Item(Index(i), &toolbar)) && toolbar) toolbar->put_Visible(VARIANT_TRUE);
    }
  }
}

void InstallToolbarBitmaps() {
  const bool oldVersion = ReleaseValue(ReleaseText()) < 16;
  Ref<IAcadApplication> app;
  app.p = Application();
  // Print returns nothing, so this prints the message and leaves in one statement.
  if (!app) return Print(u"\nMenu could not find app\n");
  Ref<IAcadPreferences> preferences;
  if (FAILED(app->get_Preferences(&preferences)) || !preferences) return Print(u"Menu could not find preferences\n");
  Ref<IAcadPreferencesFiles> files;
  if (FAILED(preferences->get_Files(&files)) || !files) return Print(u"Menu could not find files\n");
  Bstr supportPath;
  if (FAILED(files->get_SupportPath(&supportPath.s))) return Print(u"Menu could not find support path\n");

  std::u16string root;
  if (!ReadRoot(root)) Print(u"\nMenu could not find root\n");
  const std::u16string source = root.empty() ? std::u16string() : root + u"\\support";
  const std::u16string paths = supportPath.text();
  // The support path is a list parted by semicolons and the pictures go into its first folder.
  // Without a semicolon find gives npos and the whole text is taken.
  const std::u16string target = paths.substr(0, paths.find(u';'));
  if (target.empty() || !NKTDirectoryExists(target.c_str())) return;

  CNKTFileCollection bitmaps(source.c_str(), u"ov4*.bmp", FALSE, FALSE);
  bitmaps.ResetIterator();
  CNKTString path;
  while (bitmaps.GetNext(path)) {
    const std::u16string full = path.Wide();
    const std::u16string name = full.substr(full.find_last_of(u'\\') + 1);
    // Keeps one of the two picture sets. On release 18 oldVersion is false, so ov4_render16.bmp is
    // copied and ov4_render.bmp is skipped; below release 16 it is the other way round.
    if (oldVersion == Contains(name, u"16")) continue;
    std::u16string lower = name;
    // Lowers A to Z only, which is enough for the search for "splash".
    for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
    if (Contains(lower, u"splash")) continue;
    NKTCopyFileIfNewer(full.c_str(), (target + u"\\" + name).c_str());  // failures are passed over
  }
}

// The host is ready for menus once its host application services give a layout manager: the
// drawing editor is then up.
void InstallMenusAtDrawingLoad() {
  // Called for every drawing, so the flag keeps it to one installation per session; once the
  // product is loaded nothing is installed from here.
  if (g_bUILoaded || g_bMenusInstalled) return;
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  // The flag is still 0 here, so the next drawing tries again.
  if (!services || !services->layoutManager()) return;
  InstallMenus();
  g_bMenusInstalled = 1;
}

// Goes past the checks of InstallMenusAtDrawingLoad, so the user can repeat the installation
// whenever wanted.
void InstallMenusCommand() { InstallMenus(); }
