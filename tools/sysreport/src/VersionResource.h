#pragma once
// A file's version information as the system report prints it: the fixed block and the twelve
// standard texts of the string table that best fits the user's language.
#include <win32/resources.h>

#include <string>

class CVersionResource {
 public:
  CVersionResource() = default;

  // TRUE when the file has version information; the texts it lacks stay empty.
  BOOL Read(const char* file);
  // The same over a block as GetFileVersionInfoA lays it out (size bytes of it).
  BOOL ReadBlock(const void* block, size_t size);

  // The language the user's texts are in. The one locale here is English (United States).
  static WORD UserDefaultLanguage() { return 0x0409; }
  // The translation (language in the low 16 bits, code page in the high ones) chosen from the list.
  static DWORD ChooseTranslation(const DWORD* entries, size_t count, WORD userLanguage);

  BOOL m_bHasFixedInfo = FALSE;
  VS_FIXEDFILEINFO m_FixedInfo{};
  std::string m_strCompanyName;
  std::string m_strFileDescription;
  std::string m_strFileVersion;
  std::string m_strInternalName;
  std::string m_strLegalCopyright;
  std::string m_strOriginalFileName;
  std::string m_strProductName;
  std::string m_strProductVersion;
  std::string m_strComments;
  std::string m_strLegalTrademarks;
  std::string m_strPrivateBuild;
  std::string m_strSpecialBuild;
};
