#pragma once
// The panorama archive library: a file of named sections of bytes (a panorama's image, its hot
// spots), read whole when an archive object is made from an existing file and written whole by
// WriteArchive. The file layout is archive_format.md beside this library. Paths are 8-bit Windows
// paths in UTF-8, mapped to host paths as every file of the system is.
#include <windows.h>

#define SMARCHIVE_API __attribute__((visibility("default")))

class SMARCHIVE_API SM_ARCHIVE {
 public:
  SM_ARCHIVE();
  virtual ~SM_ARCHIVE();
  SM_ARCHIVE(const SM_ARCHIVE&) = delete;
  SM_ARCHIVE& operator=(const SM_ARCHIVE&) = delete;

  // Keeps a copy of size bytes under the four-character tag, in place of a section of that tag when
  // there is one, else after the others. flags is 0. 1 kept; 0 when the tag is not four non-zero
  // characters, flags is not 0, the data is missing, the archive would outgrow the library's bound,
  // or the archive this object was made from could not be read.
  int WriteSection(const char* tag, const void* data, DWORD size, int flags);
  // Writes every section to the file at path: under a temporary name in the same folder, renamed
  // over the file when complete, so that a failed write leaves the file as it was. 1 written, 0 not.
  int WriteArchive(const char* path);

 protected:
  // Reads the archive at path: 1 when it was read or there is no file there, 0 when a file is there
  // that is not a whole archive (the object then refuses to write).
  int Load(const char* path);

 private:
  struct Sections;
  Sections* m_sections;
};

// A panorama's archive, made from its path: the sections an existing archive there holds are kept.
class SMARCHIVE_API SM_PAN_ARCHIVE : public SM_ARCHIVE {
 public:
  explicit SM_PAN_ARCHIVE(const char* path);
};
