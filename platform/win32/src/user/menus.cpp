// Menus: menu objects in the handle table, items by command or position, menu bars of windows,
// menus from resource modules, and pop-up menus answered by the scriptable user.
#include "user_internal.h"
#include "win32/menu_defaults.h"

#include "win32/errors.h"
#include "win32/menu_bitmaps.h"
#include "win32/resources.h"
#include "win32/text.h"
#include "win32/user_script.h"

#include <algorithm>
#include <map>
#include <mutex>

using namespace ovw;
using namespace ovw::user;

namespace {

// Keeps menus as handle-table objects holding ordered entries, and serves the Win32 menu calls on
// them. An entry that is a popup holds the handle of another menu, so menus form trees that
// lookup, destruction and picking walk recursively. Calls that change or read entries by id or
// position mostly go through locate under the window-manager lock, which is taken again in nested
// calls and so must be re-entrant. Showing a menu draws nothing here: the owner window gets the
// menu messages, a scripted pick is matched against the tree, and the chosen id is posted as
// WM_COMMAND or returned.
struct MenuObj;
struct MenuEntry {
  std::u16string text;
  // Stays 0 for a popup entry, which is identified by its submenu handle instead.
  UINT_PTR id = 0;
  UINT flags = 0;  // MF_* state and type bits, without MF_POPUP
  // Non-null makes the entry a popup; code here tests this field, since MF_POPUP is not kept in
  // the flags.
  HMENU sub = nullptr;
  HBITMAP unchecked = nullptr;  // shown in place of the check mark (not owned)
  HBITMAP checked = nullptr;
};

struct MenuObj : Object {
  MenuObj() : Object(ObjKind::Menu) {}
  // The index in this vector is the item's position, so inserting or erasing shifts the positions
  // after it.
  std::vector<MenuEntry> items;
  bool popup = false;
  HWND window = nullptr;
};

// The shared pointer keeps the object alive for its holder even if the handle is removed
// meanwhile, which destroy_menu relies on.
std::shared_ptr<MenuObj> menu_of(HMENU m) { return handle_get<MenuObj>(m, ObjKind::Menu); }

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY;

// Finds an item by position, or by command id searching submenus too. Under the window-manager lock.
MenuEntry* locate(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr, int* pos = nullptr) {
  // The returned entry points into the menu's vector, so it holds only while the lock is held and
  // no items are added or removed. The owner and position outputs name the menu that directly
  // contains the item, which may be a nested submenu.
  auto m = menu_of(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (pos) *pos = int(item);
    return &m->items[item];
  }
  // Depth first: a popup's whole subtree is searched before the items after it, so with duplicate
  // ids the first in that order wins. Popups and separators are passed over as matches, so an id
  // of 0 does not hit them.
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuEntry& e = m->items[i];
    if (!e.sub && !(e.flags & MF_SEPARATOR) && e.id == item) {
      if (owner) *owner = menu;
      if (pos) *pos = int(i);
      return &e;
    }
    if (e.sub)
      if (MenuEntry* r = locate(e.sub, item, flags, owner, pos)) return r;
  }
  // A popup can be named by its submenu handle used as the command id.
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub && reinterpret_cast<UINT_PTR>(m->items[i].sub) == item) {
      if (owner) *owner = menu;
      if (pos) *pos = int(i);
      return &m->items[i];
    }
  return nullptr;
}

MenuEntry make_entry(UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuEntry e;
  // Only state and type bits are stored. Lookup bits such as MF_BYPOSITION are dropped, and
  // MF_POPUP is put back by GetMenuState.
  e.flags = flags & (kStateBits | kTypeBits);
  if (flags & MF_POPUP) e.sub = reinterpret_cast<HMENU>(id);
  else e.id = id;
  // For separators, bitmaps and owner-drawn items the last argument need not be a string: it can
  // carry a bitmap handle or an application value, so reading it as text would be wrong.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) e.text = text;
  if ((flags & MF_OWNERDRAW) && text) e.id = flags & MF_POPUP ? 0 : id;
  return e;
}

bool destroy_menu(HMENU menu) {
  auto m = menu_of(menu);
  if (!m) return false;
  std::vector<HMENU> subs;
  for (auto& e : m->items)
    if (e.sub) subs.push_back(e.sub);
  // The handle goes before the submenus are visited, so a menu reached a second time is no longer
  // found and the recursion stops there.
  handle_remove(reinterpret_cast<uintptr_t>(menu));
  for (HMENU s : subs) destroy_menu(s);
  return true;
}

HMENU new_menu(bool popup) {
  auto m = std::make_shared<MenuObj>();
  m->popup = popup;
  return handle_of<HMENU>(handle_insert(m));
}

