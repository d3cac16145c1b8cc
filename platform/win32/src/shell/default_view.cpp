// The shell's default folder view, headless: the folder's children, a selection and a name being
// edited, with no window and nothing drawn. It hands out its selection or all its items as a data
// object whose "Shell IDList Array" is the folder's absolute list and the items' relative lists.
#include "win32/com_object.h"
#include "win32/heap.h"
#include "win32/id_list_array.h"
#include "win32/kernel.h"
#include "win32/keyboard.h"
#include "win32/shell.h"
#include "win32/shobjidl.h"
#include "win32/user.h"

#include "user/key_events.h"

#include <algorithm>
#include <mutex>

// Keeps a folder's children as item lists with a parallel selection and at most one name being
// edited. Refresh fills the list from the folder, SelectItem and F2 change its state, and
// GetItemObject hands out the chosen items. One view at a time has the focus, held in a global
// under g_focusLock, and receive_key passes keys to it. The shell_view functions at the end let
// other code drive a view through its IShellView pointer, and do nothing to a view of another
// kind.
const IID IID_IFolderView = {0xCDE725B0, 0xCCC9, 0x4519, {0x91, 0x7E, 0x32, 0x5D, 0x72, 0xFA, 0xB4, 0xCE}};

namespace {

class DefaultView;

std::mutex g_focusLock;
// Holds no reference, so having the focus does not keep a view alive. The destructor clears it.
DefaultView* g_focus = nullptr;

// Declared ahead because the constructor installs it, and defined after the class because it calls
// its members.
void receive_key(BYTE virtualKey, DWORD flags);

class DefaultView final : public ovw::ComObject<IShellView, IFolderView> {
 public:
  // Keeps its own copy of the absolute list and a reference to the folder; the destructor gives up
  // both. A view mode of 0 becomes FVM_ICON. A new view takes the focus at once.
  explicit DefaultView(const CSFV& create)
      : m_folder(create.pshf), m_absolute(ILClone(create.pidl)), m_callback(create.pfnCallback),
        m_mode(create.fvm ? UINT(create.fvm) : FVM_ICON) {
    m_folder->AddRef();
    ovw::set_key_receiver(receive_key);
    take_focus(this);
  }

  static void take_focus(DefaultView* view) {
    std::lock_guard<std::mutex> hold(g_focusLock);
    g_focus = view;
  }

  HRESULT GetWindow(HWND* window) override {
    // There is no window to give, so the pointer is cleared and the call fails.
    if (window) *window = nullptr;
    return E_FAIL;
  }

