// Reading a file's version information for the report.
#include "VersionResource.h"

#include <win32/text.h>

#include <cstdio>
#include <cstring>
#include <vector>

// Reads a file's version resource into a fixed block and a set of named texts. Read loads the
// resource into a buffer and passes it to ReadBlock, which checks its size, copies the fixed
// block, has ChooseTranslation pick a language and looks up each text in that language's table.
// ChooseTranslation goes through the whole list once for each rule, so a better match further on
// wins over a weaker one before it. Members are assigned only when their entry is found, so each
// file needs a fresh object.
DWORD CVersionResource::ChooseTranslation(const DWORD* entries, size_t count, WORD userLanguage) {
  if (!count) return 0;
  auto language = [&](size_t i) { return WORD(entries[i] & 0xFFFF); };
  for (size_t i = 0; i < count; ++i)
    if (language(i) == userLanguage) return entries[i];
  for (size_t i = 0; i < count; ++i)
    if ((language(i) & 0xFF) == (userLanguage & 0xFF)) return entries[i];
  for (size_t i = 0; i < count; ++i)
    if (language(i) == 0 || (language(i) & 0xFF) == 0) return entries[i];
  for (size_t i = 0; i < count; ++i)
    if (language(i) == 9 || (language(i) & 0xFF) == 9) return entries[i];
  return entries[0];
}

BOOL CVersionResource::Read(const char* file) {
  if (!file) return FALSE;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &handle);
  if (!size) return FALSE;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(file, handle, size, block.data())) return FALSE;
  return ReadBlock(block.data(), block.size());
}

BOOL CVersionResource::ReadBlock(const void* block, size_t size) {
  // The block names its own size first; one that claims more than it holds is not read at all.
  if (!block || size < 8) return FALSE;
  DWORD declared = 0;
  std::memcpy(&declared, block, 4);
  if (declared > size) return FALSE;
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block, "\\", &value, &length) && value && length == sizeof(VS_FIXEDFILEINFO)) {
    std::memcpy(&m_FixedInfo, value, sizeof m_FixedInfo);
    m_bHasFixedInfo = TRUE;
  }
  // Stays 0 when the block has no translation list, and the texts are then looked up in the table
  // named 00000000.
  DWORD translation = 0;
  if (VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
    // Only whole entries of four bytes are taken: a length of 10 gives two, and the last two bytes
    // are left out.
    std::vector<DWORD> entries(length / 4);
    std::memcpy(entries.data(), value, entries.size() * 4);
    translation = ChooseTranslation(entries.data(), entries.size(), UserDefaultLanguage());
  }
  char prefix[64];
  // A table is named by its language and then its code page, the reverse of their order in the
  // number: 0x04B00409 gives \StringFileInfo\040904B0\.
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", unsigned(translation & 0xFFFF),
                unsigned(translation >> 16));
  const struct {
    const char* name;
    std::string* text;
  } texts[] = {{"CompanyName", &m_strCompanyName},       {"FileDescription", &m_strFileDescription},
               {"FileVersion", &m_strFileVersion},       {"InternalName", &m_strInternalName},
               {"LegalCopyright", &m_strLegalCopyright}, {"OriginalFileName", &m_strOriginalFileName},
               {"ProductName", &m_strProductName},       {"ProductVersion", &m_strProductVersion},
               {"Comments", &m_strComments},             {"LegalTrademarks", &m_strLegalTrademarks},
               {"PrivateBuild", &m_strPrivateBuild},     {"SpecialBuild", &m_strSpecialBuild}};
  for (const auto& t : texts) {
    const std::string path = std::string(prefix) + t.name;
    if (!VerQueryValueA(block, path.c_str(), &value, &length) || !value) continue;
    // The block keeps its texts in UTF-16; the length counts characters with the terminator.
    const auto* wide = static_cast<const WCHAR*>(value);
    // Counting stops at the terminator or at the reported length, whichever comes first, so a text
    // without a terminator is not read past its end.
    size_t n = 0;
    while (n < length && wide[n]) ++n;
    *t.text = utf16_to_ansi(std::u16string_view(wide, n));
  }
  return TRUE;
}
