// The namespace's enumerator.
#include "EnumIDList.h"

#include "LibraryEnumerator.h"
#include "MyOv3Toolkit.h"
#include "ov4_nse3.h"

#include <ov3objects/library.h>

#include <win32/files.h>
#include <win32/text.h>

#include <memory>
#include <mutex>

namespace {

// Lists the children of one namespace folder. Init stores the flags and mode and runs build, which
// looks at the last item of the given list and passes the work to a builder for the junction, a
// root folder or the inside of a library. The builders make items through m_pidls and collect them
// in m_items, which owns them until the destructor. Next copies from there at m_cursor, so it
// reads no library file. Filter and mode must therefore be set before build runs.
WIN32_FIND_DATAW plain_find_record() {
  WIN32_FIND_DATAW find{};
  find.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  return find;
}

// The toolkit's library object of a content type with its file extension; null for other types.
std::unique_ptr<COv3Library> library_of_type(int type, const WCHAR*& extension) {
  // Class and extension are chosen together, so a library object is paired with the extension of
  // its own files; the caller owns the object.
  switch (type) {
    case LT_MATERIALS: extension = u".mlib"; return std::make_unique<COv3MaterialLibrary>();
    case LT_LIGHTS: extension = u".llib"; return std::make_unique<COv3LightingLibrary>();
    case LT_PLANTS: extension = u".plib"; return std::make_unique<COv3PlantLibrary>();
    default: extension = nullptr; return nullptr;
  }
}

}  // namespace

CMyEnumIDList::CMyEnumIDList() = default;

CMyEnumIDList::~CMyEnumIDList() {
  for (LPITEMIDLIST item : m_items) m_pidls.Delete(item);
  if (m_folder) m_folder->Release();
}

HRESULT CMyEnumIDList::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IEnumIDList) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IEnumIDList*>(this);
  return S_OK;
}

ULONG CMyEnumIDList::AddRef() { return ULONG(++m_references); }

