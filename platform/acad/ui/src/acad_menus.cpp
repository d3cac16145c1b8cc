// The host's menus through automation: the menu groups (the host's own "ACAD" and those loaded from
// menu files), their popup menus and toolbars, the menu bar, and the support path of the file
// preferences. Everything lives for the session; references only count.
#include "acad_menus.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// Keeps the host's menu groups, toolbars, menu bar and support path as automation objects. The
// menu groups object starts with the host's own group, built from the menu bar's names, and Load
// adds one more group for each menu file it accepts. Callers walk from groups to popup menus and
// toolbars by index or name, and each object handed out gains a reference. InsertMenuInMenuBar is
// the step that changes the shared menu bar, which ovacad_menu_bar copies out. Objects are held by
// their containers or by function statics, so reference counts never delete them.
template <class I>
struct SessionObject : I {
  // Starts at one for the container or static that holds the object.
  std::atomic<ULONG> refs{1};
  ULONG AddRef() override { return ++refs; }
  // The count stops at one and nothing is deleted, so an extra Release from a caller leaves the
  // object usable.
  ULONG Release() override { return refs > 1 ? --refs : 1; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
};

// The caller owns the string put in out and frees it with SysFreeString.
HRESULT give_text(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The bar is made on first use and stays allocated. MenuGroups copies these names into the ACAD
// group when it is built, so the list must be filled before that.
std::vector<std::u16string>& menu_bar() {
  static auto* bar = new std::vector<std::u16string>{u"File", u"Edit", u"View", u"Insert", u"Format",
                                                     u"Tools", u"Draw", u"Dimension", u"Modify", u"Window",
                                                     u"Help"};
  return *bar;
}

// The item a VT_I4 index or a VT_BSTR name picks out of a list of objects with names.
template <class T>
T* pick(std::vector<std::unique_ptr<T>>& items, const VARIANT& index) {
  // The index counts from zero: with two items, 0 and 1 pick one, while 2 and -1 give null. The
  // sign is tested before the cast to size_t, which would turn -1 into a huge number.
  if (index.vt == VT_I4) return index.lVal >= 0 && size_t(index.lVal) < items.size() ? items[index.lVal].get() : nullptr;
  // Names compare without regard to case, and the first match wins where two items share a name.
  if (index.vt == VT_BSTR && index.bstrVal)
    for (auto& item : items)
      if (u16icmp(item->name.c_str(), index.bstrVal) == 0) return item.get();
  return nullptr;
}

// Clears out before looking at the item, so a failed lookup leaves the caller a null pointer
// together with E_INVALIDARG.
template <class I, class T>
HRESULT hand_out(T* item, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!item) return E_INVALIDARG;
  // This reference belongs to the caller, who gives it back with Release.
  item->AddRef();
  *out = item;
  return S_OK;
}

struct Toolbar : SessionObject<IAcadToolbar> {
  std::u16string name;
  // Toolbars start hidden; a menu file sets only their names.
  VARIANT_BOOL visible = VARIANT_FALSE;
  HRESULT get_Name(BSTR* out) override { return give_text(name, out); }
  HRESULT get_Visible(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = visible;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL v) override {
    // Any nonzero value is stored as VARIANT_TRUE, so a caller that puts 1 reads back -1.
    visible = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

struct Toolbars : SessionObject<IAcadToolbars> {
  std::vector<std::unique_ptr<Toolbar>> items;
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(items.size());
    return S_OK;
  }
  HRESULT Item(VARIANT index, IAcadToolbar** out) override { return hand_out(pick(items, index), out); }
};

struct PopupMenu : SessionObject<IAcadPopupMenu> {
  std::u16string name;
  HRESULT get_Name(BSTR* out) override { return give_text(name, out); }
};

struct PopupMenus : SessionObject<IAcadPopupMenus> {
  std::vector<std::unique_ptr<PopupMenu>> items;
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(items.size());
    return S_OK;
  }
  HRESULT Item(VARIANT index, IAcadPopupMenu** out) override { return hand_out(pick(items, index), out); }
  // Puts one of this group's own popup menus into the shared bar. A menu of another group is
  // refused, because the name is looked up in items alone.
  HRESULT InsertMenuInMenuBar(BSTR menuName, VARIANT index) override {
    if (!menuName || index.vt != VT_I4 || index.lVal < 0) return E_INVALIDARG;
    VARIANT byName;
    // The variant only borrows the caller's string for the lookup, so it must not be cleared here.
    byName.vt = VT_BSTR;
    byName.bstrVal = menuName;
    PopupMenu* menu = pick(items, byName);
    if (!menu) return E_INVALIDARG;
    auto& bar = menu_bar();
    // Taking the name out first makes a second insert a move instead of a duplicate. It uses the
    // stored spelling, so a request for "extra" still finds "Extra" in the bar.
    bar.erase(std::remove(bar.begin(), bar.end(), menu->name), bar.end());
    // The position counts in the bar after the removal and is capped at its end: with 11 entries
    // left, index 99 inserts at 11, as the last one.
    bar.insert(bar.begin() + std::min<size_t>(size_t(index.lVal), bar.size()), menu->name);
    return S_OK;
  }
};

struct MenuGroup : SessionObject<IAcadMenuGroup> {
  std::u16string name;
  // Held by value, which works because Release does not delete; the pointers handed out point into
  // this group.
  PopupMenus menus;
  Toolbars toolbars;
  HRESULT get_Name(BSTR* out) override { return give_text(name, out); }
  HRESULT get_Menus(IAcadPopupMenus** out) override { return hand_out<IAcadPopupMenus>(&menus, out); }
  HRESULT get_Toolbars(IAcadToolbars** out) override { return hand_out<IAcadToolbars>(&toolbars, out); }
};

// The names of a menu file's elements of one kind, in the order they come.
std::vector<std::u16string> names_of(const std::string& text, const char* element) {
  std::vector<std::u16string> names;
  // The name must be the element's first attribute and stand in double quotes. An element without
  // one, such as a bare <MenuGroup>, yields nothing, while name="" yields an empty string.
  const std::regex re(std::string("<") + element + "\\s+name\\s*=\\s*\"([^\"<>]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    names.push_back(utf8_to_utf16((*it)[1].str()));
  return names;
}

struct MenuGroups : SessionObject<IAcadMenuGroups> {
  // Owning pointers keep each group at a fixed address when the vector grows, so group pointers
  // that callers hold survive a later Load.
  std::vector<std::unique_ptr<MenuGroup>> items;
  MenuGroups() {
    auto acad = std::make_unique<MenuGroup>();
    acad->name = u"ACAD";
    for (const std::u16string& m : menu_bar()) {
      acad->menus.items.push_back(std::make_unique<PopupMenu>());
      acad->menus.items.back()->name = m;
    }
    items.push_back(std::move(acad));
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(items.size());
    return S_OK;
  }
  HRESULT Item(VARIANT index, IAcadMenuGroup** out) override { return hand_out(pick(items, index), out); }
  // Reads the whole file and makes every check before it touches items, so a refused file leaves
  // the list of groups as it was.
  HRESULT Load(BSTR file, VARIANT baseMenu, IAcadMenuGroup** out) override {
    if (out) *out = nullptr;
    if (!file || (baseMenu.vt == VT_BOOL && baseMenu.lVal)) return E_INVALIDARG;
    std::ifstream in(ovw_host_path(file), std::ios::binary);
    if (!in) return E_FAIL;
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const std::vector<std::u16string> group = names_of(text, "MenuGroup");
    // A file must name exactly one group, and that name must not be empty.
    if (group.size() != 1 || group[0].empty()) return E_FAIL;
    VARIANT byName;
    byName.vt = VT_BSTR;
    // The lookup only reads the characters up to the terminator, so a plain string can stand in
    // for an allocated BSTR.
    byName.bstrVal = const_cast<BSTR>(group[0].c_str());
    // Group names are unique without regard to case; loading the same file twice fails the second
    // time.
    if (pick(items, byName)) return E_FAIL;
    auto g = std::make_unique<MenuGroup>();
    g->name = group[0];
    for (const std::u16string& m : names_of(text, "PopupMenu")) {
      g->menus.items.push_back(std::make_unique<PopupMenu>());
      g->menus.items.back()->name = m;
    }
    for (const std::u16string& t : names_of(text, "Toolbar")) {
      g->toolbars.items.push_back(std::make_unique<Toolbar>());
      g->toolbars.items.back()->name = t;
    }
    items.push_back(std::move(g));
    // A caller may pass a null out: the group is still added and the result is S_OK.
    return out ? hand_out<IAcadMenuGroup>(items.back().get(), out) : S_OK;
  }
};

struct Files : SessionObject<IAcadPreferencesFiles> {
  std::u16string supportPath;
  HRESULT get_SupportPath(BSTR* out) override { return give_text(supportPath, out); }
  HRESULT put_SupportPath(BSTR path) override {
    // A null path clears the setting.
    supportPath = path ? path : u"";
    return S_OK;
  }
};

}  // namespace

// Made on the first call and the same object afterwards. The pointer comes back without an added
// reference.
IAcadMenuGroups* ovacad_menu_groups_object() {
  static MenuGroups* groups = new MenuGroups;
  return groups;
}

IAcadPreferencesFiles* ovacad_preferences_files_object() {
  static Files* files = new Files;
  return files;
}

// Returns a copy, so later inserts do not show in a list already taken.
std::vector<std::u16string> ovacad_menu_bar() { return menu_bar(); }
