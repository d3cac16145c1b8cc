#pragma once
// One open image of the editor: a toolkit document and view holding the image read from a luminance
// image file, the writing of the displayed picture to image files, and this image's own copy of
// every post effect's settings (the one chain of the program serves all images).
#include <afxmdi.h>
#include <ov3objects/document.h>
#include <ov3objects/view.h>

#include <vector>

// One post effect's recorded settings: its state text, whether it was on, and its GUID.
struct COV4PlugInState {
  COV4PlugInState() = default;
  COV4PlugInState(const GUID& id, bool on, const void* bytes, unsigned long size);
  COV4PlugInState(const COV4PlugInState& other);
  COV4PlugInState& operator=(const COV4PlugInState& other);
  ~COV4PlugInState();

  unsigned char* m_pState = nullptr;  // owned; null when there are no bytes
  unsigned long m_nSize = 0;
  int m_bOn = 0;
  GUID m_guid{};
};

class COV4_EditorDoc : public CDocument {
  DECLARE_DYNCREATE(COV4_EditorDoc)
 public:
  COV4_EditorDoc();
  ~COV4_EditorDoc() override;

  BOOL OnNewDocument() override { return m_pView != nullptr; }
  BOOL OnOpenDocument(LPCWSTR path) override;
  // Images are written only by SaveImageAs and WriteImage.
  BOOL OnSaveDocument(LPCWSTR) override { return TRUE; }

  // The Save As dialog and the write of the chosen file; false on Cancel or a failed write.
  bool SaveImageAs(CWnd* owner);
  // Save: the remembered path without a dialog once the image was saved as, else Save As.
  bool SaveImage(CWnd* owner);
  // The displayed picture to the path: ".ovi", ".hdr" and ".rad" by the toolkit's own writers from
  // the image buffer, the others as bitmaps.
  bool WriteImage(const WCHAR* path);
  // The extensions offered by Save As, in the order of its filter.
  CString SaveAsFilter();

  // Every effect back to its defaults, recorded.
  void StorePlugInStates();
  bool SetPlugInState(const COV4PlugInState* state);
  int FindPlugInState(const GUID& id) const;
  int GetPlugInStateCount() const { return int(m_states.size()); }
  const COV4PlugInState& GetPlugInState(int index) const { return m_states.at(size_t(index)); }

  COv3View* ToolkitView() const { return m_pView; }
  COv3Doc& ToolkitDocument() { return m_toolkitDoc; }
  bool IsSaved() const { return m_bSaved; }
  const CString& SavedPath() const { return m_savedPath; }

 private:
  bool WriteImageWithAlpha(const WCHAR* path, HBITMAP bitmap);

  COv3Doc m_toolkitDoc;
  COv3View* m_pView = nullptr;
  bool m_bSaved = false;
  CString m_savedPath;
  std::vector<COV4PlugInState> m_states;
};
