// Dragging, cutting and copying namespace items, and dropping onto namespace folders.
#include "DataObject.h"

#include "LibraryControl.h"
#include "MyOv3Toolkit.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "ov4_nse3.h"

#include <nkt/file_collection.h>
#include <nkt/file_utils.h>

#include <win32/clipboard.h>
#include <win32/files.h>
#include <win32/heap.h>
#include <win32/messagebox.h>
#include <win32/send_timeout.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cstring>

namespace {

// A drop block's header: the names follow it.
constexpr SIZE_T kDropHeader = sizeof(DROPFILES);
// The figure the block was always made with: room for 260 characters and a zero per path.
constexpr SIZE_T kPathRoom = 261, kBlockSlack = 24;

// Announces a data object to every top-level window; a window that does not answer within 3 ms
// misses it rather than holding up the drag.
void broadcast(UINT message) {
  SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_NORMAL, 3, nullptr);
}

// Works for both kinds of block its callers ask for: locking a GMEM_FIXED block simply gives its
// address, and a GMEM_MOVEABLE one must be locked before it can be written. Null means the
// allocation failed; otherwise the caller owns the block.
HGLOBAL global_copy(const void* bytes, SIZE_T size, UINT flags) {
  HGLOBAL block = GlobalAlloc(flags | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, bytes, size);
    GlobalUnlock(block);
  }
  return block;
}

// A null device and index -1 ask for the whole content independent of any printer or screen. The
// one medium named is global memory, which is also the only one GetData hands out.
FORMATETC format_of(UINT format) { return FORMATETC{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }


// The medium of a format as global memory, copied out; false when the data object has none.
bool read_format(IDataObject* data, UINT format, std::vector<BYTE>& out) {
  FORMATETC asked = format_of(format);
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&asked, &medium)) || medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) return false;
  // GlobalSize can report more than the source asked for, so the copy may carry extra bytes after
  // the real data. Readers of the block have to find its end from its own contents.
  const SIZE_T size = GlobalSize(medium.hGlobal);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  if (bytes) out.assign(bytes, bytes + size);
  GlobalUnlock(medium.hGlobal);
  // The bytes are copied out before this, because releasing the medium may free the block they
  // came from.
  ReleaseStgMedium(&medium);
  return bytes != nullptr;
}

}  // namespace

// Turns a namespace path into a list the caller must delete, or null when the path does not parse.
// A fresh folder object does the parsing, so the result does not depend on the folder the user is
// in.
LPITEMIDLIST NseParseNamespacePath(const std::u16string& path) {
  auto* root = new CMyShellFolder();
  // ParseDisplayName takes a writable string, so it is given a copy rather than the caller's
  // constant path.
  std::u16string text = path;
  LPITEMIDLIST parsed = nullptr;
  if (FAILED(root->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &parsed, nullptr))) parsed = nullptr;
  root->Release();
  return parsed;
}

// ---- The data object --------------------------------------------------------------------------------

CMyDataObject::CMyDataObject() = default;

CMyDataObject::~CMyDataObject() {
  // Counterpart of the activation message sent at the end of Init: windows that reacted to the
  // drag or clipboard data learn here that it has gone.
  broadcast(g_msgDragDropDeactivate);
  for (LPITEMIDLIST list : m_lists) m_pidls.Delete(list);
  if (m_folder) m_folder->Release();
}

HRESULT CMyDataObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown is answered with the IDataObject pointer each time, since COM compares that pointer
  // to tell whether two interfaces belong to one object. The format enumerator is this same object
  // under its second interface.
  if (iid == IID_IUnknown || iid == IID_IDataObject) *object = static_cast<IDataObject*>(this);
  else if (iid == IID_IEnumFORMATETC) *object = static_cast<IEnumFORMATETC*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CMyDataObject::AddRef() { return ULONG(++m_references); }

