// The image file dialog with a thumbnail of the selected file.
#include <shellsupport/OV4PreviewFileDialog.h>
#include <shellsupport/OV4SSPidlMgr.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "ExtDllState.h"

#include <nkt/bitmap_preview.h>

namespace {
// The template and the preview control share 2002 without clashing, because one is a dialog
// resource and the other a control inside it.
constexpr UINT kTemplate = 2002, kPreview = 2002, kCheckPreview = 2004, kProgress = 2005;
}  // namespace

IMPLEMENT_DYNAMIC(CPreviewFileDialog, COV4SSBaseFileDialog)

BEGIN_MESSAGE_MAP(CPreviewFileDialog, COV4SSBaseFileDialog)
ON_WM_SIZE()
ON_BN_CLICKED(kCheckPreview, OnCheckPreview)
END_MESSAGE_MAP()

CPreviewFileDialog::CPreviewFileDialog(BOOL open, const WCHAR* defExt, const WCHAR* fileName, DWORD flags,
                                       const WCHAR* filter, CWnd* parent)
    : COV4SSBaseFileDialog(open, defExt, fileName, flags, filter, parent) {
  // The template is the library's, whatever the host holds under the same id.
  CEXTDLLState resources;
  m_ofn.Flags |= OFN_ENABLESIZING | OFN_ENABLETEMPLATE;
  m_ofn.hInstance = AfxGetResourceHandle();
  // The Vista style dialog does not take a custom template, so the older style is needed for the
  // preview controls to appear.
  m_bVistaStyle = FALSE;
  m_ofn.lpTemplateName = MAKEINTRESOURCEW(kTemplate);
  // Created before the dialog exists, because DoDataExchange attaches this object to its control;
  // the destructor deletes it.
  m_pPreview = new CNKTBitmapPreview;
  m_pPreview->SetFrameSunken();
}

CPreviewFileDialog::~CPreviewFileDialog() { delete m_pPreview; }

void CPreviewFileDialog::DoDataExchange(CDataExchange* dx) {
  COV4SSBaseFileDialog::DoDataExchange(dx);
  DDX_Control(dx, kPreview, *m_pPreview);
  DDX_Control(dx, kCheckPreview, m_checkPreview);
  DDX_Control(dx, kProgress, m_progress);
}

BOOL CPreviewFileDialog::OnInitDialog() {
  // The base call runs the data exchange that attaches the controls, so it must come before they
  // are used.
  COV4SSBaseFileDialog::OnInitDialog();
  m_checkPreview.SetCheck(m_bPreview);
  m_progress.SetRange(0, 100);
  return TRUE;
}

void CPreviewFileDialog::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size message can arrive before the controls are attached; there is nothing to move then.
  if (!m_checkPreview.m_hWnd || !m_progress.m_hWnd) return;
  CRect bar, box;
  m_progress.GetWindowRect(&bar);
  m_checkPreview.GetWindowRect(&box);
  ScreenToClient(&bar);
  // Keeps the check box 20 pixels below the top of the progress bar and level with its left edge:
  // a bar at 10,200 puts the box at 10,220.
  m_checkPreview.SetWindowPos(nullptr, bar.left, bar.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CPreviewFileDialog::OnFileNameOK() { return COV4SSBaseFileDialog::OnFileNameOK(); }

void CPreviewFileDialog::Clear(int progress) {
  m_progress.SetPos(progress);
  m_pPreview->SetBitmap(nullptr);
}

// Makes the thumbnail directly on the dialog's thread, moving the bar through 10, 20, 80 and 100
// as steps finish. Any failure empties the preview and sets the bar back to 0.
void CPreviewFileDialog::OnFileNameChange() {
  COV4SSBaseFileDialog::OnFileNameChange();
  m_progress.SetPos(0);
  if (m_bPreview != BST_CHECKED) {
    m_pPreview->SetBitmap(nullptr);
    return;
  }
  IDataObject* data = nullptr;
  if (FAILED(GetSelectionObject(&data, TRUE)) || !data) {
    Clear(0);
    return;
  }
  m_progress.SetPos(10);
  // The list does not depend on the data object, which is released at once; the list itself is
  // freed at the end.
  ITEMIDLIST* item = GetSelectionPidl(data);
  data->Release();
  if (!item) {
    Clear(0);
    return;
  }
  m_progress.SetPos(20);
  CRect client;
  m_pPreview->GetClientRect(&client);
  HBITMAP bitmap = nullptr;
  // The picture is requested at the preview's present client size, so it is made anew for each
  // selection.
  const BOOL extracted = COV4ShellUtilities::ExtractThumbnailImage(item, bitmap, client.Width(), client.Height());
  m_progress.SetPos(80);
  if (extracted && bitmap) {
    m_pPreview->SetBitmap(bitmap);
    m_progress.SetPos(100);
  } else {
    Clear(0);
  }
  COV4SSPidlMgr::Delete(item);
}

void CPreviewFileDialog::OnFolderChange() {
  COV4SSBaseFileDialog::OnFolderChange();
  // A new folder changes the selection too, so the preview is brought up to date the same way.
  OnFileNameChange();
}

void CPreviewFileDialog::OnCheckPreview() {
  // OnFileNameChange tests m_bPreview, so it is stored first; the call then shows or removes the
  // picture at once.
  m_bPreview = m_checkPreview.GetCheck();
  OnFileNameChange();
}
