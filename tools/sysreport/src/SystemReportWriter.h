#pragma once
// The support report: a text about the computer, the product's files and settings and the CAD
// program's settings, packed with the CAD program's last crash files into one archive.
#include <windows.h>

#include <string>
#include <vector>

class CSystemReportWriter {
 public:
  explicit CSystemReportWriter(const char* archivePath);

  // Writes the report beside the archive, packs it and removes the text. When packing fails the
  // user is told and the text is kept (TemporaryPath()). FALSE when no archive was made.
  BOOL WriteReport();

  const std::string& TemporaryPath() const { return m_strTempPath; }

  // The sections, each appended to the text (exposed so that a report can be read in parts).
  void WriteEnvironmentSection();
  void WriteRelatedFilesSection();
  void WriteRegistrySection();
  void WriteVideoDriverSection();
  const std::string& Text() const { return m_text; }

  // One dump of a key's subkeys, depth first (its own values are not written).
  void DumpKey(HKEY root, const std::string& keyPath, int depth = 0);

  // The crash dump and error file of the last drawing the plug-in loaded; empty when none.
  static std::string FindCrashDump();
  static std::string FindErrorFile();

 private:
  BOOL ZipReport();
  void Line(const std::string& text);
  void EmptyLine() { Line(""); }
  void Banner(const std::string& title);
  void ListFolder(const std::string& folder, const char* mask = nullptr);

  std::string m_strArchivePath;
  std::string m_strTempPath;
  std::string m_text;
};

// The operating system's name for the report, by version and platform.
const char* SystemReportOSName(DWORD major, DWORD minor, DWORD platformId);
