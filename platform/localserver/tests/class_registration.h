#pragma once
// Tests' registrations under HKEY_CLASSES_ROOT: the default value of a key, made when missing.
#include <gtest/gtest.h>
#include <win32/registry.h>

#include <string>

inline void ovls_test_write_class_key(const std::u16string& keyName, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
  RegCloseKey(key);
}
