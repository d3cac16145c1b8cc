#pragma once
// A print job without the document/view machinery: the print dialog, the printer's device
// context, an output file when the user prints to a file, the spooler document, and one
// overridable operation that prints the pages (GPrintJob::PrintPages), usually through print units
// (GPrintUnit) that share the open document, so their page numbers run on.
#include <afxdlgs.h>
#include <afxwin.h>
#include <win32/printer_settings.h>

// The print information of a job: the dialog, the drawing rectangle and the job's page counter.
class GPrintInfo : public CPrintInfo {
 public:
  // Its dialog offers printing to a file.
  GPrintInfo() { m_pPD->m_pd.Flags &= ~DWORD(PD_HIDEPRINTTOFILE); }
  UINT m_nPhysicalPage = 1;  // the page being printed, counted over the whole document
  CString m_strPageDesc;     // the page description, set when the dialog is answered OK
};

// Selects a GDI object into both device contexts of a CDC (once when they are one) and puts the
// previous ones back when it goes.
class GSelectGdiObject {
 public:
  GSelectGdiObject(CDC* dc, HGDIOBJ object);
  ~GSelectGdiObject();
  GSelectGdiObject(const GSelectGdiObject&) = delete;
  GSelectGdiObject& operator=(const GSelectGdiObject&) = delete;

 private:
  CDC* m_pDC;
  HGDIOBJ m_previous = nullptr, m_previousAttrib = nullptr;
};

// A print dialog that shows nothing: its run makes the default printer's device context and
// answers OK.
class GBogusPrintDialog : public CPrintDialog {
 public:
  explicit GBogusPrintDialog(DWORD flags) : CPrintDialog(FALSE, flags) {}
  INT_PTR DoModal() override;
};

class GPrintJob : public CObject {
  DECLARE_DYNAMIC(GPrintJob)

 public:
  enum Result { kPrinted = 0, kDialogCancelled = 1, kNoPrinter = 2, kOutputFileCancelled = 3 };

  GPrintJob();
  ~GPrintJob() override;
  GPrintJob(const GPrintJob&) = delete;
  GPrintJob& operator=(const GPrintJob&) = delete;

  // Runs the whole job: 0 printed, 1 print dialog cancelled, 2 no printer or device context (or
  // the spooler refused the document), 3 output-file dialog cancelled.
  int Print();

  virtual CPrintDialog* GetPrintDialog();  // the dialog to show; null: none
  virtual BOOL PreparePrintDialog(CPrintDialog* dialog);
  virtual INT_PTR DoPrintDialog(CPrintDialog* dialog);
  virtual BOOL GetOutputFile();  // FALSE when the user cancels the output-file dialog
  virtual BOOL CreatePrinterDC();
  virtual void OnBeginDocument() {}
  virtual void ResetCopies();
  virtual BOOL StartDocument();
  virtual void EndDocument(BOOL abort);
  virtual void PreparePrinterDC();
  virtual void ComputePageRect();
  virtual void GetMargins(CRect& margins);  // left, top, right and bottom insets; none here
  virtual void FillDocInfo(DOCINFOW& info);
  virtual void PrintPages() {}
  virtual BOOL UseDefaultPrinter();

  CDC* m_pDC = nullptr;               // owned; the printer's DC attached while the job runs
  CPrintDialog* m_pPD = nullptr;      // the dialog in use (owned unless it is the print information's)
  GPrintInfo* m_pInfo = nullptr;      // owned
  PRINTDLGW* m_pSettings = nullptr;   // the dialog's settings (owned while m_flags has kOwnsSettings)
  CRect m_rectContent, m_rectPage;    // device units
  DWORD m_flags = 0;
  CString m_strOutputFile;            // empty: to the printer

  static constexpr DWORD kOwnsSettings = 0x2;
  static constexpr DWORD kInPage = 0x4;

 private:
  void Finish();
  PRINTDLGW m_ownSettings{};
  HDC m_hPrinterDC = nullptr;  // the DC the job made or took, deleted at its end
};
