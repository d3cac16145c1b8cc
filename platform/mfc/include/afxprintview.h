#pragma once
// A view that prints through the framework's print command (ID_FILE_PRINT): the view prepares
// (usually by asking the print dialog through DoPreparePrinting), the framework starts the spooler
// document on the chosen printer's device context and prints each page of the print information's
// range through OnPrepareDC and OnPrint, then ends the document (or aborts it when a page fails).
// A job whose page count was never set prints its first page only. Views that never print derive
// from CView as before.
#include <afxdlgs.h>
#include <afxmdi.h>

class CPrintingView : public CView {
  DECLARE_DYNAMIC(CPrintingView)
  DECLARE_MESSAGE_MAP()

 public:
  // FALSE cancels the job; the default asks the print dialog.
  virtual BOOL OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
  virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
  // The page in m_rectDraw (the printable area of the page); the default draws the view's picture.
  virtual void OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
  virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
  // While printing, with the page count unknown only page 1 is printed.
  void OnPrepareDC(CDC* dc, void* info = nullptr) override;

  // The application's print dialog (which remembers the printer chosen last); TRUE when the user
  // chose to print and a printer DC is to be had.
  BOOL DoPreparePrinting(CPrintInfo* info);
  // The framework's print command.
  void OnFilePrint();
};
