#pragma once
// The plug-in's toolkit host: the scene-object library's toolkit made once by the application
// object. It makes every drawing's renderer document (a COV4Doc) and hands it out only for drawings
// the plug-in has taken as current and not seen announced for destruction; it answers the render
// host's file and library searches (through two caches of found paths), the core's help requests
// (the plug-in's own help topics) and its material browser, and it hears of a drawing's end.
#include <ov4acobjects/toolkit.h>

#include <nkt/string_cache.h>
#include <nkt/wide_string.h>

class AcApDocument;
class COV4Doc;
class COV4SSLibraryEnumeratorEx;
class COv3FileList;

class CMyOv3Toolkit : public COv4AcToolkit {
 public:
  CMyOv3Toolkit();
  ~CMyOv3Toolkit() override;
  CMyOv3Toolkit(const CMyOv3Toolkit&) = delete;
  CMyOv3Toolkit& operator=(const CMyOv3Toolkit&) = delete;

  HWND GetClientAppWindow() override;
  int Help(int helpId) override;
  int NoPickButton(int hide) override;
  // The current drawing's document; the drawing counts as initialised from here on.
  COv4AcDoc* CurrentAcadDoc(int* flags) override;
  // The drawing's end: an unsaved rendering offered for saving, the sinks told, the view deleted,
  // the drawing marked destroyed. The base's result (-1).
  int AcadDocToBeDestroyed(COv4AcDoc* doc, AcApDocument* drawing) override;
  // The content-library dialog for a material: 1 with the library and the material's path in it.
  int BrowseMaterial(WCHAR* material, WCHAR* library, HWND parent) override;
  // A new COV4Doc; null when memory runs out.
  COv4AcDoc* AllocateNewDocument() override;
  int LoadUnicodeFiles(WCHAR* coreTable, WCHAR* hostTable) override;
  // 1 when the last NoPickButton value was not 0.
  virtual int NoPickButtonState();

  // The drawing's document, or null for a null drawing, one never taken as current, or one
  // announced for destruction (until it is current again).
  COV4Doc* SpecificAcadDoc(AcApDocument* drawing);
  // FindFile's answer; a null path only asks whether the file is found.
  int OV4FindFile(const WCHAR* name, WCHAR* path);
  // -1 with the library's path (at most 260 characters), 0 when not found. The last argument is
  // not used.
  int Ov4FindLibraryFile(const WCHAR* name, WCHAR* path, int unused = 0);
  // 1 when the library file found by name and extension is read-only.
  int IsLibraryReadOnly(const WCHAR* name, const WCHAR* extension);
  int HoseCache();
  int HoseFilesCache();

 protected:
  int LowMemory() override;

 private:
  int StatusMessage(const WCHAR* text) override;
  // -1 when at least one library was added to the list, 0 otherwise.
  int FindLibraryFiles(const WCHAR* pattern, COv3FileList* list) override;
  // 1 found (path of at most 260 characters), 0 not found, -1 no current drawing.
  int FindFile(const WCHAR* name, WCHAR* path) override;
  int RecurseDirectory(const WCHAR* folder, const WCHAR* name, WCHAR* path);
  // The enumerator's kind from the first of the pattern's last four characters (l, m or p, in any
  // case): 0 for any other.
  int SetLibraryEnumTypeFromPattern(const WCHAR* pattern);

  CNKTSimpleStringCache* m_pLibraryCache;
  CNKTSimpleStringCache* m_pFileCache;
  COV4SSLibraryEnumeratorEx* m_pLibraryEnumerator;
  bool m_bNoPickButton = false;
};
