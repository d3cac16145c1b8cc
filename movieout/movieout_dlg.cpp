// The video encoder's dialog.
#include "movieout_dlg.h"

#include "movieout_resource.h"
#include "movieout_sequence.h"

#include <afxdlgs.h>
#include <nkt/registry.h>
#include <nkt/string_table.h>
#include <win32/commctrl.h>
#include <win32/shell.h>
#include <win32/shellapi.h>
#include <win32/text.h>

#include <vector>

namespace {

// Names, numbers and the frame run come from the edits and the disk, and compressing is offered
// while the frames from first to last exist. Encode then runs the writer's Convert, whose static
// callbacks reach the dialog through g_encoding to show progress and keep messages flowing. Its
// outcome lands in m_done and m_failed, which decide what the main button does, whether frames may
// be deleted and which exit code the program returns. m_checking and m_open hold back the checks
// that focus changes would start at the wrong moment.
const WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0";

// The dialog of the running encoding, for the library's callbacks; one encoding runs at a time.
CMovieOutDlg* g_encoding = nullptr;

// The controls that rest while an encoding runs; the cancel button, the status, the preview and the
// progress bar stay usable.
constexpr int kRestingControls[] = {IDC_MO_COMPRESS, IDC_MO_LAST,          IDC_MO_FIRST,        IDC_MO_RATE,
                                    IDC_MO_INPUT,    IDC_MO_OUTPUT,        IDC_MO_INPUT_BROWSE, IDC_MO_OUTPUT_BROWSE,
                                    IDC_MO_OPTIONS,  IDC_MO_SEQUENCE,      IDC_MO_INPUT_GROUP,  IDC_MO_OUTPUT_GROUP,
                                    IDC_MO_RATE_CAPTION, IDC_MO_FIRST_CAPTION, IDC_MO_LAST_CAPTION};

}  // namespace

#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)

// Leaving a name rescans the disk and may replace the first and last number; leaving a number just
// checks the range as typed.
BEGIN_MESSAGE_MAP(CMovieOutDlg, CDialog)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_MO_COMPRESS, OnCompress)
  ON_BN_CLICKED(IDC_MO_INPUT_BROWSE, OnBrowseInput)
  ON_BN_CLICKED(IDC_MO_OUTPUT_BROWSE, OnBrowseOutput)
  ON_BN_CLICKED(IDC_MO_OPTIONS, OnOptions)
  ON_EN_KILLFOCUS(IDC_MO_INPUT, OnLeaveName)
  ON_EN_KILLFOCUS(IDC_MO_OUTPUT, OnLeaveName)
  ON_EN_KILLFOCUS(IDC_MO_FIRST, OnLeaveNumber)
  ON_EN_KILLFOCUS(IDC_MO_LAST, OnLeaveNumber)
  ON_EN_KILLFOCUS(IDC_MO_RATE, OnLeaveNumber)
END_MESSAGE_MAP()

CMovieOutDlg::CMovieOutDlg(const MovieOutArgs& args, CNKT_XMLStringTable* strings, CWnd* parent)
    : CDialog(IDD_MOVIEOUT, parent),
      m_input(ansi_to_utf16(args.input).c_str()),
      m_output(ansi_to_utf16(args.output).c_str()),
      m_frameRate(args.frameRate),
      m_first(args.first),
      m_last(args.last),
      m_autoStart(args.autoStart),
      m_deleteFrames(args.deleteFrames),
      m_closeWhenDone(args.closeWhenDone),
      m_strings(strings) {}

CMovieOutDlg::~CMovieOutDlg() {
  // The dialog owns the bitmap it last handed to the preview control.
  if (m_preview) DeleteObject(m_preview);
}

void CMovieOutDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_MO_INPUT, m_input);
  DDX_Text(dx, IDC_MO_OUTPUT, m_output);
  DDX_Text(dx, IDC_MO_RATE, m_frameRate);
  // The range check must directly follow the exchange of its own edit. A refused rate such as 51
  // ends the exchange here, so m_last and m_first keep their former values.
  DDV_MinMaxInt(dx, m_frameRate, 1, 50);
  DDX_Text(dx, IDC_MO_LAST, m_last);
  DDX_Text(dx, IDC_MO_FIRST, m_first);
}

CString CMovieOutDlg::Text(UINT id, const WCHAR* fallback) {
  CString text;
  if (!m_strings || !m_strings->Lookup(id, text) || u16ncmp(text.GetString(), u"???", 3) == 0) return fallback;
  return text;
}

BOOL CMovieOutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(IDR_MOVIEOUT_ICON));
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  // The base class has filled the edits by now, so Validate can read them back. It comes before
  // the scan because ScanSequence leaves the buttons untouched when it finds no run.
  Validate();
  ScanSequence();
  if (m_autoStart) m_timer = SetTimer(0, 100, nullptr);
  m_open = true;
  return TRUE;
}

// An edit loses the focus also while the window is made or taken down; only the user's leaving counts.
void CMovieOutDlg::OnLeaveName() {
  if (m_open) ScanSequence();
}

