// The drawing windows' right-click menus: the default and object menus the modules register, put
// together for the drawing's pickfirst set when the user right-clicks in its view, shown through
// the window layer's pop-up menus (which the scriptable user answers) and the chosen item handed
// to the module whose menu holds it.
#include "ed_internal.h"

#include <win32/user.h>

#include <algorithm>

using namespace ovacad;

namespace {

struct MenuRegistration {
  AcEdUIContext* context = nullptr;
  AcRxClass* cls = nullptr;  // null: a default menu
  const void* appId = nullptr;
  std::u16string appName;
};

std::vector<MenuRegistration>& registrations() {
  static auto* r = new std::vector<MenuRegistration>;  // modules may remove theirs while the host exits
  return *r;
}

HMENU g_lastShown = nullptr;

auto find_registration(const AcEdUIContext* context, const AcRxClass* cls) {
  auto& r = registrations();
  return std::find_if(r.begin(), r.end(), [&](const MenuRegistration& m) { return m.context == context && m.cls == cls; });
}

bool still_registered(const AcEdUIContext* context) {
  const auto& r = registrations();
  return std::any_of(r.begin(), r.end(), [&](const MenuRegistration& m) { return m.context == context; });
}

// The items of a module's menu, submenus with them (to a sane depth), copied to the end of the
// shown menu with their ids, texts and states.
void copy_items(HMENU from, HMENU to, int depth) {
  const int n = GetMenuItemCount(from);
  for (int i = 0; i < n; ++i) {
    const UINT state = GetMenuState(from, UINT(i), MF_BYPOSITION);
    if (state == UINT(-1)) continue;
    if (state & MF_SEPARATOR) {
      AppendMenuW(to, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    WCHAR text[512] = {};
    GetMenuStringW(from, UINT(i), text, 512, MF_BYPOSITION);
    const UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (HMENU sub = GetSubMenu(from, i)) {
      if (depth >= 8) continue;
      HMENU copy = CreatePopupMenu();
      copy_items(sub, copy, depth + 1);
      AppendMenuW(to, MF_POPUP | keep, reinterpret_cast<UINT_PTR>(copy), text);
      continue;
    }
    AppendMenuW(to, MF_STRING | keep, GetMenuItemID(from, i), text);
  }
}

DocState* doc_of_view(HWND view) {
  for (auto& d : editor().docs)
    if (d->doc && d->doc->window() == view) return d.get();
  return nullptr;
}

}  // namespace

bool acedAddDefaultContextMenu(AcEdUIContext* pContext, const void* appId, const ACHAR* appName) {
  if (!pContext || find_registration(pContext, nullptr) != registrations().end()) return false;
  registrations().push_back(MenuRegistration{pContext, nullptr, appId, appName ? appName : u""});
  return true;
}

bool acedRemoveDefaultContextMenu(AcEdUIContext* pContext) {
  auto it = find_registration(pContext, nullptr);
  if (!pContext || it == registrations().end()) return false;
  registrations().erase(it);
  return true;
}

bool acedAddObjectContextMenu(AcRxClass* pClass, AcEdUIContext* pContext, const void* appId) {
  if (!pClass || !pContext || find_registration(pContext, pClass) != registrations().end()) return false;
  registrations().push_back(MenuRegistration{pContext, pClass, appId, u""});
  return true;
}

bool acedRemoveObjectContextMenu(AcRxClass* pClass, AcEdUIContext* pContext) {
  auto it = find_registration(pContext, pClass);
  if (!pClass || !pContext || it == registrations().end()) return false;
  registrations().erase(it);
  return true;
}

HMENU ovacad_last_context_menu() { return g_lastShown; }

namespace ovacad {

void forget_context_menus(const void* module) {
  std::erase_if(registrations(), [&](const MenuRegistration& r) { return r.appId == module; });
}

void show_drawing_context_menu(HWND view, POINT screen) {
  DocState* d = doc_of_view(view);
  if (!d) return;
  AcDbObjectIdArray ids;
  std::vector<AcDbObject*> objects;
  for (Stub* s : d->pickfirst)
    if (live_in(s, d)) {
      ids.push_back(AcDbObjectId(s));
      objects.push_back(s->obj);
    }
  // The menus that fit the selection, as registered now (a module may register or remove menus
  // while it is asked for its own).
  std::vector<MenuRegistration> offered;
  for (const MenuRegistration& r : registrations()) {
    const bool fits = ids.empty() ? !r.cls
                                  : r.cls && std::all_of(objects.begin(), objects.end(),
                                                         [&](const AcDbObject* o) { return o->isKindOf(r.cls); });
    if (fits) offered.push_back(r);
  }
  if (g_lastShown) DestroyMenu(g_lastShown);
  g_lastShown = nullptr;
  HMENU shown = CreatePopupMenu();
  std::vector<std::pair<AcEdUIContext*, HMENU>> sources;
  for (const MenuRegistration& r : offered) {
    if (!still_registered(r.context)) continue;
    void* handle = r.context->getMenuContext(r.cls, ids);
    HMENU menu = handle ? *static_cast<HMENU*>(handle) : nullptr;
    if (!menu || !IsMenu(menu)) continue;
    r.context->OnUpdateMenu();
    if (!IsMenu(menu)) continue;
    if (GetMenuItemCount(shown) > 0) AppendMenuW(shown, MF_SEPARATOR, 0, nullptr);
    if (!r.cls && !r.appName.empty()) {
      HMENU sub = CreatePopupMenu();
      copy_items(menu, sub, 1);
      AppendMenuW(shown, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), r.appName.c_str());
    } else {
      copy_items(menu, shown, 0);
    }
    sources.emplace_back(r.context, menu);
  }
  if (sources.empty()) {
    DestroyMenu(shown);
    return;
  }
  g_lastShown = shown;
  const UINT chosen =
      UINT(TrackPopupMenu(shown, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, view, nullptr));
  if (!chosen) return;
  for (const auto& [context, menu] : sources)
    if (IsMenu(menu) && GetMenuState(menu, chosen, MF_BYCOMMAND) != UINT(-1)) {
      if (still_registered(context)) context->onCommand(Adesk::UInt32(chosen));
      return;
    }
}

}  // namespace ovacad
