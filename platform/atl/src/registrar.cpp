// The registrar: scripts read whole, their replacements made and their data checked, before a key
// of the registry is touched.
#include "atlbase.h"

#include <win32/modules.h>
#include <win32/resources.h>
#include <win32/text.h>

#include <cstring>

namespace ovatl {
namespace {

// Turns a registration script into registry changes. Text is cut into tokens, parsed into a tree
// of roots, keys and values, and then has its %name% marks replaced and its data checked; only
// after that does the run walk the tree to write or remove keys. A mistake in the script is
// therefore found before the first change, whereas a registry error midway leaves earlier changes
// in place. Registering and unregistering read the same script, with the flags on its keys
// deciding what is removed.
struct Token {
  std::u16string text;
  // Keeps quoted text apart from keywords, so a key can be named 'val' or '{'.
  bool quoted = false;
};

bool is_space(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Only white space and quotes separate tokens, so a brace must stand alone: "HKCR{" is one word
// and will not parse. A quote inside an unquoted word is an ordinary character.
bool tokenize(const std::u16string& text, std::vector<Token>& out) {
  size_t i = 0;
  while (i < text.size()) {
    if (is_space(text[i])) {
      ++i;
      continue;
    }
    Token token;
    if (text[i] == u'\'') {
      token.quoted = true;
      for (++i;; ++i) {
        if (i >= text.size()) return false;  // an open quote
        if (text[i] == u'\'') {
          // A doubled quote stands for one quote in the text, so 'it''s' becomes it's.
          if (i + 1 < text.size() && text[i + 1] == u'\'') {
            token.text += u'\'';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        token.text += text[i];
      }
    } else {
      while (i < text.size() && !is_space(text[i])) token.text += text[i++];
    }
    out.push_back(std::move(token));
  }
  return true;
}

// Compares without case and refuses quoted tokens, which is what makes keywords and punctuation
// lose their meaning inside quotes.
bool word(const Token& token, const char16_t* text) { return !token.quoted && u16icmp(token.text.c_str(), text) == 0; }
bool punctuation(const Token& token) { return word(token, u"{") || word(token, u"}") || word(token, u"="); }

// Reads by recursive descent with one position, m_at, that only moves forward. After a false
// result the position and the partial output have no use.
class Parser {
 public:
  explicit Parser(const std::vector<Token>& tokens) : m_tokens(tokens) {}

  // Reads root blocks until the tokens run out; text without tokens is a valid script with no
  // roots. Root names must be unquoted, and the root level takes keys but no values.
  bool Script(ovatl::Script& out) {
    while (m_at < m_tokens.size()) {
      ScriptRoot root;
      const Token& name = m_tokens[m_at++];
      if (word(name, u"HKCR") || word(name, u"HKEY_CLASSES_ROOT")) root.root = HKEY_CLASSES_ROOT;
      else if (word(name, u"HKLM") || word(name, u"HKEY_LOCAL_MACHINE")) root.root = HKEY_LOCAL_MACHINE;
      else if (word(name, u"HKCU") || word(name, u"HKEY_CURRENT_USER")) root.root = HKEY_CURRENT_USER;
      else return false;
      if (!Expect(u"{") || !Body(root.keys, nullptr, 1)) return false;
      out.roots.push_back(std::move(root));
    }
    return true;
  }

 private:
  // Steps past the token even when it does not match, so a caller has to give up on false.
  bool Expect(const char16_t* text) { return m_at < m_tokens.size() && word(m_tokens[m_at++], text); }
  bool Name(std::u16string& out) {
    // An unquoted brace or equals sign means the name is missing, while a quoted one is accepted
    // as a name.
    if (m_at >= m_tokens.size() || punctuation(m_tokens[m_at]) || m_tokens[m_at].text.empty()) return false;
    out = m_tokens[m_at++].text;
    return true;
  }
  // "= type 'data'" after the name.
  bool Value(ScriptValue& value) {
    if (m_at >= m_tokens.size() || m_tokens[m_at].quoted) return false;
    const std::u16string& type = m_tokens[m_at++].text;
    // The type is one letter in either case: s for a string, d for a number, b for binary.
    if (type.size() != 1) return false;
    value.type = WCHAR(u16tolower(type[0]));
    if (value.type != u's' && value.type != u'd' && value.type != u'b') return false;
    // Data may be unquoted, as in "d 1", and may be empty if quoted.
    if (m_at >= m_tokens.size() || punctuation(m_tokens[m_at])) return false;
    value.data = m_tokens[m_at++].text;
    return true;
  }
  // Keys and named values up to the closing brace; values only where a key holds them.
  bool Body(std::vector<ScriptKey>& keys, std::vector<ScriptValue>* values, int depth) {
    // The limit also bounds the later recursive walks over the tree, as they go no deeper than
    // what was parsed here.
    if (depth > 64) return false;
    while (m_at < m_tokens.size()) {
      if (word(m_tokens[m_at], u"}")) {
        ++m_at;
        return true;
      }
      ScriptKey key;
      const Token& first = m_tokens[m_at];
      // A flag word comes before the name it applies to, so a key that is really called Delete has
      // to be quoted.
      if (word(first, u"NoRemove")) key.flag = ScriptKey::NoRemove;
      else if (word(first, u"ForceRemove")) key.flag = ScriptKey::ForceRemove;
      else if (word(first, u"Delete")) key.flag = ScriptKey::Delete;
      if (key.flag != ScriptKey::Plain) ++m_at;
      if (m_at < m_tokens.size() && word(m_tokens[m_at], u"val")) {
        ++m_at;
        ScriptValue value;
        value.noRemove = key.flag == ScriptKey::NoRemove;
        // Values are refused directly under a root, where values is null, and NoRemove is the only
        // flag they may carry.
        if (!values || (key.flag != ScriptKey::Plain && key.flag != ScriptKey::NoRemove)) return false;
        if (!Name(value.name) || !Expect(u"=") || !Value(value)) return false;
        values->push_back(std::move(value));
        continue;
      }
      if (!Name(key.name)) return false;
      // The default value comes before the block of children, and both are optional.
      if (m_at < m_tokens.size() && word(m_tokens[m_at], u"=")) {
        ++m_at;
        key.hasDefault = true;
        if (!Value(key.defaultValue)) return false;
      }
      if (m_at < m_tokens.size() && word(m_tokens[m_at], u"{")) {
        ++m_at;
        if (!Body(key.keys, &key.values, depth + 1)) return false;
      }
      keys.push_back(std::move(key));
    }
    return false;  // no closing brace
  }

  const std::vector<Token>& m_tokens;
  size_t m_at = 0;
};

using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

// Replaces %name% and turns %% into one percent sign: with X set to b, "100%% %X%" becomes "100%
// b". An unpaired percent sign or an unknown name fails and leaves text unchanged. Inserted text
// is not scanned again.
bool replace(std::u16string& text, const Replacements& replacements) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out += text[i];
      continue;
    }
    const size_t end = text.find(u'%', i + 1);
    if (end == std::u16string::npos) return false;
    const std::u16string name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out += u'%';
    } else {
      bool found = false;
      for (const auto& [key, item] : replacements)
        if (u16icmp(key.c_str(), name.c_str()) == 0) {
          out += item;
          found = true;
          break;
        }
      if (!found) return false;
    }
    // Moves to the closing percent sign; the loop's own step then passes it.
    i = end;
  }
  text = out;
  return true;
}

int hex(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value's registry type and bytes.
bool value_bytes(const ScriptValue& value, DWORD& type, std::vector<BYTE>& bytes) {
  const std::u16string& data = value.data;
  bytes.clear();
  if (value.type == u's') {
    type = REG_SZ;
    // The terminator is stored as well, so "ab" takes 6 bytes.
    bytes.resize((data.size() + 1) * sizeof(WCHAR));
    std::memcpy(bytes.data(), data.c_str(), bytes.size());
    return true;
  }
  if (value.type == u'd') {
    type = REG_DWORD;
    unsigned long long number = 0;
    // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and fails on the
    // x.
    const bool hexadecimal = data.size() > 2 && data[0] == u'0' && (data[1] == u'x' || data[1] == u'X');
    // Ten characters are enough for 0x with eight digits or for the largest 32-bit decimal, and
    // they keep the sum far below 64-bit overflow. The range test after the loop then refuses
    // values such as 4294967296.
    if (data.empty() || data.size() > (hexadecimal ? 10u : 10u)) return false;
    for (size_t i = hexadecimal ? 2 : 0; i < data.size(); ++i) {
      const int digit = hexadecimal ? hex(data[i]) : (data[i] >= u'0' && data[i] <= u'9' ? data[i] - u'0' : -1);
      if (digit < 0) return false;
      number = number * (hexadecimal ? 16 : 10) + unsigned(digit);
    }
    if (number > 0xFFFFFFFFull) return false;
    const DWORD dword = DWORD(number);
    bytes.resize(sizeof dword);
    std::memcpy(bytes.data(), &dword, sizeof dword);
    return true;
  }
  type = REG_BINARY;
  // Two digits make one byte, so "0aFF" gives 0A FF. An odd count fails, and empty data gives a
  // value of no bytes.
  if (data.size() % 2) return false;
  for (size_t i = 0; i < data.size(); i += 2) {
    const int high = hex(data[i]), low = hex(data[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(BYTE(high << 4 | low));
  }
  return true;
}

// The converted bytes are thrown away, as the conversion serves here as a check; write_value
// repeats it later without testing the result.
bool resolve_value(ScriptValue& value, const Replacements& replacements) {
  DWORD type;
  std::vector<BYTE> bytes;
  return replace(value.name, replacements) && replace(value.data, replacements) && value_bytes(value, type, bytes);
}

bool resolve(std::vector<ScriptKey>& keys, const Replacements& replacements) {
  for (ScriptKey& key : keys) {
    // A name can become empty through its replacement. Opening an empty name yields the parent
    // itself, so delete_tree would empty the parent; the script is refused instead.
    if (!replace(key.name, replacements) || key.name.empty()) return false;
    if (key.hasDefault && !resolve_value(key.defaultValue, replacements)) return false;
    for (ScriptValue& value : key.values)
      if (!resolve_value(value, replacements)) return false;
    if (!resolve(key.keys, replacements)) return false;
  }
  return true;
}

// Removes a key after its children, since RegDeleteKeyW will not remove one that has subkeys. A
// missing key comes back as an error, which register_keys accepts when it is ERROR_FILE_NOT_FOUND.
LSTATUS delete_tree(HKEY parent, const std::u16string& name) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  for (;;) {
    WCHAR child[256];
    DWORD length = 256;
    // Index 0 is read each time because deleting a child moves the next one into its place.
    if (RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if ((status = delete_tree(key, child)) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS || status == ERROR_NO_MORE_ITEMS ? RegDeleteKeyW(parent, name.c_str()) : status;
}

LSTATUS write_value(HKEY key, const ScriptValue& value) {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  value_bytes(value, type, bytes);
  // An empty name addresses the key's default value.
  return RegSetValueExW(key, value.name.empty() ? nullptr : value.name.c_str(), 0, type, bytes.data(), DWORD(bytes.size()));
}

// Works from parent to child, since a child is created through its parent's open handle. On
// failure it returns at once, and what was written before stays.
HRESULT register_keys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& item : keys) {
    // Delete only removes the tree, while ForceRemove removes it and then creates the key afresh.
    // A tree that was not there is no failure.
    if (item.flag == ScriptKey::Delete || item.flag == ScriptKey::ForceRemove) {
      const LSTATUS status = delete_tree(parent, item.name);
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(status);
      if (item.flag == ScriptKey::Delete) continue;
    }
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(parent, item.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    if (item.hasDefault) status = write_value(key, item.defaultValue);
    for (const ScriptValue& value : item.values)
      if (status == ERROR_SUCCESS) status = write_value(key, value);
    // Children are written only if this key's own values were, and the handle is closed before
    // either result is returned.
    HRESULT hr = status == ERROR_SUCCESS ? register_keys(key, item.keys) : HRESULT_FROM_WIN32(status);
    RegCloseKey(key);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Clears children first, so a plain key can go once its own subkeys are gone. Plain keys that
// still have other subkeys and NoRemove keys stay, losing only the named values not marked
// NoRemove. ForceRemove takes the whole tree, and Delete entries leave nothing to undo.
void unregister_keys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& item : keys) {
    if (item.flag == ScriptKey::Delete) continue;
    if (item.flag == ScriptKey::ForceRemove) {
      delete_tree(parent, item.name);
      continue;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, item.name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    unregister_keys(key, item.keys);
    DWORD subKeys = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool remove = item.flag == ScriptKey::Plain && subKeys == 0;
    if (!remove)
      for (const ScriptValue& value : item.values)
        if (!value.noRemove) RegDeleteValueW(key, value.name.c_str());
    RegCloseKey(key);
    if (remove) RegDeleteKeyW(parent, item.name.c_str());
  }
}

}  // namespace

// The result is built aside, so out is either the complete script or empty.
bool parse_script(const std::u16string& text, Script& out) {
  out.roots.clear();
  std::vector<Token> tokens;
  Script read;
  if (!tokenize(text, tokens) || !Parser(tokens).Script(read)) return false;
  out = std::move(read);
  return true;
}

// Changes the script in place. Run it once, as a second pass would read percent signs left by the
// first as new marks, and discard the script after a false result.
bool resolve_script(Script& script, const std::vector<std::pair<std::u16string, std::u16string>>& replacements) {
  for (ScriptRoot& root : script.roots)
    if (!resolve(root.keys, replacements)) return false;
  return true;
}

std::u16string script_text(const void* bytes, size_t size) {
  const auto* p = static_cast<const BYTE*>(bytes);
  if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    // Two bytes make one character after the mark and a trailing odd byte is dropped: 7 bytes give
    // 2 characters.
    std::u16string text((size - 2) / 2, u'\0');
    std::memcpy(text.data(), p + 2, text.size() * 2);
    return text;
  }
  if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3, size -= 3;
  if (size == 0) return {};
  // Text without the UTF-16 mark is read as UTF-8. The first call only measures, and the second
  // fills a string of that size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(p), int(size), nullptr, 0);
  std::u16string text(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(p), int(size), text.data(), n);
  return text;
}

}  // namespace ovatl

// Stores copies, so the caller's strings may go afterwards. If a key is added twice, the earlier
// item is used.
HRESULT CRegObject::AddReplacement(LPCOLESTR key, LPCOLESTR item) {
  if (!key || !item) return E_INVALIDARG;
  m_replacements.emplace_back(key, item);
  return S_OK;
}

HRESULT CRegObject::ClearReplacements() {
  m_replacements.clear();
  return S_OK;
}

HRESULT CRegObject::Run(const std::u16string& text, bool doRegister) {
  ovatl::Script script;
  if (!ovatl::parse_script(text, script)) return E_FAIL;
  // Removal needs the replacements too, because key names may contain them.
  if (!ovatl::resolve_script(script, m_replacements)) return E_FAIL;
  for (const ovatl::ScriptRoot& root : script.roots) {
    if (!doRegister) {
      // Removal reports no registry errors, so keys that are already missing do not stop the other
      // roots.
      ovatl::unregister_keys(root.root, root.keys);
      continue;
    }
    const HRESULT hr = ovatl::register_keys(root.root, root.keys);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR script) { return script ? Run(script, true) : E_INVALIDARG; }
HRESULT CRegObject::StringUnregister(LPCOLESTR script) { return script ? Run(script, false) : E_INVALIDARG; }

HRESULT CRegObject::RunResource(HINSTANCE module, UINT id, LPCOLESTR type, bool doRegister) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // One error stands for a resource that is not found, not loaded or not locked.
  if (!bytes) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  return Run(ovatl::script_text(bytes, SizeofResource(module, found)), doRegister);
}

HRESULT CRegObject::ResourceRegister(HINSTANCE module, UINT id, LPCOLESTR type) { return RunResource(module, id, type, true); }
HRESULT CRegObject::ResourceUnregister(HINSTANCE module, UINT id, LPCOLESTR type) { return RunResource(module, id, type, false); }