void CMovieOutDlg::OnLeaveNumber() {
  if (m_open) Validate();
}

void CMovieOutDlg::OnTimer(UINT_PTR id) {
  // Windows timers repeat. This one is ended before Encode, whose status callback dispatches
  // messages and would otherwise let a second tick start another encoding.
  KillTimer(id);
  m_timer = 0;
  Encode();
}

void CMovieOutDlg::OnDestroy() {
  m_open = false;
  // Later callbacks of an encoding still under way then find no dialog and leave the destroyed
  // window alone.
  if (g_encoding == this) g_encoding = nullptr;
  CDialog::OnDestroy();
}

// ---- Sequence and validation ------------------------------------------------------------------------

void CMovieOutDlg::ScanSequence() {
  // The refusal's message box takes the focus from the edit being left, which would ask again.
  if (m_checking) return;
  m_checking = true;
  UpdateData(TRUE);  // a refused frame rate keeps the numbers held
  m_checking = false;
  if (m_input.IsEmpty()) {
    ::SetDlgItemTextW(m_hWnd, IDC_MO_SEQUENCE, u"");
    return;
  }
  int first = 0, last = 0;
  if (!MovieOutFindSequence(m_sequence, m_input, first, last)) {
    ::SetDlgItemTextW(m_hWnd, IDC_MO_SEQUENCE, u"");
    return;
  }
  const CString format = Text(10009, u"Sequence of %d frames numbered from %d to %d");
  ::SetDlgItemTextW(m_hWnd, IDC_MO_SEQUENCE, u16format(format.GetString(), last - first + 1, first, last).c_str());
  // Members and edits are both set, since the UpdateData in Validate reads the edits back and
  // would undo a change made to the members alone.
  m_first = first;
  m_last = last;
  ::SetDlgItemInt(m_hWnd, IDC_MO_FIRST, UINT(m_first), TRUE);
  ::SetDlgItemInt(m_hWnd, IDC_MO_LAST, UINT(m_last), TRUE);
  Validate();
}

void CMovieOutDlg::Validate() {
  if (m_checking) return;
  m_checking = true;
  UpdateData(TRUE);
  m_checking = false;
  // The lookup of the frames comes last, so an empty name costs no disk access. After a refused
  // exchange the range tested is the one still held.
  const bool ok = !m_output.IsEmpty() && !m_input.IsEmpty() && MovieOutFramesExist(m_sequence, m_input, m_first, m_last);
  GetDlgItem(IDC_MO_COMPRESS)->EnableWindow(ok);
  GetDlgItem(IDC_MO_OPTIONS)->EnableWindow(ok);
}

// ---- Buttons ------------------------------------------------------------------------------------------

void CMovieOutDlg::OnBrowseInput() {
  CFileDialog dialog(TRUE, u"bmp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     u"Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|TIFF Files (*.tif)|*.tif|PNG Files "
                     u"(*.png)|*.png|All Files (*.*)|*.*||",
                     this);
  if (dialog.DoModal() == IDOK) ::SetDlgItemTextW(m_hWnd, IDC_MO_INPUT, dialog.GetPathName());
  // The scan takes the chosen name from the edit. It can return before its own validation, hence
  // the separate call after it.
  ScanSequence();
  Validate();
}

void CMovieOutDlg::OnBrowseOutput() {
  CFileDialog dialog(FALSE, u"avi", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     u"AVI Files (*.avi)|*.avi|MPEG Files (*.mpg)|*.mpg||", this);
  if (dialog.DoModal() == IDOK) ::SetDlgItemTextW(m_hWnd, IDC_MO_OUTPUT, dialog.GetPathName());
  Validate();
}

void CMovieOutDlg::OnOptions() {
  UpdateData(TRUE);
  // This writer ends with the call. Encode builds another and loads the options again, so a choice
  // must outlive the object to have an effect there.
  CMCLWrapper writer(m_input, m_output, m_frameRate, m_first, m_last);
  writer.LoadOptions();
  writer.ShowOptions();
}

void CMovieOutDlg::OnCompress() {
  if (!m_done) {
    Encode();
    return;
  }
  ShellExecuteW(m_hWnd, u"open", m_output, nullptr, nullptr, SW_SHOWNORMAL);
  GetDlgItem(IDC_MO_COMPRESS)->EnableWindow(TRUE);
}

void CMovieOutDlg::OnCancel() {
  // Done while the window still exists and can own the shell's deletion. Before a successful
  // encoding the call does nothing.
  DeleteFramesIfAsked();
  CDialog::OnCancel();
}

// ---- Encoding -----------------------------------------------------------------------------------------