ULONG CMyDataObject::Release() {
  // The count is kept in a local because the member can no longer be read once the object has
  // deleted itself.
  const LONG left = --m_references;
  if (left == 0) delete this;
  return ULONG(left);
}

// Meant to run once, straight after construction. It takes a reference on the folder and builds
// its own full lists, so the caller's relative items may be freed afterwards. If a list cannot be
// made, those already stored are freed by the destructor.
HRESULT CMyDataObject::Init(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items) {
  if (!folder || (count && !items)) return E_INVALIDARG;
  m_folder = folder;
  m_folder->AddRef();
  for (UINT i = 0; i < count; ++i) {
    LPITEMIDLIST list = m_pidls.Concatenate(folder->GetPidl(), items[i]);
    if (!list) return E_OUTOFMEMORY;
    m_lists.push_back(list);
  }
  // These are the formats an enumeration shows. CF_HDROP is not among them, though GetData renders
  // it for a target that asks for it directly.
  for (UINT format : {g_cfOv4Nse, g_cfShellIdList, g_cfPreferredDropEffect, g_cfFileContents, g_cfFileGroupDescriptor})
    m_formats.push_back(format_of(format));
  broadcast(g_msgDragDropActivate);
  return S_OK;
}

// The namespace paths of the items, each with its zero, after the header; the block is as large as
// its paths need and never smaller than the size it has always had.
HGLOBAL CMyDataObject::drop_block() {
  std::vector<std::string> paths;
  // The extra byte is the empty name that closes the list. Paths of 10 and 20 characters need 20 +
  // 1 + 11 + 21 = 53 bytes, but the floor for two items is 2 * 261 + 24 = 546, so 546 are
  // allocated and the rest stays zero.
  SIZE_T needed = kDropHeader + 1;
  for (LPITEMIDLIST list : m_lists) {
    WCHAR path[MAX_PATH * 4] = {};
    m_pidls.getPidlPath(list, path, MAX_PATH * 4, FALSE);
    paths.emplace_back(CNKTString(path).Ansi());
    needed += paths.back().size() + 1;
  }
  const SIZE_T size = std::max(needed, m_lists.size() * kPathRoom + kBlockSlack);
  std::vector<BYTE> block(size, 0);
  // The first field is the offset of the names, here directly after the header. The last one,
  // FALSE, declares them as ANSI text, which is why the paths were converted above; the two must
  // change together.
  DROPFILES header{DWORD(kDropHeader), {0, 0}, FALSE, FALSE};
  std::memcpy(block.data(), &header, sizeof header);
  SIZE_T at = kDropHeader;
  for (const std::string& path : paths) {
    std::memcpy(block.data() + at, path.c_str(), path.size() + 1);
    at += path.size() + 1;
  }
  return global_copy(block.data(), size, GMEM_FIXED);
}

// Builds the shell's CIDA layout: the item count, then count + 1 offsets from the start of the
// block, then the parent list and each child's list. With two items the header takes 4 * (2 + 2) =
// 16 bytes, so the parent starts at 16; if it is 30 bytes long, the first child starts at 46.
HGLOBAL CMyDataObject::id_list_array() {
  const UINT count = UINT(m_lists.size());
  LPCITEMIDLIST parent = m_folder->GetPidl();
  // Without a parent list two bytes are still reserved; left zero, they form an empty list.
  const UINT parentSize = m_pidls.GetSize(parent) ? m_pidls.GetSize(parent) : 2;
  std::vector<UINT> sizes;
  SIZE_T needed = sizeof(UINT) * (count + 2) + parentSize;
  for (LPITEMIDLIST list : m_lists) {
    // Only the last item of each full list is stored, because children are given relative to the
    // parent. The 2 added bytes are the zero terminator that ends a list.
    sizes.push_back(ov4item::cb_of(ov4item::last_of(list)) + 2);
    needed += sizes.back();
  }
  std::vector<BYTE> block(needed + 9, 0);
  std::memcpy(block.data(), &count, sizeof count);
  UINT at = UINT(sizeof(UINT) * (count + 2));
  std::memcpy(block.data() + sizeof(UINT), &at, sizeof at);
  if (parent) std::memcpy(block.data() + at, parent, parentSize);
  at += parentSize;
  for (UINT i = 0; i < count; ++i) {
    std::memcpy(block.data() + sizeof(UINT) * (i + 2), &at, sizeof at);
    // Copies the item without its terminator: the block was zeroed at the start, so the last two
    // bytes already hold it.
    std::memcpy(block.data() + at, ov4item::last_of(m_lists[i]), sizes[i] - 2);
    at += sizes[i];
  }
  return global_copy(block.data(), block.size(), GMEM_MOVEABLE);
}

