#pragma once
// Small classes the toolkit and its callers share: a device-independent bitmap, the file list of a
// library search, a string table and the growable buffer every serialising class writes into.
#include "ov3objects/base.h"
#include "ov3/strings.h"

struct _OV3_DIB_INFO {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

class OV3OBJ_API COv3DibSection : public COv3Base {
 public:
  // depth -1 takes the screen's; 8 gives a 216-colour palette bitmap, anything else 24 bits.
  COv3DibSection(int width, int height, int depth);
  ~COv3DibSection() override;
  virtual int Type();
  virtual int Width();
  virtual int Height();
  virtual int Linelen();
  virtual HBITMAP hDibSection();
  virtual void* Bits();
  virtual const _OV3_DIB_INFO* DibInfo();
  virtual int SethDibSection(HBITMAP bitmap);

 private:
  int type_;
  _OV3_DIB_INFO info_{};
  void* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  int width_ = 0, height_ = 0;
  int line_length_ = 0;
};

class OV3OBJ_API COv3FileList : public COv3Base {
 public:
  COv3FileList() = default;
  ~COv3FileList() override;
  virtual int AddItem(const WCHAR* path);
  virtual const WCHAR* FirstItem();
  virtual const WCHAR* NextItem();
  virtual int RemoveAllItems();

  struct Node;

 private:
  Node* head_ = nullptr;
  Node* cursor_ = nullptr;
};

class COv3Toolkit;
// The hosts' library search through a toolkit: the toolkit's FindLibraryFiles fills a file list
// for folder and pattern written together, and each listed path in list order goes to per_file as
// its folder (drive and directory) and a find record holding its name and extension. 0 when the
// toolkit found nothing, a per_file answer below 1 at once, else -2 when the toolkit answered -1
// and 1 otherwise.
typedef int (*OV3_LIBRARY_FILE_FN)(const WCHAR* folder, WIN32_FIND_DATAW* find, void* user);
OV3OBJ_API int ov3_search_library_files(COv3Toolkit* toolkit, const WCHAR* folder, const WCHAR* pattern,
                                        OV3_LIBRARY_FILE_FN per_file, void* user);

class OV3OBJ_API COv3StringTable : public COv3Base {
 public:
  COv3StringTable() = default;
  ~COv3StringTable() override;
  virtual int Init(const WCHAR* path, int slots);
  virtual const WCHAR* String(int id);

 private:
  _OV3_STRING_TABLE table_ = nullptr;
  int slots_ = 0;
};

class OV3OBJ_API COv3WriteBuffer : public COv3Base {
 public:
  COv3WriteBuffer() = default;
  ~COv3WriteBuffer() override;
  virtual void* Buffer();
  // Reallocates to exactly bytes, keeping the contents: 1, or 0 with the old buffer kept.
  virtual int Allocate(int bytes);
  // Makes room for bytes behind the offset: 1 when it grew, 0 when that failed, and -1 when there
  // was room already.
  virtual int Grow(int bytes);
  virtual int BufferSize();
  virtual int SetOffset(int offset);
  virtual int Offset();

 private:
  void* buffer_ = nullptr;
  int size_ = 0;
  int offset_ = 0;
};

// A writer's growth failed only when Grow answered 0: -1 means there was room.
inline bool ov3_grow_failed(int grow_result) { return grow_result == 0; }