int CMovieOutDlg::StatusCallback(LPCWSTR text, int frame) {
  CMovieOutDlg* self = g_encoding;
  if (!self) return 1;
  ::SetDlgItemTextW(self->m_hWnd, IDC_MO_STATUS, text);
  ::SendDlgItemMessageW(self->m_hWnd, IDC_MO_PROGRESS, PBM_SETPOS, WPARAM(frame), 0);
  MSG msg;
  // Ten messages at most per report keep the window painting without letting a flood of them hold
  // up the encoding. Their handlers run while Encode is still on the stack.
  for (int i = 0; i < 10 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 1;
}

int CMovieOutDlg::FrameCallback(MCLIMG image, int n) {
  CMovieOutDlg* self = g_encoding;
  if (self && n <= self->m_last) self->ShowPreview(image);
  return 1;
}

void CMovieOutDlg::ShowPreview(MCLIMG image) {
  if (m_previewHeight <= 0) return;  // the first frame could not be read: no preview
  // Resizing works on a copy, because shrinking the image passed in would change the caller's
  // frame.
  MCLIMG copy = MclImgCreate();
  HBITMAP bitmap = nullptr;
  if (MclImgCopy(copy, image) == MCL_OK && MclImgResize(copy, kPreviewWidth, m_previewHeight) == MCL_OK)
    bitmap = MclImgToDIB(copy);
  MclImgFree(copy);
  if (!bitmap) return;
  ::SendDlgItemMessageW(m_hWnd, IDC_MO_PREVIEW, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap));
  // The old bitmap goes after the control has received the new one, so the control is not left
  // with a deleted handle.
  if (m_preview) DeleteObject(m_preview);
  m_preview = bitmap;
}

void CMovieOutDlg::Encode() {
  // Messages dispatched during Convert could otherwise start a second encoding or alter the names
  // and numbers.
  for (int id : kRestingControls) GetDlgItem(id)->EnableWindow(FALSE);
  ::SendDlgItemMessageW(m_hWnd, IDC_MO_PROGRESS, PBM_SETRANGE32, WPARAM(m_first), LPARAM(m_last));

  bool ok = false;
  {
    // The writer's scope closes before the video file is looked up, so its destructor has run by
    // then.
    CMCLWrapper writer(m_input, m_output, m_frameRate, m_first, m_last);
    SIZE size{0, 0};
    m_previewHeight = 0;
    // The height keeps the proportions at the fixed preview width: 64 x 48 gives 48 * 187 / 64 =
    // 140. A width of 0 is never divided by, and a height left at 0 switches the preview off.
    if (CMCLWrapper::GetImageSize(m_input, size) && size.cx > 0)
      m_previewHeight = int(int64_t(size.cy) * kPreviewWidth / size.cx);
    writer.LoadOptions();
    g_encoding = this;
    ok = writer.Convert(StatusCallback, FrameCallback) != 0;
    g_encoding = nullptr;
  }
  // A video that the library reports written and that is there; anything else keeps the frames.
  ok = ok && GetFileAttributesW(m_output) != INVALID_FILE_ATTRIBUTES;
  m_failed = !ok;
  if (ok) {
    m_done = true;
    ::SetDlgItemTextW(m_hWnd, IDCANCEL, Text(10011, u"Close"));
    ::SetDlgItemTextW(m_hWnd, IDC_MO_COMPRESS, Text(10008, u"Play"));
    // The other resting controls stay disabled, which keeps the input and range that
    // DeleteFramesIfAsked will use.
    GetDlgItem(IDC_MO_COMPRESS)->EnableWindow(TRUE);
  } else {
    AfxMessageBox(u"The video could not be written; the frames are kept.", MB_ICONEXCLAMATION);
    for (int id : kRestingControls) GetDlgItem(id)->EnableWindow(TRUE);
    // Compress and Options were just enabled with the rest; this disables them again if a frame is
    // missing.
    Validate();
  }
  if (m_closeWhenDone) EndDialog(ok ? IDOK : IDCANCEL);
}

void CMovieOutDlg::DeleteFramesIfAsked() {
  if (!m_deleteFrames || !m_done) return;
  // Cleared before the work, so the call in MovieOutRun after the dialog closed does not repeat
  // the one in OnCancel.
  m_deleteFrames = false;
  CNKTRegistry registry;
  DWORD hardDelete = 0;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, kSettingsKey, u"HardDelete", hardDelete, 0);
  m_sequence.m_template = m_input;
  std::u16string list;  // the names, each terminated, the list ended by a second terminator
  for (int n = m_first;; ++n) {
    CString name;
    m_sequence.m_number = n;
    m_sequence.BuildName(name);
    // An empty name would end the shell's list early.
    if (!name.IsEmpty()) {
      if (hardDelete)
        DeleteFileW(name);
      else
        list.append(name.GetString()).push_back(u'\0');
    }
    // Tested after the work, so a last frame of INT_MAX ends the loop before n can overflow. First
    // must not exceed last.
    if (n == m_last) break;
  }
  if (hardDelete || list.empty()) return;
  list.push_back(u'\0');
  SHFILEOPSTRUCTW operation{};
  // After the dialog has closed there is no window left to own the operation.
  operation.hwnd = m_hWnd && ::IsWindow(m_hWnd) ? m_hWnd : nullptr;
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_NOCONFIRMATION;
  SHFileOperationW(&operation);
}
