#pragma once
// A registry tree as lines of text, for tests that compare what a program wrote with the tree
// they expect: one line per key ("HKCR\CLSID\{...}") and one per value ("HKCR\CLSID\{...}
// [ThreadingModel] = s 'Apartment'"; "[]" is the default value; d gives the number in hex, b the
// bytes in hex, x the data of any other type), in the registry's own order.
#include <win32/errors.h>
#include <win32/registry.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ov_test {

inline std::string narrow(const char16_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < 0x80) {
      out += char(text[i]);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", unsigned(text[i]));
      out += code;
    }
  }
  return out;
}

inline void registry_lines(HKEY key, const std::string& path, std::vector<std::string>& out) {
  out.push_back(path);
  for (DWORD i = 0;; ++i) {
    char16_t name[512];
    DWORD nameLength = 512, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size + 2, 0);
    nameLength = 512;
    RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
    std::string line = path + " [" + narrow(name, nameLength) + "] = ";
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      const auto* text = reinterpret_cast<const char16_t*>(data.data());
      size_t length = size / 2;
      while (length && text[length - 1] == 0) --length;
      line += std::string(type == REG_SZ ? "s '" : "e '") + narrow(text, length) + "'";
    } else if (type == REG_DWORD && size == 4) {
      char number[16];
      std::snprintf(number, sizeof number, "d 0x%08X", unsigned(data[0] | data[1] << 8 | data[2] << 16 | unsigned(data[3]) << 24));
      line += number;
    } else {
      line += type == REG_BINARY ? "b '" : "x '";
      for (DWORD b = 0; b < size; ++b) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", data[b]);
        line += digits;
      }
      line += "'";
    }
    out.push_back(line);
  }
  for (DWORD i = 0;; ++i) {
    char16_t name[512];
    DWORD nameLength = 512;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    registry_lines(child, path + "\\" + narrow(name, nameLength), out);
    RegCloseKey(child);
  }
}

// The tree below a key ("HKCR", "HKLM" or "HKCU" and a path); empty when the key does not exist.
inline std::vector<std::string> registry_tree(HKEY root, const char16_t* subKey, const std::string& path) {
  std::vector<std::string> out;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  registry_lines(key, path, out);
  RegCloseKey(key);
  return out;
}

}  // namespace ov_test