HMENU build_menu(const std::vector<res::MenuItem>& items, bool popup) {
  HMENU m = new_menu(popup);
  for (auto& it : items) {
    if (!it.items.empty() || (it.flags & MF_POPUP)) {
      // The submenu must exist before it is appended, because InsertMenuW rejects a popup whose
      // handle is not a menu. An entry flagged MF_POPUP with no children still gets an empty
      // submenu.
      HMENU sub = build_menu(it.items, true);
      AppendMenuW(m, (it.flags & ~UINT(MF_POPUP)) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), it.text.c_str());
    } else {
      AppendMenuW(m, it.flags, it.id, it.text.c_str());
    }
  }
  return m;
}

// The scriptable user's pick for a pop-up menu: an enabled command item, found by id or text.
UINT_PTR resolve_pick(HMENU menu, const MenuPick& pick) {
  // Returns 0 when nothing matches, so an item whose id is 0 cannot be told from no pick.
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m) return 0;
  for (auto& e : m->items) {
    if (e.sub) {
      if (UINT_PTR r = resolve_pick(e.sub, pick)) return r;
      continue;
    }
    if (e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
    // Text is compared without regard to case but otherwise as stored; nothing is stripped here,
    // so the ampersand in "&Close" counts.
    bool match = pick.byText ? lstrcmpiW(e.text.c_str(), pick.text.c_str()) == 0 : e.id == pick.id;
    if (match) return e.id;
  }
  return 0;
}

}  // namespace

namespace ovw::user {

bool menu_bar_pick(HWND window, UINT_PTR id) {
  HMENU bar = GetMenu(window);
  if (!bar) return false;
  // The pop-ups a person opens on the way to the item, from the bar down.
  std::vector<std::pair<HMENU, int>> path;
  {
    // The lock is held only while the path is worked out. It must be released before the messages
    // below, since the window's handlers may run for long or change the menus.
    WmGuard g(wm_lock());
    HMENU holder = nullptr;
    if (!locate(bar, UINT(id), MF_BYCOMMAND, &holder)) return false;
    // Climbs from the menu holding the item up to the bar, looking up each popup by its handle.
    // For bar > File > Recent > item it finds Recent first, then File; inserting at the front
    // leaves File, Recent, the order of opening. An item directly on the bar gives an empty path.
    for (HMENU inner = holder; inner != bar;) {
      HMENU outer = nullptr;
      int pos = -1;
      MenuEntry* popup = locate(bar, UINT(reinterpret_cast<UINT_PTR>(inner)), MF_BYCOMMAND, &outer, &pos);
      if (!popup) break;
      if (popup->flags & (MF_GRAYED | MF_DISABLED)) return false;  // a menu nobody can open
      path.insert(path.begin(), {inner, pos});
      inner = outer;
    }
  }
  SendMessageW(window, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  for (auto& [sub, pos] : path) SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(pos, FALSE));
  MenuPick pick;
  pick.id = id;
  // Resolved after the init messages, so items the window has just enabled or greyed count in
  // their new state.
  const UINT_PTR chosen = resolve_pick(bar, pick);
  SendMessageW(window, WM_EXITMENULOOP, FALSE, 0);
  if (!chosen) return false;
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return true;
}

void menu_attach(HMENU menu, HWND hwnd) {
  WmGuard g(wm_lock());
  if (auto m = menu_of(menu)) m->window = hwnd;
}
}  // namespace ovw::user

HMENU CreateMenu() { return new_menu(false); }
HMENU CreatePopupMenu() { return new_menu(true); }

BOOL DestroyMenu(HMENU menu) {
  WmGuard g(wm_lock());
  if (!destroy_menu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return menu_of(menu) ? TRUE : FALSE; }

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if ((flags & MF_POPUP) && !menu_of(reinterpret_cast<HMENU>(idNewItem))) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuEntry e = make_entry(flags, idNewItem, newItem);
  // A position of -1 appends to this menu whichever lookup mode is set; AppendMenuW relies on it.
  if (position == UINT(-1)) {
    m->items.push_back(e);
    return TRUE;
  }
  HMENU owner = menu;
  int pos = 0;
  if (flags & MF_BYPOSITION) {
    // A position past the end is clamped: 10 in a menu of 3 items becomes 3, which appends.
    pos = int(std::min<size_t>(position, m->items.size()));
  } else if (!locate(menu, position, MF_BYCOMMAND, &owner, &pos)) {
    // The platform appends when the command is not found.
    m->items.push_back(e);
    return TRUE;
  }
  // A command id may be found in a submenu; the new item then goes in front of it there, not in
  // the menu passed in.
  auto om = menu_of(owner);
  om->items.insert(om->items.begin() + pos, e);
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  return InsertMenuW(menu, UINT(-1), flags | MF_BYPOSITION, idNewItem, newItem);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  WmGuard g(wm_lock());
  MenuEntry* e = locate(menu, position, flags);
  if (!e) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // The whole entry is replaced, including its state bits and check bitmaps. The old submenu
  // handle is saved first, and passing the same submenu again keeps it alive.
  HMENU oldSub = e->sub;
  *e = make_entry(flags, idNewItem, newItem);
  // A popup replaced by something else takes its old submenu with it.
  if (oldSub && oldSub != e->sub) destroy_menu(oldSub);
  return TRUE;
}

