// The colour button: a swatch that drags its colour out and takes colours dropped on it.
#include "nkt/color_button.h"

#include "nkt/diagnostics.h"
#include "nkt/file_utils.h"
#include "nkt/xml.h"

#include <cstring>
#include <vector>

// ---- The dragged colour -----------------------------------------------------------------------

CNKTColorButtonDataObject::CNKTColorButtonDataObject(COLORREF color, const WCHAR* text, UINT format)
    : CNKTDataObject(text, format), m_color(color) {}

CNKTColorButtonDataObject::~CNKTColorButtonDataObject() { delete[] m_fileBytes; }

// Makes the name, bytes and size together on first use. The three getters below all call it, so
// they may be asked in any order; later calls return at once.
void CNKTColorButtonDataObject::BuildFile() {
  if (m_fileBytes) return;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  m_fileName.Format(u"color_%08X.rcolor", unsigned(m_color));
  // FF FE, then the text in UTF-16 with its terminator; the file ends before the terminator.
  const int n = m_text.GetLength();
  // The extra 2 units are the mark and the terminator. Ten characters need (10 + 2) * 2 = 24
  // bytes, and the file's size is then 22.
  const size_t bytes = (size_t(n) + 2) * 2;
  m_fileBytes = new BYTE[bytes]();
  m_fileBytes[0] = 0xFF;
  m_fileBytes[1] = 0xFE;
  std::memcpy(m_fileBytes + 2, m_text.GetString(), (size_t(n) + 1) * sizeof(WCHAR));
  m_fileSize = int(bytes) - 2;
  ::SetCursor(previous);
}

int CNKTColorButtonDataObject::GetVirtualFileSize() {
  BuildFile();
  return m_fileSize;
}

// The bytes stay the object's own and are valid until it is destroyed.
const void* CNKTColorButtonDataObject::GetVirtualFileData() {
  BuildFile();
  return m_fileBytes;
}

CStringW CNKTColorButtonDataObject::GetVirtualFileName() {
  BuildFile();
  return CStringW(m_fileName.Wide());
}

// ---- Dropped colours --------------------------------------------------------------------------

CNKTColorButtonDropTargetBase::CNKTColorButtonDropTargetBase()
    : m_format(RegisterClipboardFormatW(CNKTColorButton::FormatName())) {}

bool CNKTColorButtonDropTargetBase::Accepts(CWnd* window, COleDataObject* data) {
  // A disabled button takes nothing: its colour is not the user's to change just now.
  if (!window || !data || !::IsWindowEnabled(window->m_hWnd)) return false;
  // Only the offered formats are looked at, not their contents. A file of another kind therefore
  // shows the copy cursor and is refused at the drop.
  return data->IsDataAvailable(CLIPFORMAT(m_format)) || data->IsDataAvailable(CF_HDROP);
}