  // Reads the whole new listing before touching the old one, so a failed enumeration leaves the
  // view as it was.
  HRESULT Refresh() override {
    IEnumIDList* children = nullptr;
    const HRESULT hr = m_folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &children);
    // An enumerator can be missing even on success, as with S_FALSE; that counts as a failure.
    if (FAILED(hr) || !children) return FAILED(hr) ? hr : E_FAIL;
    std::vector<LPITEMIDLIST> listed;
    LPITEMIDLIST child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK) listed.push_back(child);
    children->Release();
    // What stays listed stays selected; an edit ends with the refresh.
    std::vector<bool> selected(listed.size(), false);
    // The new lists are different blocks, so children are matched by the folder's comparison and
    // not by pointer. This has to happen before clear() frees the old ones.
    for (size_t i = 0; i < listed.size(); ++i)
      for (size_t j = 0; j < m_items.size(); ++j)
        if (m_selected[j] && same(listed[i], m_items[j])) selected[i] = true;
    clear();
    m_items = std::move(listed);
    m_selected = std::move(selected);
    return S_OK;
  }

  HRESULT SelectItem(LPCITEMIDLIST item, UINT flags) override {
    // Done before the item is looked up, so an unknown item still leaves the others deselected.
    if (flags & SVSI_DESELECTOTHERS) std::fill(m_selected.begin(), m_selected.end(), false);
    // No item is valid only as a request to clear the selection.
    if (!item) return (flags & SVSI_DESELECTOTHERS) ? S_OK : E_INVALIDARG;
    const int at = index_of(item);
    if (at < 0) return E_INVALIDARG;
    m_selected[size_t(at)] = (flags & SVSI_SELECT) != 0;
    // SVSI_EDIT contains the SVSI_SELECT bit, so all its bits are compared. A plain select, 1 & 3
    // = 1, does not start an edit.
    if ((flags & SVSI_EDIT) == SVSI_EDIT) m_editing = at;
    else if (m_editing == at && !(flags & SVSI_SELECT)) m_editing = -1;
    return S_OK;
  }

  HRESULT GetItemObject(UINT what, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Drops the modifier bits, so that only the kind of item set is compared below.
    what &= SVGIO_TYPE_MASK;
    if (what == SVGIO_BACKGROUND) return m_folder->CreateViewObject(nullptr, iid, object);
    if (what != SVGIO_SELECTION && what != SVGIO_ALLVIEW) return E_INVALIDARG;
    // These pointers are borrowed from m_items and must not be freed here.
    std::vector<LPCITEMIDLIST> chosen = what == SVGIO_SELECTION ? selection() : items();
    if (chosen.empty()) return E_FAIL;
    if (iid == IID_IDataObject) {
      IDataObject* data = ovw::id_list_array_data(ovw::id_list_array_block(m_absolute, chosen));
      const HRESULT hr = data->QueryInterface(iid, object);
      // QueryInterface has added the caller's reference; this drops the one held here, and frees
      // the object when the query failed.
      data->Release();
      return hr;
    }
    // The whole view is offered only as a data object; other interfaces are asked of the folder
    // for the selection.
    if (what != SVGIO_SELECTION) return E_NOINTERFACE;
    return m_folder->GetUIObjectOf(nullptr, UINT(chosen.size()), chosen.data(), iid, nullptr, object);
  }

  HRESULT UIActivate(UINT state) override {
    if (state == SVUIA_ACTIVATE_FOCUS) take_focus(this);
    return S_OK;
  }

  // IFolderView
  HRESULT GetFolder(REFIID iid, void** object) override { return m_folder->QueryInterface(iid, object); }
  HRESULT Item(int index, LPITEMIDLIST* item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (index < 0 || size_t(index) >= m_items.size()) return E_INVALIDARG;
    *item = ILClone(m_items[size_t(index)]);
    // The caller gets a copy to free, so it stays valid after a refresh.
    return *item ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT ItemCount(UINT what, int* count) override {
    if (!count) return E_POINTER;
    what &= SVGIO_TYPE_MASK;
    if (what == SVGIO_ALLVIEW) *count = int(m_items.size());
    else if (what == SVGIO_SELECTION) *count = int(selection().size());
    else return E_INVALIDARG;
    return S_OK;
  }
  HRESULT GetFocusedItem(int* index) override {
    if (!index) return E_POINTER;
    *index = -1;
    // No separate focus is kept: the first selected child stands for it, and without a selection
    // the index is -1 with S_FALSE.
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_selected[i]) {
        *index = int(i);
        return S_OK;
      }
    return S_FALSE;
  }
  HRESULT SelectItem(int index, DWORD flags) override {
    if (index < 0 || size_t(index) >= m_items.size()) return E_INVALIDARG;
    return SelectItem(m_items[size_t(index)], UINT(flags));
  }
  HRESULT GetCurrentViewMode(UINT* mode) override {
    if (!mode) return E_POINTER;
    *mode = m_mode;
    return S_OK;
  }
  HRESULT SetCurrentViewMode(UINT mode) override {
    if (mode < FVM_ICON || mode > FVM_TILE) return E_INVALIDARG;
    m_mode = mode;
    return S_OK;
  }
  UINT mode() const { return m_mode; }

  // The pointers still belong to the view. A refresh, a rename or the view's end makes them
  // invalid, so callers must clone what they keep.
  std::vector<LPCITEMIDLIST> items() const { return {m_items.begin(), m_items.end()}; }
  std::vector<LPCITEMIDLIST> selection() const {
    std::vector<LPCITEMIDLIST> chosen;
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_selected[i]) chosen.push_back(m_items[i]);
    return chosen;
  }
  LPCITEMIDLIST editing() const { return m_editing >= 0 ? m_items[size_t(m_editing)] : nullptr; }

  HRESULT end_edit(LPCWSTR name) {
    if (m_editing < 0) return E_FAIL;
    const size_t at = size_t(m_editing);
    // Cleared before the rename, so the edit is over whatever the folder answers.
    m_editing = -1;
    if (!name) return S_FALSE;  // the edit was cancelled
    LPITEMIDLIST renamed = nullptr;
    const HRESULT hr = m_folder->SetNameOf(nullptr, m_items[at], name, SHGDN_INFOLDER, &renamed);
    // A rename can give the child a new list, which takes the old one's place at the same index
    // and keeps its selection. Without a new list the old one stays.
    if (SUCCEEDED(hr) && renamed) {
      ILFree(m_items[at]);
      m_items[at] = renamed;
    } else if (renamed) {
      // A list returned along with a failure is freed, as nothing else holds it.
      ILFree(renamed);
    }
    return hr;
  }

  // F2 going down starts editing the first selected child's name.
  void key(BYTE virtualKey, DWORD flags) {
    // Key releases are ignored, so one press starts one edit. With nothing selected the key
    // changes nothing.
    if (virtualKey != VK_F2 || (flags & KEYEVENTF_KEYUP)) return;
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_selected[i]) {
        m_editing = int(i);
        return;
      }
  }

  HRESULT callback(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_callback) return E_NOTIMPL;
    return m_callback(this, m_folder, nullptr, message, wParam, lParam);
  }

 private:
  ~DefaultView() override {
    {
      std::lock_guard<std::mutex> hold(g_focusLock);
      // Another view may have taken the focus since, and that one must keep it.
      if (g_focus == this) g_focus = nullptr;
    }
    clear();
    ILFree(m_absolute);
    m_folder->Release();
  }

  void* interface_of(REFIID iid) override {
    if (iid == IID_IShellView) return static_cast<IShellView*>(this);
    // The folder view came with Windows XP: the view of an older shell does not offer it.
    if (iid == IID_IFolderView && offers_folder_view()) return static_cast<IFolderView*>(this);
    return nullptr;
  }
  static bool offers_folder_view() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
    // Version 5.0 gives false, 5.1 and 6.0 give true.
    return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1);
  }

  bool same(LPCITEMIDLIST a, LPCITEMIDLIST b) const {
    const HRESULT hr = m_folder->CompareIDs(0, a, b);
    // CompareIDs puts the order in the low 16 bits of its result, where 0 means equal. A failed
    // comparison counts as different.
    return SUCCEEDED(hr) && HRESULT_CODE(hr) == 0;
  }
  int index_of(LPCITEMIDLIST item) const {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (same(item, m_items[i])) return int(i);
    return -1;
  }
  // Empties both vectors together, since they must have the same length, and ends the edit because
  // its index would point at nothing.
  void clear() {
    for (LPITEMIDLIST item : m_items) ILFree(item);
    m_items.clear();
    m_selected.clear();
    m_editing = -1;
  }

  IShellFolder* m_folder;
  LPITEMIDLIST m_absolute;
  LPFNVIEWCALLBACK m_callback;
  UINT m_mode;
  // Owned by the view and freed with ILFree.
  std::vector<LPITEMIDLIST> m_items;
  // Entry i belongs to m_items[i].
  std::vector<bool> m_selected;
  // An index into m_items, or -1 when no name is being edited.
  int m_editing = -1;
};

