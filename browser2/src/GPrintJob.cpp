// The print job: dialog, output file, printer DC, spooler document, pages.
#include <browser2/GPrintJob.h>

#include <win32/gdi.h>
#include <win32/heap.h>

#include <algorithm>
#include <cstring>

namespace {

// The framework's print texts (61508: the page description; 61509 to 61512: the print-to-file
// dialog's default extension, default name, filter and caption).
constexpr const WCHAR* kPageDescription = u"Page %u\nPages %u-%u\n";
constexpr const WCHAR* kPrintFileExtension = u"prn";
constexpr const WCHAR* kPrintFileName = u"Output.prn";
constexpr const WCHAR* kPrintFileFilter = u"Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||";
constexpr const WCHAR* kPrintFileCaption = u"Print to File";

void normalize(CRect& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// Copies a movable block byte for byte and leaves the copy to the caller, who must free it with
// GlobalFree. A null block gives null, and so does a failed allocation, since the memcpy runs only
// when both locks succeed.
HGLOBAL copy_block(HGLOBAL block) {
  if (!block) return nullptr;
  const SIZE_T size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  void* to = GlobalLock(copy);
  const void* from = GlobalLock(block);
  if (to && from) std::memcpy(to, from, size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

}  // namespace

// A CDC can hold one handle for output and another for attributes, so the object goes into both.
// When the two are the same handle it is selected once: a second select would record the object
// itself as the previous one, and the destructor would put it back.
GSelectGdiObject::GSelectGdiObject(CDC* dc, HGDIOBJ object) : m_pDC(dc) {
  if (!dc || !object) return;
  if (dc->m_hDC) m_previous = ::SelectObject(dc->m_hDC, object);
  if (dc->m_hAttribDC && dc->m_hAttribDC != dc->m_hDC) m_previousAttrib = ::SelectObject(dc->m_hAttribDC, object);
}

// The CDC must outlive this object and keep the same handles, because the old objects are put back
// through it. A null previous object means nothing was selected on that handle.
GSelectGdiObject::~GSelectGdiObject() {
  if (!m_pDC) return;
  if (m_previous) ::SelectObject(m_pDC->m_hDC, m_previous);
  if (m_previousAttrib) ::SelectObject(m_pDC->m_hAttribDC, m_previousAttrib);
}

// PD_RETURNDEFAULT makes PrintDlgW fill in the default printer without showing a dialog. It
// requires hDevMode and hDevNames to be null on entry.
INT_PTR GBogusPrintDialog::DoModal() {
  m_pd.Flags |= PD_RETURNDEFAULT | PD_RETURNDC;
  return PrintDlgW(&m_pd) ? IDOK : IDCANCEL;
}

IMPLEMENT_DYNAMIC(GPrintJob, CObject)

GPrintJob::GPrintJob() = default;

GPrintJob::~GPrintJob() { Finish(); }

// Brings the job back to its empty state. The destructor runs it, and so does the start of Print,
// so what one run leaves in m_pInfo can be read until the next. Each pointer is cleared once
// released, which makes a second call harmless.
void GPrintJob::Finish() {
  if (m_pDC) {
    // Detach comes first because a CDC deletes the handle it still holds, and the same handle is
    // deleted through m_hPrinterDC just below.
    m_pDC->Detach();
    delete m_pDC;
    m_pDC = nullptr;
  }
  if (m_hPrinterDC) DeleteDC(m_hPrinterDC);
  m_hPrinterDC = nullptr;
  // Print takes this pointer from m_pInfo, so it is deleted here only when m_pInfo does not hold
  // the same dialog. The test reads m_pInfo, which therefore has to be deleted later.
  if (m_pPD && (!m_pInfo || m_pPD != m_pInfo->m_pPD)) delete m_pPD;
  m_pPD = nullptr;
  if (m_flags & kOwnsSettings) {
    if (m_ownSettings.hDevMode) GlobalFree(m_ownSettings.hDevMode);
    if (m_ownSettings.hDevNames) GlobalFree(m_ownSettings.hDevNames);
    if (m_ownSettings.hDC) DeleteDC(m_ownSettings.hDC);
    m_ownSettings = PRINTDLGW{};
    m_flags &= ~kOwnsSettings;
  }
  m_pSettings = nullptr;
  delete m_pInfo;
  m_pInfo = nullptr;
}

// Each step needs the one before: the dialog gives the settings, the settings give the file and
// the DC, and the DC gives the page size. An early return leaves what was already made for Finish
// to release.
int GPrintJob::Print() {
  Finish();
  m_pInfo = new GPrintInfo;
  if (CPrintDialog* dialog = GetPrintDialog()) {
    m_pPD = dialog;
    if (!PreparePrintDialog(dialog)) return kNoPrinter;
    if (DoPrintDialog(dialog) != IDOK) return kDialogCancelled;
    m_pSettings = &dialog->m_pd;
  }
  if (!GetOutputFile()) return kOutputFileCancelled;
  if (!CreatePrinterDC()) return kNoPrinter;
  PreparePrinterDC();
  ComputePageRect();
  OnBeginDocument();
  if (!StartDocument()) {
    EndDocument(TRUE);
    return kNoPrinter;
  }
  PrintPages();
  // If m_bContinuePrinting was cleared during the pages, the document is aborted instead of being
  // closed normally.
  EndDocument(!m_pInfo->m_bContinuePrinting);
  // The CDC lets go of the handle but m_hPrinterDC keeps it until Finish, so m_pDC cannot be drawn
  // on after a completed print.
  m_pDC->Detach();
  ResetCopies();
  return kPrinted;
}

CPrintDialog* GPrintJob::GetPrintDialog() { return m_pInfo ? m_pInfo->m_pPD : nullptr; }

BOOL GPrintJob::PreparePrintDialog(CPrintDialog* dialog) {
  if (!dialog || !m_pInfo) return FALSE;
  // Keeps the range from being inverted: a minimum of 3 with a maximum of 1 becomes 3 to 3.
  if (m_pInfo->GetMaxPage() < m_pInfo->GetMinPage()) m_pInfo->SetMaxPage(m_pInfo->GetMinPage());
  dialog->m_pd.nFromPage = WORD(m_pInfo->GetMinPage());
  dialog->m_pd.nToPage = WORD(m_pInfo->GetMaxPage());
  return TRUE;
}

INT_PTR GPrintJob::DoPrintDialog(CPrintDialog* dialog) {
  CWinApp* app = AfxGetApp();
  const INT_PTR result = app ? app->DoPrintDialog(dialog) : dialog->DoModal();
  if (result == IDOK && m_pInfo) m_pInfo->m_strPageDesc = kPageDescription;
  return result;
}

// An ordinary print returns TRUE with an empty name. FALSE means that the user cancelled the file
// dialog.
BOOL GPrintJob::GetOutputFile() {
  m_strOutputFile.Empty();
  if (!m_pSettings || !(m_pSettings->Flags & PD_PRINTTOFILE)) return TRUE;
  CFileDialog dialog(FALSE, kPrintFileExtension, kPrintFileName,
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, kPrintFileFilter);
  dialog.m_ofn.lpstrTitle = kPrintFileCaption;
  if (dialog.DoModal() != IDOK) return FALSE;
  m_strOutputFile = dialog.GetPathName();
  return TRUE;
}

BOOL GPrintJob::CreatePrinterDC() {
  if (!m_pSettings || !m_pSettings->hDevMode || !m_pSettings->hDevNames) return FALSE;
  HDC dc = m_pSettings->hDC;
  m_pSettings->hDC = nullptr;  // the job's now
  if (!dc) {
    const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(m_pSettings->hDevMode));
    // dmOrientation holds a value only when dmFields says so; otherwise 0 is passed on.
    const int orientation = mode && (mode->dmFields & DM_ORIENTATION) ? mode->dmOrientation : 0;
    GlobalUnlock(m_pSettings->hDevMode);
    dc = ovw_create_printer_dc(orientation);
  }
  if (!dc) return FALSE;
  m_hPrinterDC = dc;
  m_pDC = new CDC;
  return m_pDC->Attach(dc);
}

void GPrintJob::PreparePrinterDC() {
  m_pDC->m_bPrinting = TRUE;
  m_pDC->SetMapMode(MM_TEXT);
}

void GPrintJob::GetMargins(CRect& margins) { margins = CRect(0, 0, 0, 0); }

void GPrintJob::ComputePageRect() {
  m_rectPage = CRect(0, 0, m_pDC->GetDeviceCaps(HORZRES), m_pDC->GetDeviceCaps(VERTRES));
  CRect margins;
  GetMargins(margins);
  m_rectContent = CRect(m_rectPage.left + margins.left, m_rectPage.top + margins.top, m_rectPage.right - margins.right,
                        m_rectPage.bottom - margins.bottom);
  // Margins wider than the page cross over: a page 100 wide with margins of 60 on both sides gives
  // left 60 and right 40, which are swapped to 40 and 60.
  normalize(m_rectContent);
  m_pInfo->m_rectDraw = m_rectContent;
  m_pDC->DPtoLP(&m_pInfo->m_rectDraw);
}

void GPrintJob::FillDocInfo(DOCINFOW& info) {
  info = DOCINFOW{};
  info.cbSize = sizeof(DOCINFOW);
  info.lpszDocName = nullptr;
  // The pointer leads into m_strOutputFile, so that string must stay unchanged until StartDocW has
  // returned. Null sends the output to the printer of the DC.
  info.lpszOutput = m_strOutputFile.IsEmpty() ? nullptr : LPCWSTR(m_strOutputFile);
}

BOOL GPrintJob::StartDocument() {
  DOCINFOW info;
  FillDocInfo(info);
  return ::StartDocW(m_pDC->m_hDC, &info) > 0;
}

void GPrintJob::EndDocument(BOOL abort) {
  if (abort) ::AbortDoc(m_pDC->m_hDC);
  else ::EndDoc(m_pDC->m_hDC);
}

void GPrintJob::ResetCopies() {
  if (!m_pSettings || !m_pSettings->hDevMode) return;
  // The copy count asked for in this print would otherwise stay in the block and apply again to a
  // later print that uses it.
  if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(m_pSettings->hDevMode))) mode->dmCopies = 1;
  GlobalUnlock(m_pSettings->hDevMode);
}

BOOL GPrintJob::UseDefaultPrinter() {
  GBogusPrintDialog dialog(PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE);
  CWinApp* app = AfxGetApp();
  if ((app ? app->DoPrintDialog(&dialog) : dialog.DoModal()) != IDOK) return FALSE;
  // The job's own copy: the dialog's blocks may be the application's.
  if (m_flags & kOwnsSettings) {
    GlobalFree(m_ownSettings.hDevMode);
    GlobalFree(m_ownSettings.hDevNames);
    if (m_ownSettings.hDC) DeleteDC(m_ownSettings.hDC);
  }
  m_ownSettings = dialog.m_pd;
  m_ownSettings.hDevMode = copy_block(dialog.m_pd.hDevMode);
  m_ownSettings.hDevNames = copy_block(dialog.m_pd.hDevNames);
  // The structure copy above took this DC along, so the dialog's field is cleared to leave one
  // owner. With kOwnsSettings set, Finish frees the DC and both copied blocks.
  dialog.m_pd.hDC = nullptr;
  m_pSettings = &m_ownSettings;
  m_flags |= kOwnsSettings;
  return TRUE;
}