HRESULT CMyDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium || !format) return E_INVALIDARG;
  // Aspect and medium are bit masks, so a request naming several media matches as soon as global
  // memory is one of them.
  const bool listed = std::any_of(m_formats.begin(), m_formats.end(), [&](const FORMATETC& f) {
    return f.cfFormat == format->cfFormat && (f.dwAspect & format->dwAspect) && (f.tymed & format->tymed);
  });
  const bool hdrop = format->cfFormat == CF_HDROP && (format->dwAspect & DVASPECT_CONTENT) && (format->tymed & TYMED_HGLOBAL);
  if (!listed && !hdrop) return DV_E_FORMATETC;
  HGLOBAL block = nullptr;
  // The private format and CF_HDROP share one layout, so a drop target can read either with the
  // same parser.
  if (hdrop || format->cfFormat == g_cfOv4Nse) block = drop_block();
  else if (format->cfFormat == g_cfShellIdList) block = id_list_array();
  else if (format->cfFormat == g_cfPreferredDropEffect) block = global_copy(&m_effect, sizeof m_effect, GMEM_FIXED);
  else return DV_E_FORMATETC;  // announced, never rendered
  if (!block) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  // With no release object set, the receiver owns the block and frees it through ReleaseStgMedium.
  // That is why each request renders a new block instead of sharing one.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT CMyDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT CMyDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  if (!(format->dwAspect & DVASPECT_CONTENT)) return DV_E_DVASPECT;
  return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
}

HRESULT CMyDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (!out) return E_INVALIDARG;
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT CMyDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (!format || !medium) return E_INVALIDARG;
  // The preferred drop effect is the only thing that can be stored; it lets a cut or a copy mark
  // the data for whoever pastes it. Any other format or medium is turned down.
  if (format->cfFormat != g_cfPreferredDropEffect || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) return E_NOTIMPL;
  if (GlobalSize(medium->hGlobal) < sizeof(DWORD)) return E_INVALIDARG;
  if (const void* p = GlobalLock(medium->hGlobal)) {
    std::memcpy(&m_effect, p, sizeof m_effect);
    GlobalUnlock(medium->hGlobal);
  }
  // A true release flag hands the medium over to this object, which has copied the value and so
  // frees it at once. When the call fails the medium stays with the caller.
  if (release) ReleaseStgMedium(medium);
  return S_OK;
}

HRESULT CMyDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (!formats) return E_INVALIDARG;
  *formats = nullptr;
  if (direction == DATADIR_SET) return OLE_S_USEREG;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  // The object serves as its own enumerator, so the pointer handed out needs a reference of its
  // own.
  AddRef();
  *formats = static_cast<IEnumFORMATETC*>(this);
  return S_OK;
}

HRESULT CMyDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CMyDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CMyDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT CMyDataObject::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  if (!formats) return E_INVALIDARG;
  // Gives what is left and reports S_FALSE when that is less than asked: with five formats and the
  // cursor at 3, a request for four yields two.
  ULONG given = 0;
  while (given < count && m_cursor < m_formats.size()) formats[given++] = m_formats[m_cursor++];
  if (fetched) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

HRESULT CMyDataObject::Skip(ULONG count) {
  if (m_cursor + count >= m_formats.size()) return S_FALSE;
  m_cursor += count;
  return S_OK;
}