void receive_key(BYTE virtualKey, DWORD flags) {
  DefaultView* view;
  {
    std::lock_guard<std::mutex> hold(g_focusLock);
    view = g_focus;
    // The reference is taken under the lock and keeps the view alive while key() runs outside it.
    if (view) view->AddRef();
  }
  if (!view) return;
  view->key(virtualKey, flags);
  view->Release();
}

// Gives null for a null pointer and for a view of another class, which the functions below turn
// into an empty or failing result.
DefaultView* as_view(IShellView* view) { return dynamic_cast<DefaultView*>(view); }

}  // namespace

HRESULT SHCreateShellFolderViewEx(CSFV* create, IShellView** view) {
  if (!view) return E_POINTER;
  *view = nullptr;
  if (!create || !create->pshf) return E_INVALIDARG;
  auto* made = new DefaultView(*create);
  // The result is not passed on: if the first listing fails, the caller gets a view with no items.
  made->Refresh();
  *view = made;
  return S_OK;
}

namespace ovw {

std::vector<LPCITEMIDLIST> shell_view_items(IShellView* view) {
  DefaultView* v = as_view(view);
  return v ? v->items() : std::vector<LPCITEMIDLIST>{};
}

std::vector<LPCITEMIDLIST> shell_view_selection(IShellView* view) {
  DefaultView* v = as_view(view);
  return v ? v->selection() : std::vector<LPCITEMIDLIST>{};
}

// Null means that no name is being edited or that the view is of another kind. The list is
// borrowed from the view.
LPCITEMIDLIST shell_view_editing(IShellView* view) {
  DefaultView* v = as_view(view);
  return v ? v->editing() : nullptr;
}

HRESULT shell_view_end_edit(IShellView* view, LPCWSTR name) {
  DefaultView* v = as_view(view);
  return v ? v->end_edit(name) : E_INVALIDARG;
}

// Null, or a view of another kind, takes the focus away from every view.
void shell_view_focus(IShellView* view) { DefaultView::take_focus(view ? as_view(view) : nullptr); }

HRESULT shell_view_callback(IShellView* view, UINT message, WPARAM wParam, LPARAM lParam) {
  DefaultView* v = as_view(view);
  return v ? v->callback(message, wParam, lParam) : E_NOTIMPL;
}

// A view of another kind gives 0, which lies below FVM_ICON and so is not a mode a view can be set
// to.
UINT shell_view_mode(IShellView* view) {
  DefaultView* v = as_view(view);
  return v ? v->mode() : 0;
}

BOOL shell_view_command(IShellView* view, UINT id) {
  DefaultView* v = as_view(view);
  if (!v) return FALSE;
  static const struct {
    UINT id, mode;
  } kCommands[] = {{28713, FVM_ICON}, {28714, FVM_SMALLICON}, {28715, FVM_LIST},
                   {28716, FVM_DETAILS}, {28720, FVM_TILE}, {28721, FVM_THUMBNAIL}};
  // Command 28716, for example, sets FVM_DETAILS and returns TRUE; an id outside the table changes
  // nothing and returns FALSE.
  for (const auto& c : kCommands)
    if (c.id == id) return SUCCEEDED(v->SetCurrentViewMode(c.mode));
  return FALSE;
}

}  // namespace ovw
