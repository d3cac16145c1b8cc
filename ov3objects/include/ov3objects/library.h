#pragma once
// A cursor over one content-library file (".mlib", ".plib", ".llib"): a tree of folders and
// records addressed by backslash-separated keys, where a folder key ends with "\" and the empty key
// is the root. The file is opened for each call only and closed before it returns, so other
// processes may change it between calls; every call that cannot open it answers -101.
#include "ov3objects/base.h"

// Kinds of the current entry (PointerEntryType).
#define OV3_LIBENTRY_NONE (-1)
#define OV3_LIBENTRY_ROOT 0
#define OV3_LIBENTRY_FOLDER 1
#define OV3_LIBENTRY_RECORD 2

// The result of every call that could not open the library file.
#define OV3_LIBRARY_CANNOT_OPEN (-101)
// Characters of the longest key the cursor keeps (its buffers hold one more, the terminator).
#define OV3_LIBRARY_MAX_KEY 511

class OV3OBJ_API COv3Library : public COv3Base {
 public:
  COv3Library();
  ~COv3Library() override = default;

  // Copies the library path into buffer (MAX_PATH characters); 1.
  virtual int Name(WCHAR* buffer);
  // Names the file; the cursor becomes undefined (position -1, empty key) until a PointerSeek. 1.
  virtual int SetName(const WCHAR* path);
  // Copies the current key (OV3_LIBRARY_MAX_KEY + 1 characters); 1.
  virtual int PointerKey(WCHAR* buffer);
  // The key's last component without its trailing "\"; empty for the root. 1.
  virtual int PointerEntryName(WCHAR* buffer);
  // OV3_LIBENTRY_*: from the position and the key's last character.
  virtual int PointerEntryType();
  // The current record's modification time; 1 for a record, else 0 (time zeroed).
  virtual int PointerLastModified(FILETIME* time);
  // Makes the entry of that key current (case-insensitive) and answers its offset; 0 when it is not
  // there (key and time cleared) or the key is longer than OV3_LIBRARY_MAX_KEY; -101.
  virtual int PointerSeek(const WCHAR* key);
  // Moves to the next live sibling; 0 at the end of the chain (cursor unchanged), for the root or no
  // entry, and when the current key is gone from the file (key cleared); 1; -101.
  virtual int PointerNext();
  // Moves to the first live sub-folder / record of the current folder or root; 1, 0 when there is
  // none or the current entry is a record or missing; -101.
  virtual int PointerFirstChildBranch();
  virtual int PointerFirstChildLeaf();
  // Moves to the parent folder (a top-level entry gives the root); 1, 0 for the root or no entry.
  virtual int PointerParent();
  // Marks the folder ("...\") or record of that key deleted; 1 when found, 0 for a null, empty or
  // missing key; -101. The cursor does not move.
  virtual int DeleteEntry(const WCHAR* key);
  // Adds a folder key (ending in "\") with any missing parents; 1, 0 for any other key (the file is
  // then not opened) or a failed insert; -101.
  virtual int AddFolder(const WCHAR* key);
  // The container version of the file; -101.
  virtual int Version();
  // Makes an empty library of this kind: 1, or 0 when it cannot be made (with overwrite 0, when the
  // file exists). The base makes nothing and answers 1.
  virtual int Create(int overwrite);
  // Backs the file up (Backup(null)), then packs it; the pack's result. The base answers 1.
  virtual int Compress(HWND parent);
  // Copies the file to its own path followed by suffix ("000" when null), replacing an older copy;
  // nonzero on success.
  virtual int Backup(const WCHAR* suffix);
  // Reads the current record's time from the open file: 1 for a record, else the time is cleared
  // and the result is 0.
  virtual int SetLastModifiedI(HANDLE file);

 protected:
  // Opens the named file for one call: reads share reads, writes share nothing.
  HANDLE OpenForRead();
  HANDLE OpenForWrite();
  // PointerFirstChildBranch (word 3 of the node) and PointerFirstChildLeaf (word 4).
  int FirstChild(int word);

  WCHAR path_[MAX_PATH] = {};
  int position_ = -1;
  WCHAR key_[OV3_LIBRARY_MAX_KEY + 1] = {};
  FILETIME modified_ = {};
};

class OV3OBJ_API COv3MaterialLibrary : public COv3Library {
 public:
  int Create(int overwrite) override;
  int Compress(HWND parent) override;
};

class OV3OBJ_API COv3PlantLibrary : public COv3Library {
 public:
  int Create(int overwrite) override;
  int Compress(HWND parent) override;
};

class OV3OBJ_API COv3LightingLibrary : public COv3Library {
 public:
  int Create(int overwrite) override;
  int Compress(HWND parent) override;
};
