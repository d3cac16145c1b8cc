#pragma once
// The single-document template: one document, one main frame and its one view. The platform's
// class library declares it with the other templates; the stand-in keeps it in a header of its
// own so that the widely included ones stay as they are.
//
// The first document opened makes the frame (the frame class's PreCreateWindow has its say on the
// class, size and style), with the template's menu and the view of the view class as its child
// window AFX_IDW_PANE_FIRST filling the client area above the frame's status bar, and the frame
// becomes the application's main window. Opening another document (or a new one) reuses the
// document object and the view: the document's contents are deleted, it takes the new path (or
// the default title) and the view gets its initial update again.
#include "afxext.h"
#include "afxmdi.h"

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;  // closes the document

  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& position) const override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  // Null when the frame cannot be made or the file cannot be opened.
  CDocument* OpenDocumentFile(LPCWSTR path, BOOL makeVisible = TRUE) override;
  // The template's document name, else "Untitled".
  void SetDefaultTitle(CDocument* doc) override;

  CFrameWnd* GetFrame() const { return m_pFrame; }
  CView* GetView() const { return m_pView; }

 protected:
  BOOL CreateFrame(CDocument* doc);

  CDocument* m_pOnlyDoc = nullptr;
  CFrameWnd* m_pFrame = nullptr;
  CView* m_pView = nullptr;
};