DROPEFFECT CNKTColorButtonDropTargetBase::OnDragEnter(CWnd* window, COleDataObject* data, DWORD, CPoint) {
  return Accepts(window, data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT CNKTColorButtonDropTargetBase::OnDragOver(CWnd* window, COleDataObject* data, DWORD, CPoint) {
  return Accepts(window, data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void CNKTColorButtonDropTargetBase::OnDragLeave(CWnd*) {}

namespace {

// A global block copied out whole, so that its size is the size read against.
bool block_bytes(HGLOBAL block, std::vector<BYTE>& out) {
  if (!block) return false;
  const SIZE_T size = GlobalSize(block);
  const void* from = GlobalLock(block);
  if (from) {
    out.assign(static_cast<const BYTE*>(from), static_cast<const BYTE*>(from) + size);
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return from != nullptr;
}

}  // namespace

// The block starts with a DWORD giving the text's offset, followed somewhere by zero-ended
// single-byte text. With offset 4 in a block of 10 bytes, a zero must be found in bytes 4 to 9;
// otherwise the block is refused and the text stays empty.
bool CNKTColorButtonDropTargetBase::TextOfBlock(const BYTE* block, SIZE_T size, CNKTString& text) {
  text.Empty();
  if (!block || size < sizeof(DWORD)) return false;
  DWORD offset;
  std::memcpy(&offset, block, sizeof offset);
  if (offset >= size) return false;
  // The assignment below reads up to a zero, so one has to be found inside the block first.
  const void* end = std::memchr(block + offset, 0, size - offset);
  if (!end) return false;
  text = reinterpret_cast<const char*>(block + offset);
  return true;
}

// Reads the first path of a CF_HDROP block and ignores those after it. The path is empty whenever
// false is returned.
bool CNKTColorButtonDropTargetBase::FirstFileOfBlock(const BYTE* block, SIZE_T size, CNKTString& path) {
  path.Empty();
  if (!block || size < sizeof(DROPFILES)) return false;
  DROPFILES head;
  std::memcpy(&head, block, sizeof head);
  if (head.pFiles >= size) return false;
  if (!head.fWide) return TextOfBlock(block, size, path);  // the offset leads, as in a text block
  std::u16string name;
  // With names at offset 20 in a block of 30 bytes, characters are read at 20, 22, 24, 26 and 28.
  // If none is zero, the step to 30 would need byte 32 and the block is refused.
  for (SIZE_T at = head.pFiles;; at += 2) {
    if (at + 2 > size) return false;  // no terminator inside the block
    WCHAR c;
    // Copied rather than read through a pointer, as the offset comes from the block and may be
    // odd.
    std::memcpy(&c, block + at, sizeof c);
    if (c == 0) break;
    name += c;
  }
  path = name.c_str();
  return true;
}

// Takes the colour from the COLORREF node's text and sets the result only on success. DocumentText
// writes the same form, so a colour dragged from one button can be read by another.
bool CNKTColorButtonDropTargetBase::ReadColor(CNKT_XMLNode& document, COLORREF& color) {
  CNKT_XMLNode* node = document.GetNodeAtPath(u"COLORREF", false);
  if (!node) return false;
  CNKT_XMLProperty* text = node->GetNamedProperty(u"");
  if (!text) return false;
  CNKTString value = text->GetValue().AsString();
  if (value.IsEmpty()) return false;
  if (value.StartsWithNoCase(CNKTString(u"0x"))) value = value.Mid(2);
  // The "Base" attribute is written for readers' sake; the value is always hexadecimal.
  if (value.GetLength() != 6 && value.GetLength() != 8) return false;
  color = COLORREF(NKTHexToInt(value));
  // Six digits carry no top byte, so FF is added: "336699" and "0x336699" both become 0xFF336699,
  // while eight digits are taken whole.
  if (value.GetLength() == 6) color |= 0xFF000000;
  return true;
}

BOOL CNKTColorButtonDropTargetBase::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) {
  if (!window || !data || !::IsWindowEnabled(window->m_hWnd)) return FALSE;
  std::vector<BYTE> bytes;
  // The button's own format comes first, and files are tried only when its block cannot be had. A
  // block that is there but cannot be read ends in a refusal, without trying the files.
  if (!block_bytes(data->GetGlobalData(CLIPFORMAT(m_format)), bytes)) return OnDropFiles(window, data, effect, point);
  CNKTString text;
  if (!TextOfBlock(bytes.data(), bytes.size(), text) || text.IsEmpty()) return FALSE;
  CNKT_XMLRootNode document;
  if (document.ReadFromStream(text.Wide(), false, true) == -1) return FALSE;
  COLORREF color;
  if (!ReadColor(document, color)) return FALSE;
  OnColorDropped(color);
  return TRUE;
}

BOOL CNKTColorButtonDropTargetBase::OnDropFiles(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) {
  std::vector<BYTE> bytes;
  if (!data || !block_bytes(data->GetGlobalData(CF_HDROP), bytes)) return FALSE;
  CNKTString path;
  if (!FirstFileOfBlock(bytes.data(), bytes.size(), path) || path.IsEmpty()) return FALSE;
  // The extension is the one BuildFile gives its files, compared without regard to case.
  if (NKTGetFileExtension(path.Wide()).CompareNoCase(u"rcolor") != 0) return FALSE;
  CNKT_XMLRootNode document;
  try {
    document.ReadFromFile(path.Wide(), false, true);
  } catch (...) {  // whatever the read raises, the drop is refused
    return FALSE;
  }
  COLORREF color;
  if (!ReadColor(document, color)) return FALSE;
  OnColorDropped(color);
  return TRUE;
}

void CNKTColorButtonDropTarget::OnColorDropped(COLORREF color) {
  // The parent is notified, as a drop is a change made by the user.
  if (m_button) m_button->SetColor(color, true);
}

// ---- The button -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNKTColorButton, CNKTThemeBitmapButton)
  ON_WM_CREATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CNKTColorButton::CNKTColorButton() : m_dropTarget(new CNKTColorButtonDropTarget(this)) {}

CNKTColorButton::~CNKTColorButton() {
  // The window goes first, while the drop target registered for it still exists.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  delete m_dropTarget;
}

CNKTString CNKTColorButton::DocumentText(COLORREF color) {
  CNKTString text;
  text.Format(u"<xml><COLORREF Base=\"16\">%08X</COLORREF></xml>", unsigned(color));
  return text;
}

// Also ends the "varies" state, as the button now has one colour. Pass notify as false when the
// parent itself sets the colour and needs no message back.
void CNKTColorButton::SetColor(COLORREF color, bool notify) {
  // Stored before SetVaries, which repaints at once and would otherwise show the old colour.
  m_color = color;
  SetVaries(false);
  if (!notify || !m_hWnd) return;
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, WM_NKT_COLORBUTTON_CHANGED, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(this));
}

void CNKTColorButton::SetVaries(bool varies) {
  const bool window = m_hWnd && ::IsWindow(m_hWnd);
  if (window) ::SetWindowTextW(m_hWnd, varies ? GetVariesText().Wide() : u"");
  // Set before the redraw: RDW_UPDATENOW paints inside that call, and the drawing reads this flag.
  // Without a window only the flag is kept.
  m_varies = varies;
  if (window) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CNKTColorButton::RegisterDropTarget() {
  // Both OnCreate and PreSubclassWindow come here, because a control that is subclassed gets no
  // WM_CREATE. The flag stops a second registration; after a failed one it stays false, so the
  // next call tries again.
  if (m_dropTargetRegistered) return;
  m_dropTargetRegistered = m_dropTarget->Register(this);
}

int CNKTColorButton::OnCreate(LPCREATESTRUCTW) {
  // The control's own creation runs first, and its -1 is passed on to stop the window from being
  // made.
  if (int(Default()) == -1) return -1;
  ::SetWindowTextW(m_hWnd, u"");
  RegisterDropTarget();
  return 0;
}

void CNKTColorButton::PreSubclassWindow() {
  ::SetWindowTextW(m_hWnd, u"");
  RegisterDropTarget();
  CNKTThemeBitmapButton::PreSubclassWindow();
}

// Draws the swatch over the theme's background. A disabled button shows an etched frame instead,
// and one whose colour varies shows no swatch.
DWORD CNKTColorButton::DrawButtonBackground(CDC* dc, CRect* rect) {
  const DWORD result = CNKTThemeBitmapButton::DrawButtonBackground(dc, rect);
  CRect r = *rect;
  const int dx = GetSystemMetrics(SM_CXEDGE) + 2, dy = GetSystemMetrics(SM_CYEDGE) + 2;
  // With edges of 2 pixels the inset is 4 on each side, so a 60 by 24 area leaves 52 by 16. That
  // is filled black, then 50 by 14 of it with the colour, leaving a frame one pixel wide.
  r.DeflateRect(dx, dy);
  if (m_disabled) {
    dc->DrawEdge(&r, EDGE_ETCHED, BF_MIDDLE | BF_RECT);
  } else if (!m_varies) {
    dc->FillSolidRect(&r, RGB(0, 0, 0));
    r.DeflateRect(1, 1);
    // The top byte is often FF here, as ReadColor adds it, and GDI gives that byte a meaning of
    // its own, so it is cleared before drawing.
    dc->FillSolidRect(&r, m_color & 0x00FFFFFF);
  }
  return result;
}

void CNKTColorButton::OnLButtonDown(UINT, CPoint point) {
  // The button handles the press as usual; the point is only remembered, in case a drag follows.
  Default();
  m_pressPoint = point;
  m_dragArmed = true;
}

void CNKTColorButton::OnLButtonUp(UINT, CPoint) {
  Default();
  m_dragArmed = false;
}

void CNKTColorButton::OnMouseMove(UINT flags, CPoint point) {
  if (m_dragArmed) {
    const int dx = point.x - m_pressPoint.x, dy = point.y - m_pressPoint.y;
    // A drag starts beyond 3 pixels, compared as squares: a move of 2 and 2 gives 8 and stays a
    // click, 3 and 1 gives 10 and starts the drag.
    if (dx * dx + dy * dy > 9) StartDrag();
  }
  CButtonST::OnMouseMove(flags, point);
}

void CNKTColorButton::StartDrag() {
  // Registering the same name gives the same number throughout the session, so this matches the
  // format the drop target looks for, even in another process.
  const UINT format = RegisterClipboardFormatW(FormatName());
  const CNKTString text = DocumentText(m_color);
  auto* data = new CNKTColorButtonDataObject(m_color, text.Wide(), format);
  auto* source = new CNKTDropSource;
  // Cleared before DoDragDrop, which runs until the drop or cancel and may swallow the button-up.
  // Left set, the next mouse move could start another drag.
  m_dragArmed = false;
  DWORD effect = DROPEFFECT_NONE;
  // The effect is of no interest: a colour copied away leaves this button as it was.
  ::DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  // Released, not deleted: both are reference counted, and the receiver may still hold the data.
  source->Release();
  data->Release();
}