static BOOL remove_item(HMENU menu, UINT position, UINT flags, bool destroySub) {
  WmGuard g(wm_lock());
  HMENU owner = nullptr;
  int pos = 0;
  if (!locate(menu, position, flags, &owner, &pos)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  auto m = menu_of(owner);
  // Read before the erase, which removes the entry. DeleteMenu destroys this submenu, while
  // RemoveMenu leaves it alive for the caller to reuse or destroy.
  HMENU sub = m->items[size_t(pos)].sub;
  m->items.erase(m->items.begin() + pos);
  if (sub && destroySub) destroy_menu(sub);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, false); }

HMENU GetMenu(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  {
    // This scope ends before the resizing and messages below, so the window procedure is not
    // called with the lock held by this function. A null menu takes the bar away.
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w || (w->style & WS_CHILD)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (menu && !menu_of(menu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    w->menu = menu;  // the old menu stays the caller's to destroy
  }
  if (menu) menu_attach(menu, hwnd);
  // The menu bar takes its height from the client area.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Must follow the frame change above, so that WM_SIZE carries the client size with the new bar
  // counted in.
  RECT r;
  GetClientRect(hwnd, &r);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  surface_update(hwnd);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return GetMenu(hwnd) ? TRUE : FALSE; }

HMENU GetSubMenu(HMENU menu, int position) {
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  return m->items[size_t(position)].sub;
}

int GetMenuItemCount(HMENU menu) {
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return int(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const MenuEntry& e = m->items[size_t(position)];
  // A popup has no command id and answers -1, the same as a bad position.
  if (e.sub) return UINT(-1);
  return UINT(e.id);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buf, int maxCount, UINT flags) {
  WmGuard g(wm_lock());
  MenuEntry* e = locate(menu, item, flags);
  if (!e) return 0;
  // Without a buffer the full length is returned, not counting the terminator. With one, the text
  // is cut to fit: "Open" with maxCount 3 gives "Op" and returns 2.
  if (!buf || maxCount <= 0) return int(e->text.size());
  lstrcpynW(buf, e->text.c_str(), maxCount);
  return lstrlenW(buf);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  WmGuard g(wm_lock());
  MenuEntry* e = locate(menu, item, flags);
  if (!e) return UINT(-1);
  UINT s = e->flags;
  if (e->sub) {
    auto sm = menu_of(e->sub);
    // A popup reports its item count in the bits above the low byte, so higher flags such as
    // MF_DEFAULT are masked off. A greyed popup with 3 items gives 0x300 | 0x1 | 0x10 = 0x311.
    s = (UINT(sm ? sm->items.size() : 0) << 8) | (s & 0xFF) | MF_POPUP;
  }
  return s;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  WmGuard g(wm_lock());
  // The one argument carries both the lookup mode and the new state. MF_UNCHECKED is 0, so leaving
  // out MF_CHECKED clears the mark.
  MenuEntry* e = locate(menu, item, check);
  if (!e) return DWORD(-1);
  DWORD old = e->flags & MF_CHECKED;
  if (check & MF_CHECKED) e->flags |= MF_CHECKED;
  else e->flags &= ~UINT(MF_CHECKED);
  return old;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m) return FALSE;
  MenuEntry* target = nullptr;
  // The target is settled before any mark is cleared, so a failed lookup leaves the old default in
  // place. An item of -1 skips the lookup and just clears the default. Unlike locate, the search
  // by id stays in this menu and does not enter submenus.
  if (item != UINT(-1)) {
    if (byPosition) {
      if (item >= m->items.size()) return FALSE;
      target = &m->items[item];
    } else {
      for (MenuEntry& e : m->items)
        if (!e.sub && !(e.flags & MF_SEPARATOR) && e.id == item) target = &e;
      if (!target) return FALSE;
    }
  }
  // One default item a menu: the others lose the mark.
  for (MenuEntry& e : m->items) e.flags &= ~UINT(MF_DEFAULT);
  if (target) target->flags |= MF_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  WmGuard g(wm_lock());
  auto m = menu_of(menu);
  if (!m) return UINT(-1);
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_DEFAULT) return byPosition ? UINT(i) : UINT(m->items[i].id);
  return UINT(-1);
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  WmGuard g(wm_lock());
  MenuEntry* e = locate(menu, position, flags);
  if (!e) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  e->unchecked = unchecked;
  e->checked = checked;
  return TRUE;
}

bool ovw::menu_item_bitmaps(HMENU menu, UINT position, UINT flags, HBITMAP* unchecked, HBITMAP* checked) {
  WmGuard g(wm_lock());
  const MenuEntry* e = locate(menu, position, flags);
  if (!e) return false;
  if (unchecked) *unchecked = e->unchecked;
  if (checked) *checked = e->checked;
  return true;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  WmGuard g(wm_lock());
  MenuEntry* e = locate(menu, item, enable);
  if (!e) return -1;
  BOOL old = BOOL(e->flags & (MF_GRAYED | MF_DISABLED));
  // MF_ENABLED is 0, so both bits are cleared first and then set from the argument. Enabling a
  // greyed item returns the old MF_GRAYED, 1; a missing item returns -1.
  e->flags = (e->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  WmGuard g(wm_lock());
  bool found = false;
  // Both ends are included, and ids with no item are skipped. With first 10, last 12 and check 11,
  // item 11 gets the mark and 10 and 12 lose it.
  for (UINT i = first; i <= last; ++i) {
    MenuEntry* e = locate(menu, i, flags);
    if (!e) continue;
    found = true;
    if (i == check) e->flags |= MF_CHECKED;
    else e->flags &= ~UINT(MF_CHECKED);
    if (i == last) break;
  }
  return found ? TRUE : FALSE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd) || revert) return nullptr;
  // One system menu a window: Restore, Move, Size, Minimize, Maximize, Close.
  static std::mutex mu;
  static std::map<HWND, HMENU>* menus = new std::map<HWND, HMENU>;
  // Held while the menu is built, and AppendMenuW takes the window-manager lock inside it, so the
  // order is this mutex first.
  std::lock_guard<std::mutex> g(mu);
  HMENU& m = (*menus)[hwnd];
  // Covers both a window seen for the first time, whose map slot starts null, and a cached menu
  // that has since been destroyed; either way a new one is built.
  if (!IsMenu(m)) {
    m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, SC_RESTORE, u"&Restore");
    AppendMenuW(m, MF_STRING, SC_MOVE, u"&Move");
    AppendMenuW(m, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(m, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(m, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, SC_CLOSE, u"&Close");
  }
  return m;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  const res::Module* mod = res::module_resources(instance);
  // Menus are found by integer id only, which is carried in the pointer value itself; a string
  // name fails as not found.
  if (!mod || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  UINT id = UINT(reinterpret_cast<uintptr_t>(name));
  for (auto& m : mod->menus)
    if (m.id == id) return build_menu(m.items, false);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

namespace {
std::mutex g_popupLock;
std::vector<PopupMenuShown> g_popups;
void record_popup(const PopupMenuShown& shown) {
  std::lock_guard<std::mutex> hold(g_popupLock);
  g_popups.push_back(shown);
}
}  // namespace

namespace ovw {
std::vector<PopupMenuShown> popup_menus_shown() {
  // Returns a copy, so the caller can read the list while further pop-ups are recorded.
  std::lock_guard<std::mutex> hold(g_popupLock);
  return g_popups;
}
void popup_menus_shown_clear() {
  std::lock_guard<std::mutex> hold(g_popupLock);
  g_popups.clear();
}
}  // namespace ovw

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Recorded before the owner hears of it and before any pick, so dismissed menus are listed too.
  record_popup(PopupMenuShown{menu, POINT{x, y}, flags, owner});
  if (!(flags & TPM_NONOTIFY)) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  // The scriptable user picks an item; without a pick the menu is dismissed, as by Escape.
  UINT_PTR chosen = 0;
  MenuPick pick;
  // Taken after WM_INITMENUPOPUP, so the owner can still add, enable or grey items before the pick
  // is matched.
  if (script_take_menu_pick(pick) && !pick.cancel) chosen = resolve_pick(menu, pick);
  if (!(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  // With TPM_RETURNCMD the id is the result and no WM_COMMAND is posted; 0 means nothing was
  // chosen. Otherwise the command is posted rather than sent, so it is queued after the menu loop
  // has ended.
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (!chosen) return FALSE;
  PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