HRESULT CMyDataObject::Reset() {
  m_cursor = 0;
  return S_OK;
}

HRESULT CMyDataObject::Clone(IEnumFORMATETC**) { return E_NOTIMPL; }

// ---- The drop target --------------------------------------------------------------------------------

CMyDropTarget::CMyDropTarget() = default;

CMyDropTarget::~CMyDropTarget() {
  m_pidls.Delete(m_target);
  if (m_folder) m_folder->Release();
}

HRESULT CMyDropTarget::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDropTarget) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IDropTarget*>(this);
  return S_OK;
}

ULONG CMyDropTarget::AddRef() { return ULONG(++m_references); }

ULONG CMyDropTarget::Release() {
  const LONG left = --m_references;
  if (left == 0) delete this;
  return ULONG(left);
}

// The target is the given child or, without one, the folder itself, kept as a full list of its
// own. Making that list can fail and leave it null, which the methods using it test for.
HRESULT CMyDropTarget::Init(CMyShellFolder* folder, LPCITEMIDLIST item) {
  if (!folder) return E_INVALIDARG;
  m_folder = folder;
  m_folder->AddRef();
  m_target = item ? m_pidls.Concatenate(folder->GetPidl(), item) : m_pidls.Copy(folder->GetPidl());
  return S_OK;
}

// Picks exactly one effect: Ctrl with Shift means link, Ctrl alone copy, anything else move. If
// the source does not allow it, copy, move and link are tried in that order: Ctrl with Shift on a
// source allowing copy and move (1 | 2 = 3) gives copy.
DWORD CMyDropTarget::ChooseEffect(DWORD keys, DWORD allowed) {
  if (!allowed) return 0;
  const DWORD wanted = !(keys & MK_CONTROL) ? DROPEFFECT_MOVE : (keys & MK_SHIFT) ? DROPEFFECT_LINK : DROPEFFECT_COPY;
  for (DWORD effect : {wanted, DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_MOVE), DWORD(DROPEFFECT_LINK)})
    if (allowed & effect) return effect;
  return 0;
}

