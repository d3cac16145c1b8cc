// The shell-link object and its file format.
#include "win32/shlwapi.h"
#include "win32/shobjidl.h"

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/text.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// Also the signature of the file format: serialise writes these 16 bytes after the header size,
// and parse refuses a file without them.
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellView = {0x000214E3, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ICommDlgBrowser = {0x000214F1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellBrowser = {0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IContextMenu2 = {0x000214F4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IContextMenu3 = {0xBCFCE0A0, 0xEC17, 0x11D0, {0x8D, 0x10, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x19}};
const IID IID_IShellIcon = {0x000214E5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IQueryAssociations = {0xC46CA590, 0x3C3F, 0x11D2, {0xBE, 0xE6, 0x00, 0x00, 0xF8, 0x05, 0xCA, 0x57}};
const IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFolder = {0x000214EA, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The 76 bytes are 4 for this size, 16 for the class id, 4 for the flags, 36 skipped, 4 for the
// show command, 2 for the hotkey and 10 at the end.
constexpr DWORD kHeaderSize = 0x4C;
// Each bit but the last announces a section after the header, and the sections follow in the order
// of the bits. kIsUnicode instead selects how the strings are stored.
constexpr DWORD kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8, kHasWorkingDir = 0x10,
                kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80;
// A shortcut file is small; a larger one is not read.
constexpr size_t kMaxFile = 1 << 20;

// Bytes read in order, each read checked against what is left.
struct Reader {
  // A reference, so the bytes must outlive the reader.
  const std::vector<BYTE>& b;
  size_t at = 0;
  bool take(void* out, size_t n) {
    // The position never passes the end, so the subtraction cannot wrap. Adding n to the position
    // instead could overflow for a huge n.
    if (n > b.size() - at) return false;
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (n) std::memcpy(out, b.data() + at, n);
    at += n;
    return true;
  }
  bool skip(size_t n) {
    if (n > b.size() - at) return false;
    at += n;
    return true;
  }
};

bool read_string(Reader& r, bool unicode, std::u16string& out) {
  // The count is in characters and no terminator is stored: five characters take 12 bytes with the
  // count in Unicode, 7 in the ANSI form.
  WORD count = 0;
  if (!r.take(&count, 2)) return false;
  if (unicode) {
    out.assign(count, u'\0');
    return r.take(out.data(), size_t(count) * 2);
  }
  std::string narrow(count, '\0');
  if (!r.take(narrow.data(), count)) return false;
  out = ansi_to_utf16(narrow);
  return true;
}

// A list whose items lie within size bytes and end with a terminator there.
bool valid_list(const BYTE* p, size_t size) {
  size_t at = 0;
  for (;;) {
    // Even the terminator needs two bytes. With 12 bytes, an item of 10 and the terminator fit;
    // with 10 bytes the same item leaves no room and the list is refused.
    if (size - at < 2) return false;
    USHORT cb = 0;
    std::memcpy(&cb, p + at, 2);
    if (cb == 0) return true;
    // A length below 2 would not cover its own field. Refusing it also means each round moves
    // forward, so the loop ends.
    if (cb < 2 || cb > size - at) return false;
    at += cb;
  }
}

// Values go out as they lie in memory, the same way Reader copies them back in.
void put(std::vector<BYTE>& out, const void* p, size_t n) {
  out.insert(out.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
}

// One object behind three interfaces, with a single reference count and one set of fields. Text is
// kept as UTF-16 and the target as an item ID list, never as a path; the ANSI methods convert at
// the edge. Setters mark the object changed, and a successful Load or Save clears the mark.
class ShellLink final : public IShellLinkW, public IPersistFile, public IShellLinkA {
 public:
  ShellLink() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each interface is a different base with its own address, so the cast matters. IUnknown is
    // answered through IShellLinkW every time, because COM compares objects by that pointer.
    if (iid == IID_IUnknown || iid == IID_IShellLinkW) *object = static_cast<IShellLinkW*>(this);
    else if (iid == IID_IPersistFile || iid == IID_IPersist) *object = static_cast<IPersistFile*>(this);
    else if (iid == IID_IShellLinkA) *object = static_cast<IShellLinkA*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++m_refs); }
  ULONG Release() override {
    // The count is kept in a local because the member is gone once the object deletes itself.
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return ULONG(left);
  }

  // IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
  // The file is read whole and closed before parsing. Since parse stores nothing until all of it
  // is accepted, a failed load leaves the fields, the file name and the changed mark as they were.
  HRESULT Load(LPCOLESTR fileName, DWORD) override {
    if (!fileName) return E_INVALIDARG;
    HANDLE f = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    const DWORD size = GetFileSize(f, nullptr);
    std::vector<BYTE> bytes;
    // The size is tested before the buffer is made, so a failed size query or a large file does
    // not lead to a big allocation.
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxFile;
    if (ok) {
      bytes.resize(size);
      DWORD got = 0;
      // A short read counts as failure, as parse needs the whole file.
      ok = ReadFile(f, bytes.data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(f);
    if (!ok || !parse(bytes)) return E_FAIL;
    m_file = fileName;
    m_dirty = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR fileName, BOOL remember) override {
    // No name means the file last loaded or remembered; if there is none either, the call is
    // refused.
    const std::u16string name = fileName ? std::u16string(fileName) : m_file;
    if (name.empty()) return E_INVALIDARG;
    const std::vector<BYTE> bytes = serialise();
    HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD wrote = 0;
    const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    CloseHandle(f);
    if (!ok) return E_FAIL;
    // Saving under another name without remember writes a copy, and later saves without a name
    // still go to the earlier file.
    if (remember || !fileName) m_file = name;
    m_dirty = false;
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  // The caller frees the string with CoTaskMemFree. With no current file it still gets an empty
  // string, and S_FALSE tells the two cases apart.
  HRESULT GetCurFile(LPOLESTR* fileName) override {
    if (!fileName) return E_POINTER;
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc((m_file.size() + 1) * 2));
    if (!*fileName) return E_OUTOFMEMORY;
    std::memcpy(*fileName, m_file.c_str(), (m_file.size() + 1) * 2);
    return m_file.empty() ? S_FALSE : S_OK;
  }

  // IShellLinkW
  HRESULT GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* findData, DWORD) override {
    if (!file || size <= 0) return E_INVALIDARG;
    // Emptied first, so a caller that gets S_FALSE still holds a valid string.
    file[0] = 0;
    WCHAR path[MAX_PATH] = {};
    // A target may be a shell item without a file path; that is S_FALSE, not an error.
    if (m_target.empty() || !SHGetPathFromIDListW(target(), path)) return S_FALSE;
    lstrcpynW(file, path, size);
    if (findData) {
      // The record stays all zero when the target no longer exists, and the call still succeeds
      // with the stored path.
      std::memset(findData, 0, sizeof *findData);
      HANDLE h = FindFirstFileW(path, findData);
      if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
    return S_OK;
  }
  // The caller gets its own copy and frees it, so later changes to the link do not reach it.
  HRESULT GetIDList(LPITEMIDLIST* list) override {
    if (!list) return E_POINTER;
    *list = m_target.empty() ? nullptr : ILClone(target());
    return *list ? S_OK : S_FALSE;
  }
  HRESULT SetIDList(LPCITEMIDLIST list) override {
    if (!list) return E_INVALIDARG;
    // The size includes the terminator, so m_target is a complete list that can be passed on as it
    // is.
    const UINT size = ILGetSize(list);
    m_target.assign(reinterpret_cast<const BYTE*>(list), reinterpret_cast<const BYTE*>(list) + size);
    m_dirty = true;
    return S_OK;
  }
  // The text getters cut the text to the caller's size and still end it with a terminator.
  HRESULT GetDescription(LPWSTR name, int size) override { return copy_out(m_name, name, size); }
  HRESULT SetDescription(LPCWSTR name) override { return set(m_name, name); }
  HRESULT GetWorkingDirectory(LPWSTR dir, int size) override { return copy_out(m_workingDir, dir, size); }
  HRESULT SetWorkingDirectory(LPCWSTR dir) override { return set(m_workingDir, dir); }
  HRESULT GetArguments(LPWSTR args, int size) override { return copy_out(m_arguments, args, size); }
  HRESULT SetArguments(LPCWSTR args) override { return set(m_arguments, args); }
  HRESULT GetHotkey(WORD* hotkey) override {
    if (!hotkey) return E_POINTER;
    *hotkey = m_hotkey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hotkey) override {
    m_hotkey = hotkey;
    m_dirty = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* showCmd) override {
    if (!showCmd) return E_POINTER;
    *showCmd = m_showCmd;
    return S_OK;
  }
  HRESULT SetShowCmd(int showCmd) override {
    m_showCmd = showCmd;
    m_dirty = true;
    return S_OK;
  }
  // Merely checks that the target is there; it does not search for a moved file or change the
  // link. A target without a file path has nothing to check and counts as found.
  HRESULT Resolve(HWND, DWORD) override {
    if (m_target.empty()) return E_FAIL;
    WCHAR path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(target(), path)) return S_OK;
    return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
  }
  HRESULT SetPath(LPCWSTR file) override {
    if (!file) return E_INVALIDARG;
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) return E_FAIL;
    // ParseDisplayName takes a writable string, so it is given a copy.
    std::u16string name = file;
    LPITEMIDLIST list = nullptr;
    const HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr);
    desktop->Release();
    if (FAILED(hr)) return hr;
    // The bytes are copied into m_target, so the parsed list can be freed straight after. When
    // parsing fails this point is not reached and the old target stays.
    SetIDList(list);
    CoTaskMemFree(list);
    return S_OK;
  }

  // IShellLinkA: the same fields through the ANSI code page.
  HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATAA* findData, DWORD flags) override {
    if (!file || size <= 0) return E_INVALIDARG;
    WCHAR wide[MAX_PATH] = {};
    WIN32_FIND_DATAW found{};
    // The wide method does the work and find data is asked for just when the caller wants it. On
    // S_FALSE the wide buffer is empty, so the caller's text becomes empty too.
    const HRESULT hr = GetPath(wide, MAX_PATH, findData ? &found : nullptr, flags);
    copy_out_ansi(wide, file, size);
    if (findData) {
      // Only the attributes, size and long name are carried over; the rest of the record stays
      // zero.
      std::memset(findData, 0, sizeof *findData);
      findData->dwFileAttributes = found.dwFileAttributes;
      findData->nFileSizeLow = found.nFileSizeLow;
      findData->nFileSizeHigh = found.nFileSizeHigh;
      lstrcpynA(findData->cFileName, utf16_to_ansi(found.cFileName).c_str(), MAX_PATH);
    }
    return hr;
  }
  HRESULT GetDescription(LPSTR name, int size) override { return copy_out_ansi(m_name, name, size); }
  HRESULT SetDescription(LPCSTR name) override { return set(m_name, name); }
  HRESULT GetWorkingDirectory(LPSTR dir, int size) override { return copy_out_ansi(m_workingDir, dir, size); }
  HRESULT SetWorkingDirectory(LPCSTR dir) override { return set(m_workingDir, dir); }
  HRESULT GetArguments(LPSTR args, int size) override { return copy_out_ansi(m_arguments, args, size); }
  HRESULT SetArguments(LPCSTR args) override { return set(m_arguments, args); }
  HRESULT SetPath(LPCSTR file) override {
    if (!file) return E_INVALIDARG;
    // The converted string is a temporary that lives until the call returns, long enough because
    // the wide method copies it.
    return SetPath(ansi_to_utf16(file).c_str());
  }

 private:
  // Private, so the object cannot sit on the stack or be deleted from outside; Release is the way
  // it ends.
  ~ShellLink() = default;

  // The size counts bytes of the converted text, which can be more than the number of UTF-16
  // characters.
  static HRESULT copy_out_ansi(const std::u16string& text, LPSTR out, int size) {
    if (!out || size <= 0) return E_INVALIDARG;
    lstrcpynA(out, utf16_to_ansi(text).c_str(), size);
    return S_OK;
  }
  // Null clears the field. The text type selects this or the wide overload, so both setter
  // families share the same fields.
  HRESULT set(std::u16string& field, LPCSTR text) {
    field = text ? ansi_to_utf16(text) : u"";
    m_dirty = true;
    return S_OK;
  }

  // A view into m_target, good until that vector changes. Callers test for an empty vector first,
  // as there is then no terminator to find.
  LPCITEMIDLIST target() const { return reinterpret_cast<LPCITEMIDLIST>(m_target.data()); }

  static HRESULT copy_out(const std::u16string& text, LPWSTR out, int size) {
    if (!out || size <= 0) return E_INVALIDARG;
    lstrcpynW(out, text.c_str(), size);
    return S_OK;
  }
  HRESULT set(std::u16string& field, LPCWSTR text) {
    field = text ? text : u"";
    m_dirty = true;
    return S_OK;
  }

  // Reads the sections in file order into locals and moves them to the members at the end, so a
  // file refused halfway changes nothing.
  bool parse(const std::vector<BYTE>& bytes) {
    Reader r{bytes};
    DWORD headerSize = 0, flags = 0;
    CLSID clsid{};
    // The reads are chained with ||, so each happens only if the one before it succeeded, and
    // their order is the order in the file.
    if (!r.take(&headerSize, 4) || headerSize != kHeaderSize || !r.take(&clsid, 16) || clsid != CLSID_ShellLink ||
        !r.take(&flags, 4))
      return false;
    int showCmd = 0;
    WORD hotkey = 0;
    // Attributes, three times and the file size, then the icon index.
    if (!r.skip(4 + 24 + 4 + 4) || !r.take(&showCmd, 4) || !r.take(&hotkey, 2) || !r.skip(10)) return false;
    std::vector<BYTE> target;
    if (flags & kHasIdList) {
      WORD size = 0;
      if (!r.take(&size, 2)) return false;
      target.resize(size);
      // A list of size zero passes the read but fails valid_list, so a file that announces a list
      // must hold at least its terminator.
      if (!r.take(target.data(), size) || !valid_list(target.data(), size)) return false;
      // Drops bytes after the terminator. ILGetSize walks until it meets one, so this must come
      // after valid_list has shown that one lies within the bytes.
      target.resize(ILGetSize(reinterpret_cast<LPCITEMIDLIST>(target.data())));
    }
    if (flags & kHasLinkInfo) {
      DWORD size = 0;
      // The size counts its own four bytes, which are already read. A smaller value would wrap in
      // the subtraction.
      if (!r.take(&size, 4) || size < 4 || !r.skip(size - 4)) return false;
    }
    const bool unicode = flags & kIsUnicode;
    std::u16string name, relative, workingDir, arguments, icon;
    if ((flags & kHasName) && !read_string(r, unicode, name)) return false;
    // Read so that the reader stands at the next string; its text is not kept.
    if ((flags & kHasRelativePath) && !read_string(r, unicode, relative)) return false;
    if ((flags & kHasWorkingDir) && !read_string(r, unicode, workingDir)) return false;
    if ((flags & kHasArguments) && !read_string(r, unicode, arguments)) return false;
    if ((flags & kHasIconLocation) && !read_string(r, unicode, icon)) return false;
    m_target = std::move(target);
    m_name = name;
    m_workingDir = workingDir;
    m_arguments = arguments;
    m_showCmd = showCmd;
    m_hotkey = hotkey;
    return true;
  }

  // Writes the layout that parse reads. A flag is set just for a field with content, and the same
  // test decides below whether its section is written, so the two must stay in step.
  std::vector<BYTE> serialise() const {
    std::vector<BYTE> out;
    DWORD flags = kIsUnicode;
    if (!m_target.empty()) flags |= kHasIdList;
    if (!m_name.empty()) flags |= kHasName;
    if (!m_workingDir.empty()) flags |= kHasWorkingDir;
    if (!m_arguments.empty()) flags |= kHasArguments;
    const DWORD header = kHeaderSize;
    put(out, &header, 4);
    put(out, &CLSID_ShellLink, 16);
    put(out, &flags, 4);
    out.resize(out.size() + 4 + 24 + 4 + 4, 0);  // attributes, times, size, icon index
    put(out, &m_showCmd, 4);
    put(out, &m_hotkey, 2);
    out.resize(out.size() + 10, 0);
    if (!m_target.empty()) {
      const WORD size = WORD(m_target.size());
      put(out, &size, 2);
      put(out, m_target.data(), m_target.size());
    }
    // The order has to match the order of reading in parse, because the strings carry no names of
    // their own.
    for (const std::u16string* s : {&m_name, &m_workingDir, &m_arguments}) {
      if (s->empty()) continue;
      // The count field has 16 bits, so longer text is cut: 70000 characters are written as 65535.
      const WORD count = WORD(std::min<size_t>(s->size(), 0xFFFF));
      put(out, &count, 2);
      put(out, s->data(), size_t(count) * 2);
    }
    out.resize(out.size() + 4, 0);  // the terminal block of the extra data
    return out;
  }

  // Starts at one, the creator's own reference, which create_shell_link gives up.
  std::atomic<LONG> m_refs{1};
  std::vector<BYTE> m_target;  // the target's list with its terminator, or empty
  // The last of these is the current file's path and is not part of the saved data.
  std::u16string m_name, m_workingDir, m_arguments, m_file;
  int m_showCmd = 1;  // SW_SHOWNORMAL
  WORD m_hotkey = 0;
  bool m_dirty = false;
};

}  // namespace

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // When an owner is given, releasing it disposes of the storage, so the memory must not be freed
  // here as well.
  if (medium->pUnkForRelease) medium->pUnkForRelease->Release();
  else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) GlobalFree(medium->hGlobal);
  // Clearing both pointers makes a second call on the same medium do nothing.
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

HRESULT ovw::create_shell_link(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An outer object is refused because this class answers IUnknown itself and passes nothing on.
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* link = new ShellLink;
  const HRESULT hr = link->QueryInterface(iid, object);
  // QueryInterface added the caller's reference, so this leaves exactly one. If the interface was
  // refused, the count drops to zero and the object is deleted.
  static_cast<IShellLinkW*>(link)->Release();
  return hr;
}
