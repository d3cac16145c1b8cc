// The drop targets' base: the dragged item out of the data object, and its kind.
#include <browser2/OV4BaseDropTarget.h>

#include <browser2/OV4.h>
#include <browser2/OV4ShellIDListArray.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>
#include <win32/heap.h>


namespace {

// Takes the dragged item out of an OLE data object as a shell item ID list and sorts it into a
// drop kind. GetLibraryTypeFromDO extracts the list on its first call and keeps it in
// m_pCurrentPidl, so later calls ignore their data object until FreeCurrentPidl has run. File
// extensions are tested first, and the library and object type of the last item decide the rest.
CLIPFORMAT shell_id_list_format() {
  static const CLIPFORMAT format = CLIPFORMAT(RegisterClipboardFormatW(CFSTR_SHELLIDLIST));
  return format;
}

bool extension_is(LPCITEMIDLIST list, std::initializer_list<const char16_t*> extensions) {
  CString name;
  if (!list || !GetStringFromPidl(list, SHGDN_FORPARSING, name)) return false;
  const CNKTString extension = NKTGetFileExtension(name);
  for (const char16_t* e : extensions)
    if (lstrcmpiW(extension.Wide(), e) == 0) return true;
  return false;
}

}  // namespace

COV4BaseDropTarget::COV4BaseDropTarget() : m_pPidlMgr(new CPidlMgr) {}

COV4BaseDropTarget::~COV4BaseDropTarget() {
  FreeCurrentPidl();
  delete m_pPidlMgr;
}

// Setting the pointer to null lets the next GetLibraryTypeFromDO extract again and keeps the
// destructor from deleting the same list twice.
void COV4BaseDropTarget::FreeCurrentPidl() {
  m_pPidlMgr->Delete(m_pCurrentPidl);
  m_pCurrentPidl = nullptr;
}

void COV4BaseDropTarget::InitFormatEtc(FORMATETC& format, DWORD medium, CLIPFORMAT clipboardFormat) {
  format = FORMATETC{};
  format.cfFormat = clipboardFormat;
  format.ptd = nullptr;
  format.dwAspect = DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = medium;
}

// The caller owns the returned list.
LPITEMIDLIST COV4BaseDropTarget::ExtractPidl(COleDataObject* data) {
  OV4_TRACE();
  if (!data) return nullptr;
  FORMATETC format;
  InitFormatEtc(format, TYMED_HGLOBAL, shell_id_list_format());
  if (!data->IsDataAvailable(format.cfFormat, &format)) return nullptr;
  STGMEDIUM medium{};
  if (!data->GetData(format.cfFormat, &medium, &format)) return nullptr;
  LPITEMIDLIST list = nullptr;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    if (const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
      list = OV4PidlFromShellIDListArray(block, GlobalSize(medium.hGlobal));
      GlobalUnlock(medium.hGlobal);
    }
  }
  // A successful GetData leaves the medium to the receiver, so it is released whether or not a
  // list was read.
  ReleaseStgMedium(&medium);
  if (!list) return nullptr;
  if (m_pPidlMgr->IsOV4Pidl(m_pPidlMgr->GetLastItem(list))) return list;
  // A resolved shortcut replaces the original only when it ends in an OV4 item; one of the two
  // lists is deleted and the other returned.
  if (LPITEMIDLIST resolved = ResolveNSEShortcut(list)) {
    if (m_pPidlMgr->IsOV4Pidl(m_pPidlMgr->GetLastItem(resolved))) {
      m_pPidlMgr->Delete(list);
      return resolved;
    }
    m_pPidlMgr->Delete(resolved);
  }
  return list;
}

BOOL COV4BaseDropTarget::IsPidlRPC(LPCITEMIDLIST list) { return extension_is(list, {u"rpc"}); }

BOOL COV4BaseDropTarget::IsPidlImage(LPCITEMIDLIST list) {
  return extension_is(list, {u"tif", u"tiff", u"bmp", u"tga", u"jpg", u"jpeg", u"jp2"});
}

int COV4BaseDropTarget::GetLibraryTypeFromDO(COleDataObject* data) {
  OV4_TRACE();
  if (!m_pCurrentPidl) m_pCurrentPidl = ExtractPidl(data);
  if (!m_pCurrentPidl) return OV4_DROP_NOTHING;
  if (IsPidlRPC(m_pCurrentPidl)) return OV4_DROP_RPC;
  if (IsPidlImage(m_pCurrentPidl)) return OV4_DROP_IMAGE;
  LPITEMIDLIST last = m_pPidlMgr->GetLastItem(m_pCurrentPidl);
  const int library = m_pPidlMgr->GetLibraryType(last), object = m_pPidlMgr->GetObjectType(last);
  // Containers are turned down before the library type is looked at, since they can belong to an
  // accepted library.
  if (object == OT_ROOTFOLDER || object == OT_LIBRARY || object == OT_FOLDER) return OV4_DROP_NOTHING;
  switch (library) {
    case LT_MATERIALS:
    case LT_LIGHTS:
    case LT_PLANTS:
    case LT_ROOTFILE1:
    case LT_ROOTFILE2: return library;
  }
  return OV4_DROP_NOTHING;
}
