/*
 * Reads, writes, deletes, copies and enumerates Windows registry keys and values, answering false
 * on failure. The single-value calls open the key, use it and close it again, and the writing ones
 * create a missing key on the way. Enumeration does keep state: OpenKeyForEnum stores an open key
 * and two zeroed indexes in the object, EnumValue and EnumSubKey advance them, and a failed step,
 * a new open or the destructor closes the key. CopyKey works on that same state and so ends an
 * enumeration in progress on its object, while DeleteKey walks with an object of its own.
 * CNKTStringRegistry forwards its calls to a CNKTRegistry member.
 */
#include "nkt/registry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kStringBytes = 32766;  // room for 16383 characters, followed by a terminator
constexpr DWORD kNameChars = 32766;

// Lets callers pass null for a subkey or value name, so the code below needs no null checks of its
// own.
const WCHAR* name_or_empty(const WCHAR* name) { return name ? name : u""; }

// Opens root\subKey; null on failure.
HKEY open_key(HKEY root, const WCHAR* subKey, REGSAM access) {
  // The caller owns the returned handle and has to close it with RegCloseKey.
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, name_or_empty(subKey), 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// Opens the key if it exists and otherwise creates it together with any missing parent keys. The
// caller closes the handle.
HKEY create_key(HKEY root, const WCHAR* subKey, REGSAM access) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, name_or_empty(subKey), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// The size is in bytes, not characters. Since the key is created first, a failed write can still
// leave a new key behind.
bool write_value(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = create_key(root, subKey, KEY_SET_VALUE);
  if (!key) return false;
  LSTATUS r = RegSetValueExW(key, name_or_empty(name), 0, type, data, size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// Subkey "A" and name "B" give "A\B", a path relative to the same root, as the recursive delete
// and copy need.
CNKTString join(const WCHAR* subKey, const CNKTString& name) {
  CNKTString path(name_or_empty(subKey));
  path += u"\\";
  path += name;
  return path;
}

}  // namespace

CNKTRegistry::CNKTRegistry() : m_subKeyIndex(0), m_valueIndex(0), m_enumKey(nullptr) {}

CNKTRegistry::~CNKTRegistry() { close_enum(); }

// Clearing the pointer makes a second call harmless and makes EnumValue and EnumSubKey answer
// false until the next OpenKeyForEnum.
void CNKTRegistry::close_enum() {
  if (m_enumKey) RegCloseKey(m_enumKey);
  m_enumKey = nullptr;
}

bool CNKTRegistry::WriteString(HKEY root, const WCHAR* subKey, const WCHAR* name, const WCHAR* text) {
  const WCHAR* t = text ? text : u"";
  return write_value(root, subKey, name, REG_SZ, reinterpret_cast<const BYTE*>(t), DWORD(lstrlenW(t)) * 2);
}

// A value of more than 32766 bytes does not fit and counts as a failed read. On failure text is
// left as it was.
bool CNKTRegistry::ReadString(HKEY root, const WCHAR* subKey, const WCHAR* name, CNKTString& text) {
  HKEY key = open_key(root, subKey, KEY_QUERY_VALUE);
  if (!key) return false;
  std::vector<WCHAR> buffer(kStringBytes / 2 + 1, 0);  // the last unit stays the terminator
  DWORD size = kStringBytes;
  DWORD type = 0;
  LSTATUS r = RegQueryValueExW(key, name_or_empty(name), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                               &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return false;
  text = buffer.data();
  return true;
}

// On return text is usable either way: it holds the stored value or the default. False means only
// that the default could not be stored. Any failed read leads to the write, not just a missing
// value.
bool CNKTRegistry::ReadOrCreateString(HKEY root, const WCHAR* subKey, const WCHAR* name, CNKTString& text,
                                      const WCHAR* defaultText) {
  if (ReadString(root, subKey, name, text)) return true;
  text = defaultText ? defaultText : u"";
  return WriteString(root, subKey, name, defaultText);
}

// The buffer starts as zeros, so a shorter value is zero-extended: the two stored bytes 05 01 read
// as 261. A value longer than four bytes fails, and value is then left untouched.
bool CNKTRegistry::ReadDWORD(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD& value) {
  HKEY key = open_key(root, subKey, KEY_QUERY_VALUE);
  if (!key) return false;
  BYTE data[4] = {};
  DWORD size = sizeof data;
  LSTATUS r = RegQueryValueExW(key, name_or_empty(name), nullptr, nullptr, data, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || size > 4) return false;
  std::memcpy(&value, data, 4);
  return true;
}

bool CNKTRegistry::ReadOrCreateDWORD(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD& value,
                                     DWORD defaultValue) {
  if (ReadDWORD(root, subKey, name, value)) return true;
  value = defaultValue;
  return WriteDWORD(root, subKey, name, defaultValue);
}

bool CNKTRegistry::WriteDWORD(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD value) {
  return write_value(root, subKey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

bool CNKTRegistry::WriteBinary(HKEY root, const WCHAR* subKey, const WCHAR* name, const BYTE* bytes, DWORD count) {
  return write_value(root, subKey, name, REG_BINARY, bytes, count);
}

// On success the caller owns the block and releases it with std::free. On failure count is 0 and
// bytes is not assigned.
bool CNKTRegistry::ReadBinary(HKEY root, const WCHAR* subKey, const WCHAR* name, BYTE*& bytes, DWORD& count) {
  count = 0;
  HKEY key = open_key(root, subKey, KEY_QUERY_VALUE);
  if (!key) return false;
  DWORD size = 0;
  bool ok = false;
  if (RegQueryValueExW(key, name_or_empty(name), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    // An empty value still gets a one-byte block, because malloc(0) may return null and would look
    // like a failed allocation. The caller then receives a valid pointer with a count of 0.
    BYTE* block = static_cast<BYTE*>(std::malloc(size ? size : 1));
    // The second query stores the size actually read in got. If the value has grown since the
    // first query, the call fails and the block is freed.
    DWORD got = size;
    if (block && RegQueryValueExW(key, name_or_empty(name), nullptr, nullptr, block, &got) == ERROR_SUCCESS) {
      bytes = block;
      count = got;
      ok = true;
    } else {
      std::free(block);
    }
  }
  RegCloseKey(key);
  return ok;
}

// False also when the key itself cannot be opened for reading values.
bool CNKTRegistry::ValueExists(HKEY root, const WCHAR* subKey, const WCHAR* name) {
  HKEY key = open_key(root, subKey, KEY_QUERY_VALUE);
  if (!key) return false;
  BYTE data[4];
  DWORD size = sizeof data;
  LSTATUS r = RegQueryValueExW(key, name_or_empty(name), nullptr, nullptr, data, &size);
  RegCloseKey(key);
  return r != ERROR_FILE_NOT_FOUND;  // a value too large for the buffer still exists
}

// Asks for full access, so a key that grants less than that gives false even if its values could
// be read.
bool CNKTRegistry::DeleteValue(HKEY root, const WCHAR* subKey, const WCHAR* name) {
  HKEY key = open_key(root, subKey, KEY_ALL_ACCESS);
  if (!key) return false;
  LSTATUS r = RegDeleteValueW(key, name_or_empty(name));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. Each level of the
// recursion has its own walker, so the levels do not disturb each other's enumeration.
bool CNKTRegistry::DeleteKey(HKEY root, const WCHAR* subKey) {
  CNKTRegistry walker;
  CNKTString name;
  // Each deletion moves the remaining values down while the index moves up: of a, b and c, the
  // loop may delete a and c and pass over b.
  if (walker.OpenKeyForEnum(root, subKey)) {
    // Values the advancing index passes over go with the key itself below.
    while (walker.EnumValue(name)) DeleteValue(root, subKey, name);
  }
  if (walker.OpenKeyForEnum(root, subKey)) {
    while (walker.EnumSubKey(name)) {
      // A subkey that cannot go would come first again for ever; the key then stays, and so does
      // the false answer.
      if (!DeleteKey(root, join(subKey, name))) break;
      // Reopening sets the index back to 0. The subkeys have moved down after the deletion, so a
      // continued enumeration would skip some of them.
      if (!walker.OpenKeyForEnum(root, subKey)) break;
    }
  }
  // Failures above need no flag of their own: a subkey left behind makes this call fail too.
  return RegDeleteKeyW(root, name_or_empty(subKey)) == ERROR_SUCCESS;
}

bool CNKTRegistry::CopyKey(HKEY sourceRoot, const WCHAR* sourceSubKey, HKEY destRoot, const WCHAR* destSubKey,
                           bool overwrite) {
  // The enumeration key supplies the value names; a second handle, source, is used to read their
  // data.
  if (!OpenKeyForEnum(sourceRoot, sourceSubKey)) return false;
  HKEY source = open_key(sourceRoot, sourceSubKey, KEY_QUERY_VALUE);
  if (!source) {
    close_enum();
    return false;
  }
  HKEY dest = create_key(destRoot, destSubKey, KEY_SET_VALUE);
  if (!dest) {
    RegCloseKey(source);
    close_enum();
    return false;
  }
  bool ok = true;
  CNKTString name;
  while (EnumValue(name)) {
    // A value already in the destination is kept and does not count as a failure.
    if (!overwrite && ValueExists(destRoot, destSubKey, name)) continue;
    DWORD size = 0;
    DWORD type = 0;
    // The first query finds the size and the second fetches the data. A value that cannot be
    // copied makes the result false, but the remaining ones are still copied.
    if (RegQueryValueExW(source, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    std::vector<BYTE> data(size ? size : 1);
    if (RegQueryValueExW(source, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    if (RegSetValueExW(dest, name, 0, type, data.data(), size) != ERROR_SUCCESS) {
      OutputDebugStringW(u"Failed to write value\n");
      ok = false;
    }
  }
  RegCloseKey(source);
  RegCloseKey(dest);

  // EnumValue closed the key when it ran out of values, so it has to be opened again before the
  // subkeys can be listed.
  if (OpenKeyForEnum(sourceRoot, sourceSubKey)) {
    while (EnumSubKey(name)) {
      CNKTString from = join(sourceSubKey, name);
      CNKTString to = join(destSubKey, name);
      CNKTString unnamed;
      if (!ReadString(sourceRoot, from, u"", unnamed)) unnamed.Empty();
      if (!WriteString(destRoot, to, u"", unnamed)) ok = false;
      // The recursion needs its own object; calling CopyKey on this one would close the
      // enumeration this loop is still using.
      CNKTRegistry child;
      if (!child.CopyKey(sourceRoot, from, destRoot, to, overwrite)) ok = false;
    }
  } else {
    ok = false;
  }
  return ok;
}

// Starts over from the first subkey and value and closes any key still open from an earlier
// enumeration.
bool CNKTRegistry::OpenKeyForEnum(HKEY root, const WCHAR* subKey) {
  m_subKeyIndex = 0;
  m_valueIndex = 0;
  close_enum();
  m_enumKey = open_key(root, subKey, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
  return m_enumKey != nullptr;
}

// The end of the list and a real error both give false and close the key, so a further pass needs
// OpenKeyForEnum again.
bool CNKTRegistry::EnumSubKey(CNKTString& name) {
  if (!m_enumKey) return false;
  // Stepping to a subkey restarts the value enumeration, whereas EnumValue leaves the subkey index
  // alone.
  m_valueIndex = 0;
  std::vector<WCHAR> buffer(kNameChars + 1, 0);
  DWORD length = kNameChars;
  if (RegEnumKeyExW(m_enumKey, DWORD(m_subKeyIndex), buffer.data(), &length, nullptr, nullptr, nullptr,
                    nullptr) != ERROR_SUCCESS) {
    close_enum();
    return false;
  }
  ++m_subKeyIndex;
  name = buffer.data();
  return true;
}

bool CNKTRegistry::EnumValue(CNKTString& name, DWORD* type) {
  if (!m_enumKey) return false;
  std::vector<WCHAR> buffer(kNameChars + 1, 0);
  DWORD length = kNameChars;
  DWORD t = 0;
  // No data is requested, so the size of a value does not matter here.
  if (RegEnumValueW(m_enumKey, DWORD(m_valueIndex), buffer.data(), &length, nullptr, &t, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    close_enum();
    return false;
  }
  ++m_valueIndex;
  name = buffer.data();
  if (type) *type = t;
  return true;
}

// A missing key or value counts as off, and so does a stored 0.
bool CNKTRegistry::IsDebugEnabled() {
  DWORD value = 0;
  return ReadDWORD(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug", value) && value != 0;
}

// ---- CNKTStringRegistry ----------------------------------------------------------------------------

bool CNKTStringRegistry::WriteString(HKEY root, const CNKTString& subKey, const CNKTString& name,
                                     const CNKTString& text) {
  return m_registry.WriteString(root, subKey, name, text);
}
bool CNKTStringRegistry::ReadString(HKEY root, const CNKTString& subKey, const CNKTString& name, CNKTString& text) {
  return m_registry.ReadString(root, subKey, name, text);
}
bool CNKTStringRegistry::ReadOrCreateString(HKEY root, const CNKTString& subKey, const CNKTString& name,
                                            CNKTString& text, const CNKTString& defaultText) {
  return m_registry.ReadOrCreateString(root, subKey, name, text, defaultText);
}
bool CNKTStringRegistry::ReadDWORD(HKEY root, const CNKTString& subKey, const CNKTString& name, DWORD& value) {
  return m_registry.ReadDWORD(root, subKey, name, value);
}
bool CNKTStringRegistry::ReadOrCreateDWORD(HKEY root, const CNKTString& subKey, const CNKTString& name,
                                           DWORD& value, DWORD defaultValue) {
  return m_registry.ReadOrCreateDWORD(root, subKey, name, value, defaultValue);
}
bool CNKTStringRegistry::WriteDWORD(HKEY root, const CNKTString& subKey, const CNKTString& name, DWORD value) {
  return m_registry.WriteDWORD(root, subKey, name, value);
}
bool CNKTStringRegistry::WriteBinary(HKEY root, const CNKTString& subKey, const CNKTString& name,
                                     const BYTE* bytes, DWORD count) {
  return m_registry.WriteBinary(root, subKey, name, bytes, count);
}
// Ownership of the block passes straight through: the caller frees it with std::free.
bool CNKTStringRegistry::ReadBinary(HKEY root, const CNKTString& subKey, const CNKTString& name, BYTE*& bytes,
                                    DWORD& count) {
  return m_registry.ReadBinary(root, subKey, name, bytes, count);
}
bool CNKTStringRegistry::ValueExists(HKEY root, const CNKTString& subKey, const CNKTString& name) {
  return m_registry.ValueExists(root, subKey, name);
}
bool CNKTStringRegistry::DeleteValue(HKEY root, const CNKTString& subKey, const CNKTString& name) {
  return m_registry.DeleteValue(root, subKey, name);
}
bool CNKTStringRegistry::DeleteKey(HKEY root, const CNKTString& subKey) { return m_registry.DeleteKey(root, subKey); }
bool CNKTStringRegistry::CopyKey(HKEY sourceRoot, const CNKTString& sourceSubKey, HKEY destRoot,
                                 const CNKTString& destSubKey, bool overwrite) {
  return m_registry.CopyKey(sourceRoot, sourceSubKey, destRoot, destSubKey, overwrite);
}
// The open key and the indexes live in m_registry, so the rules for CNKTRegistry's enumeration
// hold here too, and CopyKey on this object ends it as well.
bool CNKTStringRegistry::OpenKeyForEnum(HKEY root, const CNKTString& subKey) {
  return m_registry.OpenKeyForEnum(root, subKey);
}
bool CNKTStringRegistry::EnumSubKey(CNKTString& name) { return m_registry.EnumSubKey(name); }
bool CNKTStringRegistry::EnumValue(CNKTString& name, DWORD* type) { return m_registry.EnumValue(name, type); }
bool CNKTStringRegistry::IsDebugEnabled() { return m_registry.IsDebugEnabled(); }