DWORD CMyDropTarget::AcceptedEffects(IDataObject* data) {
  if (!m_target || !data) return 0;
  std::vector<BYTE> block;
  // The private format is tried first, since data from this namespace also answers to CF_HDROP and
  // would otherwise be judged by the rules for files from outside.
  const bool ours = read_format(data, g_cfOv4Nse, block);
  if (!ours && !read_format(data, CF_HDROP, block)) return 0;
  const std::vector<std::u16string> paths = NseDropBlockPaths(block.data(), block.size());
  LPCITEMIDLIST last = ov4item::last_of(m_target);
  const DWORD targetObject = last && m_pidls.IsOV4Pidl(last) ? DWORD(m_pidls.GetObjectType(last)) : DWORD(OT_NONE);
  const DWORD targetContent = last && m_pidls.IsOV4Pidl(last) ? DWORD(m_pidls.GetLibraryType(last)) : DWORD(LT_NONE);
  if (!ours) {
    // Files from outside may land where the target has no object type, or where its content is
    // objects or favourites. One path that is not a library file refuses the whole drop.
    if (targetObject != OT_NONE && targetContent != LT_OBJECTS && targetContent != LT_FAVORITES) return 0;
    for (const std::u16string& path : paths)
      if (GetLibraryTypeFromFilename(CNKTString(path.c_str()).Ansi()) == LT_NONE) return 0;
    return paths.empty() ? 0 : DROPEFFECT_COPY | DROPEFFECT_MOVE;
  }
  // The flags gather what kinds of item occur anywhere in the selection, and the tests after the
  // loop judge the selection as a whole: one unsuitable item refuses all of it.
  bool bad = paths.empty(), root = false, library = false, folder = false, entry = false;
  bool materials = false, lights = false, plants = false;
  for (const std::u16string& path : paths) {
    LPITEMIDLIST parsed = NseParseNamespacePath(path);
    LPCITEMIDLIST item = ov4item::last_of(parsed);
    const DWORD object = item ? DWORD(m_pidls.GetObjectType(item)) : DWORD(OT_NONE);
    if (!parsed || object == OT_NONE || object == 6) bad = true;
    else if (object == OT_ROOTFOLDER) root = true;
    else if (object == OT_LIBRARY) library = true;
    else if (object == OT_FOLDER) folder = true;
    else entry = true;
    if (item) {
      const DWORD content = m_pidls.GetLibraryType(item);
      materials |= content == LT_MATERIALS;
      lights |= content == LT_LIGHTS;
      plants |= content == LT_PLANTS;
    }
    // The item points into the parsed list, so the list is deleted only after its type and content
    // have been read.
    m_pidls.Delete(parsed);
  }
  // Nothing can go into a leaf, a library cannot go into another library, and neither root folders
  // nor paths that fail to parse can be dropped at all.
  if (targetObject == OT_LEAF || (targetObject == OT_LIBRARY && library) || root || bad) return 0;
  bool accept;
  if (targetObject == OT_LIBRARY) accept = true;
  else if (targetObject == OT_ROOTFOLDER) accept = !entry && !folder;
  else accept = targetObject != OT_NONE;
  if (!accept) return 0;
  // Each restricted kind found must match the target's content. As a target has a single content
  // type, a selection mixing materials and lights is refused everywhere.
  if ((materials && targetContent != LT_MATERIALS) || (plants && targetContent != LT_PLANTS) ||
      (lights && targetContent != LT_LIGHTS))
    return 0;
  return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

HRESULT CMyDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  // The data is read and its paths parsed once, on entry. DragOver is called repeatedly while the
  // mouse moves and only uses the stored result.
  m_accepted = AcceptedEffects(data);
  return DragOver(keys, point, effect);
}

HRESULT CMyDropTarget::DragOver(DWORD keys, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect &= m_accepted;
  if (*effect && ChooseEffect(keys, *effect)) return S_OK;
  return E_FAIL;
}

HRESULT CMyDropTarget::DragLeave() {
  m_accepted = 0;
  return S_OK;
}

HRESULT CMyDropTarget::Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  const DWORD chosen = ChooseEffect(keys, *effect);
  if (!chosen || !data) {
    *effect = 0;
    return E_FAIL;
  }
  std::vector<BYTE> block;
  // Same order of formats as in AcceptedEffects, so the paths carried out come from the same block
  // that was judged during the drag.
  if (!read_format(data, g_cfOv4Nse, block) && !read_format(data, CF_HDROP, block)) {
    *effect = 0;
    return DV_E_FORMATETC;
  }
  *effect = chosen;
  // Only a move removes the source; a link is carried out as a copy.
  carry_out(NseDropBlockPaths(block.data(), block.size()), chosen == DROPEFFECT_MOVE);
  // The drop is done here, so the source must not delete what it sent as it would after a move.
  return E_FAIL;
}

// Sorts each path by itself: a library file name goes to the file copy, a path that does not exist
// on disk is taken for a namespace path, and anything else that does exist is shown to the user in
// a message. The library test must come first, as such files exist on disk too.
void CMyDropTarget::carry_out(const std::vector<std::u16string>& paths, bool move) {
  for (const std::u16string& path : paths) {
    const int type = GetLibraryTypeFromFilename(CNKTString(path.c_str()).Ansi());
    if (type != LT_NONE) {
      file_drop(path, move, type);
    } else if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      namespace_drop(path, move);
    } else {
      MessageBoxW(m_folder->GetOwnerWindow(), path.c_str(), theApp.GetNSEString(1014), MB_OK);
    }
  }
}

