// The namespace's item icons.
#include "ExtractIcon.h"

#include "ShellFolder.h"
#include "ov4_nse3.h"

#include <nkt/wide_string.h>


#include <algorithm>
#include <cstring>

// Answers icon requests for namespace items with a file name and a position instead of a picture.
// Init keeps a copy of the item, and GetIconLocation reads the object and content type from its
// last part and looks the position up in the tables. GetIconFromPidl takes the same path from
// outside: it binds the folder, asks it for an icon object and loads the icon from the location it
// gets.
const IID IID_IMyExtractIcon = {0xF6D0DF27, 0x145A, 0x4E37, {0xB1, 0xEB, 0x24, 0xDE, 0x1C, 0x56, 0x73, 0x2E}};

namespace {

// Columns by content type; -1 for the types without a column (they get position 0).
int column_of(MYLIBRARYTYPE content) {
  // The numbers are the columns of kIcons, so both must change together.
  switch (content) {
    case LT_MATERIALS: return 0;
    case LT_LIGHTS: return 1;
    case LT_CONTENT: return 2;
    case LT_OBJECTS: return 3;
    case LT_FAVORITES: return 4;
    case LT_ROOTFILE1: return 5;
    case LT_ROOTFILE2: return 6;
    case LT_PLANTS: return 7;
    case LT_IMAGES: return 8;
    default: return -1;
  }
}

// The row comes from the object type in NseIconIndex, the column from column_of. A lights library
// is row 1, column 1, position 22; a plant entry is row 2, column 7, position 111.
constexpr int kIcons[3][9] = {
    {4, 5, 21, 18, 17, 15, 14, 3, 140},     // root folders and every other object type
    {20, 22, 21, 18, 17, 15, 14, 19, 0},    // libraries and library folders
    {109, 110, 5, 18, 17, 15, 14, 111, 0},  // entries and root files
};

// The primitive light sources, object types 16 to 23.
constexpr int kPrimitiveLights[8] = {10, 12, 11, 8, 9, 7, 6, 13};

}  // namespace

int NseIconIndex(MYOBJECTTYPE objectType, MYLIBRARYTYPE contentType) {
  // Primitive lights are settled first, since by content type they would get the general lights
  // icon. Type 18 is offset 2 and gives 11.
  if (objectType >= OT_FIRST_PRIMITIVE_LIGHT && objectType <= OT_LAST_PRIMITIVE_LIGHT)
    return kPrimitiveLights[objectType - OT_FIRST_PRIMITIVE_LIGHT];
  const int row = objectType == OT_LIBRARY || objectType == OT_FOLDER ? 1 : objectType == OT_LEAF ? 2 : 0;
  const int column = column_of(contentType);
  return column < 0 ? 0 : kIcons[row][column];
}

int NsePrivateIconIndex(MYLIBRARYTYPE contentType) {
  switch (contentType) {
    case LT_MATERIALS: return 1;
    case LT_LIGHTS: return 3;
    case LT_CONTENT: return 4;
    case LT_PLANTS: return 2;
    case LT_FAVORITES: return 5;
    case LT_ROOTFILE1: return 6;
    default: return 0;
  }
}

CMyExtractIcon::~CMyExtractIcon() { m_pidls.Delete(m_item); }

void CMyExtractIcon::Init(LPCITEMIDLIST item) {
  // The previous copy is freed first, so Init can be called again for another item.
  m_pidls.Delete(m_item);
  m_item = item ? m_pidls.Copy(item) : nullptr;
}

void* CMyExtractIcon::interface_of(REFIID iid) {
  if (iid == IID_IExtractIconA) return static_cast<IExtractIconA*>(this);
  if (iid == IID_IMyExtractIcon || iid == IID_IDispatch) return static_cast<IMyExtractIcon*>(this);
  return nullptr;
}

HRESULT CMyExtractIcon::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT CMyExtractIcon::GetIconLocation(UINT flags, LPSTR file, UINT size, int* index, UINT* outFlags) {
  if (index) *index = 0;
  if (file && size > 0) {
    CNKTString root;
    GetNseRootFolder(root);
    const std::string path = (root + u"\\OV4Resources.dll").Ansi();
    // One byte is kept for the terminator: a buffer of 10 gets at most 9 bytes of the path.
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(file, path.data(), n);
    file[n] = 0;
  }
  if (m_item) {
    if (outFlags) *outFlags = 0;
    LPCITEMIDLIST last = ov4item::last_of(m_item);
    const MYLIBRARYTYPE content = m_pidls.GetLibraryType(last);
    if (index)
      *index = (flags & kNsePrivateIconFlag) ? NsePrivateIconIndex(content) : NseIconIndex(m_pidls.GetObjectType(last), content);
  }
  return S_OK;
}

// S_FALSE asks the caller to load the icon itself from the reported file and position.
HRESULT CMyExtractIcon::Extract(LPCSTR, UINT, HICON*, HICON*, UINT) { return S_FALSE; }

HICON GetIconFromPidl(LPCITEMIDLIST list) {
  CPidlMgr pidls;
  LPCITEMIDLIST fromRoot = pidls.GetPointerToRoot(list);
  if (!fromRoot) return nullptr;
  auto* root = new CMyShellFolder();
  IShellFolder* folder = nullptr;
  LPITEMIDLIST bound = nullptr;
  LPCITEMIDLIST child = nullptr;
  LPCITEMIDLIST last = ov4item::last_of(fromRoot);
  HRESULT hr = E_FAIL;
  // An entry is asked for through its parent with a count of one; anything else is bound itself
  // and asked with a count of zero. The child points into the caller's list, so it outlives the
  // truncated copy deleted below.
  if (pidls.GetObjectType(last) == OT_LEAF) {
    bound = pidls.Truncate(fromRoot);
    child = last;
    // An entry straight below the junction has no parent to bind to: the root folder is its folder.
    if (bound && ov4item::cb_of(bound) != 0) hr = root->BindToObject(bound, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
    else hr = root->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(&folder));
  } else {
    hr = root->BindToObject(fromRoot, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
  }
  // The bound folder has its own reference, so the root can go before the result is checked, and
  // no return path leaks it.
  root->Release();
  pidls.Delete(bound);
  if (FAILED(hr) || !folder) return nullptr;
  IExtractIconA* extract = nullptr;
  hr = folder->GetUIObjectOf(nullptr, child ? 1 : 0, child ? &child : nullptr, IID_IExtractIconA, nullptr,
                             reinterpret_cast<void**>(&extract));
  folder->Release();
  if (FAILED(hr) || !extract) return nullptr;
  char file[MAX_PATH] = {};
  int index = 0;
  UINT flags = 0;
  HICON icon = nullptr;
  // The location can be loaded here only if it names a file, hence the GIL_NOTFILENAME test.
  if (SUCCEEDED(extract->GetIconLocation(GIL_FORSHELL, file, MAX_PATH, &index, &flags)) && !(flags & GIL_NOTFILENAME))
    icon = ExtractIconA(nullptr, file, UINT(index));
  extract->Release();
  return icon;
}
