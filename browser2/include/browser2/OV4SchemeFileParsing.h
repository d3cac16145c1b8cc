#pragma once
// Scheme files: a drawing's rendering settings kept outside the drawing, as UTF-16 text made of
// sections ("#<header>\n", a body, "#END"). This reader and writer handle the environment group
// (environment, sun, reflected environment and the HDR background record); the version-3 blocks
// are the render document's own reader's.
#include <afxwin.h>

class COv4AcDoc;
class COv3View;
class COV4EnvironmentExtensions;

// Section mask bits (Read and Write; they choose the file types offered too).
#define OV4_SCHEME_RENDER 0x1
#define OV4_SCHEME_MATERIALS 0x2
#define OV4_SCHEME_EXPOSURE 0x4
#define OV4_SCHEME_V3_ENVIRONMENT 0x8
#define OV4_SCHEME_V3_SUNSKY 0x10
#define OV4_SCHEME_LIGHTS 0x20
#define OV4_SCHEME_PLANTS 0x40
#define OV4_SCHEME_ALL 0x400
#define OV4_SCHEME_ENVIRONMENT 0x1000

class COV4SchemeFileParsing {
 public:
  COV4SchemeFileParsing(COv4AcDoc* document, COv3View* view);
  virtual ~COV4SchemeFileParsing();

  void SetEnvironmentExtensions(COV4EnvironmentExtensions* extensions) { m_pExtensions = extensions; }
  COV4EnvironmentExtensions* GetEnvironmentExtensions() const { return m_pExtensions; }

  // Reads the file (asked for in an open dialog when path is null) into the document: the
  // version-3 blocks first, then the sections the flags select. 1 when the file held something,
  // else the version-3 reader's verdict; 0 when the dialog is cancelled or the file cannot be read.
  int Read(const WCHAR* path, CWnd* parent, int flags);
  // Writes a new file (asked for in a save dialog when path is null) with the selected sections:
  // 0 when cancelled or the file cannot be made, else 1.
  int Write(const WCHAR* path, CWnd* parent, int flags);
  // The open or save dialog over the file types of the flags: 1 with the chosen path, else 0.
  int GetFileName(CString& out, CWnd* parent, int flags, BOOL open);
  // The label and pattern of every file type the flags select, in the mask table's order.
  int GetExtraFileTypes(CString& out, int flags);
  // The whole file; the caller deletes the buffer. FALSE when it cannot be read.
  BOOL GetFileIntoBuffer(const WCHAR* path, WCHAR** buffer, int* byteCount);

  // The first section of that header (its line end included) that an "#END" closes: start and
  // length in characters, with the tags or without them (truncateTags). FALSE when absent.
  static BOOL GetSection(const WCHAR* buffer, int byteCount, const WCHAR* header, int* start, int* charCount,
                         BOOL truncateTags);

  // The environment group: 1 when its record was found and read.
  int ReadV4EnvironmentSection(const WCHAR* buffer, int byteCount);
  // The environment group's four sections into the open file: 1 written, 0 without document,
  // view or record.
  int WriteEnvironmentSection(HANDLE file);

 private:
  COv4AcDoc* m_pDoc;
  COv3View* m_pView;
  COV4EnvironmentExtensions* m_pExtensions = nullptr;
};