ULONG CMyEnumIDList::Release() {
  // The new count is kept in a local because the member is gone once the object has deleted
  // itself.
  const LONG left = --m_references;
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT CMyEnumIDList::Init(IUnknown* folder, LPCITEMIDLIST list, DWORD flags, const WCHAR* filter) {
  // The filter is stored first because the other overload builds the list before it returns; null
  // means no filter. The literal 0 matches the int overload exactly, so this method does not call
  // itself.
  m_filter = filter ? filter : u"";
  return Init(folder, list, flags, 0);
}

HRESULT CMyEnumIDList::Init(IUnknown* folder, LPCITEMIDLIST list, DWORD flags, int mode) {
  if (!folder) return E_NOTIMPL;
  // The reference is taken once, to match the single Release in the destructor.
  if (!m_folder) {
    m_folder = folder;
    m_folder->AddRef();
  }
  m_flags = flags;
  m_mode = mode;
  return build(list);
}

// Takes ownership of the item. A null item is a failed creation, which the builders turn into
// E_OUTOFMEMORY.
bool CMyEnumIDList::add(LPITEMIDLIST item) {
  if (!item) return false;
  m_items.push_back(item);
  return true;
}

bool CMyEnumIDList::filtered_out(const std::u16string& name) const {
  return !m_filter.empty() && lstrcmpiW(name.c_str(), m_filter.c_str()) != 0;
}

HRESULT CMyEnumIDList::build(LPCITEMIDLIST list) {
  LPCITEMIDLIST below = m_pidls.GetPointerToRoot(list);
  if (!below || ov4item::cb_of(below) == 0) return root_level(list);
  LPCITEMIDLIST last = ov4item::last_of(below);
  // As an int, a negative content type can be told apart; it goes to library_contents together
  // with the items that are not root folders.
  const int content = int(m_pidls.GetLibraryType(last));
  const MYOBJECTTYPE object = m_pidls.GetObjectType(last);
  if (object != OT_ROOTFOLDER || content < 0) return library_contents(list);
  switch (content) {
    case LT_MATERIALS:
    case LT_LIGHTS:
    case LT_PLANTS: return library_list(list, content);
    // These roots are the file system's own folders.
    case LT_OBJECTS:
    case LT_CONTENT:
    case LT_FAVORITES:
    case LT_IMAGES: return S_OK;
    default: return library_contents(list);
  }
}

HRESULT CMyEnumIDList::root_level(LPCITEMIDLIST parent) {
  // This test comes before the two root files as well: without SHCONTF_FOLDERS the level stays
  // empty, even when SHCONTF_NONFOLDERS is set.
  if (!(m_flags & SHCONTF_FOLDERS)) return S_OK;
  const WIN32_FIND_DATAW find = plain_find_record();
  struct Root {
    int text;
    MYLIBRARYTYPE type;
  };
  // Each row pairs a string number with a content type, and the row order is the listing order.
  // Mode 1 thus yields the materials folder alone.
  static constexpr Root kRoots[] = {{0, LT_MATERIALS}, {1, LT_PLANTS},  {2, LT_LIGHTS},   {3, LT_CONTENT},
                                    {23, LT_IMAGES},   {4, LT_OBJECTS}, {5, LT_FAVORITES}};
  for (const Root& root : kRoots) {
    if (!add(m_pidls.createItem(parent, theApp.GetNSEString(root.text), PT_FOLDER, find, root.type, OT_ROOTFOLDER)))
      return E_OUTOFMEMORY;
    if (m_mode == 1) return S_OK;
  }
  if (m_flags & SHCONTF_NONFOLDERS) {
    if (!add(m_pidls.createItem(parent, theApp.GetNSEString(6), PT_FILE, find, LT_ROOTFILE1, OT_LEAF)) ||
        !add(m_pidls.createItem(parent, theApp.GetNSEString(7), PT_FILE, find, LT_ROOTFILE2, OT_LEAF)))
      return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CMyEnumIDList::library_list(LPCITEMIDLIST parent, int type) {
  // The eight lights come from no file, so they are added before the toolkit is needed. String and
  // object type advance together: i = 3 takes string 503 and the fourth primitive light type.
  if (type == LT_LIGHTS && (m_flags & SHCONTF_NONFOLDERS)) {
    const WIN32_FIND_DATAW find = plain_find_record();
    for (int i = 0; i < 8; ++i)
      if (!add(m_pidls.createItem(parent, theApp.GetNSEString(500 + i), PT_FILE, find, LT_LIGHTS,
                                  MYOBJECTTYPE(OT_FIRST_PRIMITIVE_LIGHT + i))))
        return E_OUTOFMEMORY;
  }
  if (!(m_flags & SHCONTF_FOLDERS)) return S_OK;
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  if (!toolkit) return E_FAIL;
  // The toolkit's enumerator is shared and carries its type, hidden setting and position from call
  // to call. The lock has to cover the whole walk, or another user could change them midway.
  std::lock_guard<std::recursive_mutex> hold(toolkit->GetSearchLock());
  COV4LibraryEnumerator& libraries = toolkit->GetLibraryEnumerator();
  libraries.SetType(type);
  libraries.Reset();
  libraries.SetInternal((m_flags & SHCONTF_INCLUDEHIDDEN) ? 1 : 0);
  CNKTString path;
  WIN32_FIND_DATAW* found = nullptr;
  HRESULT result = S_OK;
  while (libraries.GetNextLibraryPath(path, &found)) {
    std::u16string name = found->cFileName;
    // "wood.mlib" has nine characters and keeps four, "wood". A name of five or fewer becomes
    // empty instead of wrapping below zero.
    name.resize(name.size() > 5 ? name.size() - 5 : 0);  // the dot and the extension
    if (filtered_out(name)) continue;
    if (!add(m_pidls.createItem(parent, name.c_str(), PT_FOLDER, *found, MYLIBRARYTYPE(type), OT_LIBRARY))) {
      result = E_OUTOFMEMORY;
      break;
    }
    if (m_mode == 1 || !m_filter.empty()) break;
  }
  // Reached after a break too, so the shared enumerator is reset while the lock is still held.
  libraries.Reset();
  return result;
}

HRESULT CMyEnumIDList::library_contents(LPCITEMIDLIST parent) {
  WCHAR name[MAX_PATH] = {}, inner[MAX_PATH] = {};
  if (!m_pidls.GetLibraryNameAndPath(parent, name, inner)) return E_NOTIMPL;
  const int content = int(m_pidls.GetLibraryType(ov4item::last_of(parent)));
  const WCHAR* extension = nullptr;
  std::unique_ptr<COv3Library> library = library_of_type(content, extension);
  if (!library) return E_FAIL;
  const std::u16string path = inner;
  // A local enumerator holds this walk's settings, so the shared one and its search lock are not
  // involved.
  COV4LibraryEnumerator folders((m_flags & SHCONTF_INCLUDEHIDDEN) ? 1 : 0);
  folders.SetType(content);
  CNKTString folder;
  for (int index = 0; folders.GetCurLibPath(index, folder, 0); ++index) {
    const CNKTString file = folder + u"\\" + name + extension;
    WIN32_FIND_DATAW find{};
    // The search proves that this folder holds a copy of the library and fills the record its
    // children are made with. One match is enough, so the handle is closed at once.
    HANDLE search = FindFirstFileW(file.Wide(), &find);
    if (search == INVALID_HANDLE_VALUE) continue;
    FindClose(search);
    // A copy that cannot be read ends the walk; a copy without this folder has no children here.
    library->SetName(file.Wide());
    const int found = library->PointerSeek(path.c_str());
    if (found < 0) return E_FAIL;
    if (found == 0) continue;
    find.dwFileAttributes = 1;
    // Walking the children moves the library's pointer. The key remembers the folder, and each
    // walk seeks back to it before asking for a first child.
    WCHAR key[OV3_LIBRARY_MAX_KEY + 1] = {};
    library->PointerKey(key);
    // The count before this copy shows later whether it added anything.
    const size_t before = m_items.size();
    // The children of one kind, by their names as stored; with a filter only the one of that name.
    auto walk = [&](bool branches) -> HRESULT {
      if (library->PointerSeek(key) <= 0) return E_FAIL;
      bool positioned = (branches ? library->PointerFirstChildBranch() : library->PointerFirstChildLeaf()) == 1;
      while (positioned) {
        WCHAR entry[OV3_LIBRARY_MAX_KEY + 1] = {};
        if (library->PointerEntryName(entry) <= 0) return E_FAIL;
        const bool wanted = m_filter.empty() || lstrcmpiW(entry, m_filter.c_str()) == 0;
        if (wanted) {
          if (!add(m_pidls.createItem(parent, entry, branches ? PT_FOLDER : PT_FILE, find, MYLIBRARYTYPE(content),
                                      branches ? OT_FOLDER : OT_LEAF)))
            return E_OUTOFMEMORY;
          if (m_mode == 1 || !m_filter.empty()) break;
        }
        positioned = library->PointerNext() == 1;
      }
      return S_OK;
    };
    if (m_flags & SHCONTF_FOLDERS) {
      const HRESULT hr = walk(true);
      if (FAILED(hr)) return hr;
    }
    // In mode 1 a folder already found settles the question, so the entries are skipped. With a
    // filter both walks run, and a folder and an entry of the same name can both be listed.
    if ((m_flags & SHCONTF_NONFOLDERS) && !(m_mode == 1 && m_items.size() > before)) {
      const HRESULT hr = walk(false);
      if (FAILED(hr)) return hr;
    }
    // The first copy that yields children wins; copies in later library folders are not merged
    // into it.
    if (m_items.size() > before) break;
  }
  return S_OK;
}

// With three items left, a request for five gives three and S_FALSE, and the next request gives
// none and E_FAIL. The caller owns the copies.
HRESULT CMyEnumIDList::Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) {
  if (count > 1 && !fetched) return E_INVALIDARG;
  if (!items) return E_INVALIDARG;
  ULONG given = 0;
  while (given < count && m_cursor < m_items.size()) {
    LPITEMIDLIST copy = m_pidls.Copy(m_items[m_cursor]);
    // The cursor moves only after a successful copy, so an item that could not be copied is
    // offered again.
    if (!copy) break;
    items[given++] = copy;
    ++m_cursor;
  }
  if (fetched) *fetched = given;
  if (given == 0) return E_FAIL;
  return given == count ? S_OK : S_FALSE;
}

HRESULT CMyEnumIDList::Skip(ULONG count) {
  // The cursor may pass the end; Next compares with less-than and then gives nothing.
  m_cursor += count;
  return m_cursor >= m_items.size() ? S_FALSE : S_OK;
}

HRESULT CMyEnumIDList::Reset() {
  m_cursor = 0;
  return S_OK;
}

HRESULT CMyEnumIDList::Clone(IEnumIDList** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}