void CMyDropTarget::file_drop(const std::u16string& path, bool move, int type) {
  const size_t slash = path.find_last_of(u"\\/");
  const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  WCHAR found[MAX_PATH] = {};
  std::u16string destination;
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  // Searched by bare file name, so a library already known is overwritten where it lies, whichever
  // folder the dropped one came from.
  if (toolkit && toolkit->Ov4FindLibraryFile(name.c_str(), found)) {
    destination = found;  // the dropped library replaces its namesake
  } else {
    WCHAR common[MAX_PATH] = {};
    NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false);
    // Trailing backslashes are trimmed because each subfolder added below begins with one.
    std::u16string folder = common;
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    switch (type) {
      case LT_OBJECTS: folder += u"\\Orvista\\Objects"; break;
      case LT_CONTENT: folder += u"\\Orvista\\RPCs"; break;
      case LT_IMAGES: folder += u"\\Orvista\\Images"; break;
      case LT_FAVORITES: folder += u"\\Orvista\\Favorites"; break;
      default: folder += u"\\Orvista\\User Libraries"; break;
    }
    destination = folder;
  }
  std::u16string from = path, to = destination;
  // The shell expects lists of names ended by two zeros. The one appended here and the string's
  // own terminator make up the pair; without it the shell would read on past the name.
  from.push_back(0);
  to.push_back(0);
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = m_folder->GetOwnerWindow();
  operation.wFunc = move ? FO_MOVE : FO_COPY;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  // The operation can be undone, and as confirmations are not switched off, the shell still asks
  // before replacing a file. The progress title is used only together with the simple progress
  // flag.
  operation.fFlags = FOF_SIMPLEPROGRESS | FOF_ALLOWUNDO;
  operation.lpszProgressTitle = u"Progress";
  SHFileOperationW(&operation);
}

void CMyDropTarget::namespace_drop(const std::u16string& path, bool move) {
  if (!m_target) return;
  LPITEMIDLIST source = NseParseNamespacePath(path);
  if (!source) return;
  // The destination is the target list with the source's last item appended, so the entry keeps
  // its name in the new place.
  LPITEMIDLIST destination = m_pidls.Concatenate(m_target, ov4item::last_of(source));
  // A refreshed list, when there is one, takes the place of the one just built, which is freed
  // here so that a single list remains to delete at the end.
  if (LPITEMIDLIST fresh = destination ? GetRefreshedPidl(destination) : nullptr) {
    m_pidls.Delete(destination);
    destination = fresh;
  }
  if (destination) {
    CLibraryControl control(m_folder);
    control.SetParentWindow(m_folder->GetOwnerWindow());
    // Both lists must stay alive until the transfer has finished, so they are deleted only at the
    // end. The transfer runs only if AllowOverwrite agrees; a copy differs from a move just by the
    // flag that keeps the source.
    LPCITEMIDLIST from = m_pidls.GetPointerToRoot(source), to = m_pidls.GetPointerToRoot(destination);
    if (from && to && control.AllowOverwrite(from, to))
      control.TransferItem(from, to, move ? kTransferReplace : kTransferReplace | kTransferKeepSource);
  }
  m_pidls.Delete(destination);
  m_pidls.Delete(source);
}

HRESULT NseMakeDataObject(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items, REFIID iid, void** object) {
  auto* made = new CMyDataObject();
  HRESULT hr = made->Init(folder, count, items);
  if (SUCCEEDED(hr)) hr = made->QueryInterface(iid, object);
  // Drops the reference from construction. After success the caller's interface pointer keeps the
  // object alive; after a failure this deletes it together with whatever Init had already taken.
  made->Release();
  return hr;
}

HRESULT NseMakeDropTarget(CMyShellFolder* folder, LPCITEMIDLIST item, REFIID iid, void** object) {
  auto* made = new CMyDropTarget();
  HRESULT hr = made->Init(folder, item);
  if (SUCCEEDED(hr)) hr = made->QueryInterface(iid, object);
  // Same ownership as for the data object: the caller holds the only reference left, or the object
  // is gone if a step failed.
  made->Release();
  return hr;
}
