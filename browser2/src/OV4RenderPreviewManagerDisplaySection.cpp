// The walkabout manager's display section.
#include <browser2/OV4RenderPreviewManagerDisplaySection.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4LayoutView.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "acdocman.h"

#include <algorithm>

using DS = COV4RenderPreviewManagerDisplaySection;

namespace {


// Edits the walkabout background colour, its brightness and the planar background flag, all kept
// in the current drawing's document storage. The section holds no copy of them: the getters open
// the storage for reading and close it again, and the setters go through write_storage(), which
// adds the document lock and the upgrade to writing. Colour and brightness changes then repaint
// the preview window. Document notifications reload the controls, and activation or rendering
// notifications decide whether they can be used.
constexpr UINT kRepaint = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;

// The current drawing's storage, opened for reading; null without one.
COV4DocumentStorage* storage() {
  // A non-null result is open, and the caller has to close it on every path.
  AcApDocument* doc = curDoc();
  return g_pOV4 && doc ? g_pOV4->GetDocumentStorageObject(doc, TRUE) : nullptr;
}

// Runs the write on the current drawing's storage under a document lock; a refused lock or upgrade
// drops it.
template <typename Write>
void write_storage(Write write) {
  COV4DocumentStorage* s = storage();
  if (!s) return;
  {
    CAcadDocLock lock(curDoc());
    // The lock is tested first, so no upgrade is tried without it.
    if (lock.IsLocked() && s->upgradeOpen() == Acad::eOk) write(s);
  }
  // Reached also when the lock or the upgrade was refused, because storage() has already opened
  // the object.
  s->close();
}

int channel(int stored) { return std::clamp(stored, 0, 255); }
// Adding 0.5 rounds to the nearest step, so 0.5 gives 128, and a channel divided by 255 comes back
// as the same number. The clamp catches values outside 0 to 1: 1.2 would give 306 and becomes 255.
int channel_of(float value) { return std::clamp(int(value * 255.0f + 0.5f), 0, 255); }

}  // namespace

DS::COV4RenderPreviewManagerDisplaySection(CWnd* parent)
    : COV4RaytraceManagerSection(OV4_WALKABOUT_DISPLAY_SECTION_TEMPLATE, parent) {}

DS::~COV4RenderPreviewManagerDisplaySection() {
  if (m_hWnd) DestroyWindow();
}

void DS::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kBackground, m_background);
  DDX_Control(dx, kBrightness, m_brightness);
  DDX_Control(dx, kPlanar, m_planar);
}

BOOL DS::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  RegisterEventSink(nullptr);
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  // The qualified name selects CButtonST's own SetColor, which takes an index, and not the call
  // further down that sets the colour on show.
  for (BYTE index : {BYTE(1), BYTE(3), BYTE(5)}) m_background.CButtonST::SetColor(index, RGB(237, 236, 234), TRUE);
  // The range has to be set before the position, as a trackbar limits a position to its current
  // range.
  m_brightness.SetRange(0, 100, TRUE);
  m_brightness.SetPos(BrightnessSliderPos());
  m_brightness.SendMessage(TBM_SETTICFREQ, 10, 0);
  m_background.SetColor(WalkaboutBackground(), true);
  m_planar.SetCheck(ShowPlanarBackground() ? BST_CHECKED : BST_UNCHECKED);
  EnableDisableControls();
  return TRUE;
}

void DS::ArrangeControls(BOOL record) {
  const struct {
    int id, left, right;
    BOOL keepTop, keepBottom;
  } rows[] = {{kBackground, -1, 0, TRUE, FALSE},
              {kPlanar, -1, -3, TRUE, FALSE},
              {kLabel, -1, -3, TRUE, FALSE},
              {kBrightness, -1, -1, FALSE, TRUE}};
  int index = 0;
  for (const auto& row : rows) {
    if (record) RecordControl(UINT(row.id), row.left, row.keepTop, row.right, row.keepBottom, 0, index);
    else MoveControl(UINT(row.id), row.left, row.keepTop, row.right, row.keepBottom, 0, index);
    ++index;
  }
}

BOOL DS::OnHelpInfo(HELPINFO* info) {
  ShowHelpTopic(CString(u"Managers/WalkAbout_Manager/idh_walkabout_manager_display"));
  return CWnd::OnHelpInfo(info);
}

// ---- Stored values ------------------------------------------------------------------------------

int DS::BrightnessSliderPos() {
  COV4DocumentStorage* s = storage();
  if (!s) return 0;
  // The stored brightness is centred on zero and the slider starts at zero: a stored 10 stands at
  // 60, and the slider's ends 0 and 100 mean -50 and 50. Without a storage the slider goes to 0.
  const int position = s->GetWalkaboutBrightness() + 50;
  s->close();
  return position;
}

void DS::SetBrightnessSliderPos(int position) {
  // Undoes the shift made in BrightnessSliderPos(); the two offsets must stay equal, or the value
  // would move with each reading and writing.
  write_storage([&](COV4DocumentStorage* s) { s->SetWalkaboutBrightness(position - 50); });
  RedrawPreviewWindow();
}

// Gives black without a storage. RGB() keeps only the low byte of each channel, so a stored 300
// would turn into 44 if channel() did not make it 255 first.
COLORREF DS::WalkaboutBackground() {
  COV4DocumentStorage* s = storage();
  if (!s) return 0;
  // A stored channel outside a byte is taken at the nearest end.
  const COLORREF colour = RGB(channel(s->GetWalkaboutBackgroundRed()), channel(s->GetWalkaboutBackgroundGreen()),
                              channel(s->GetWalkaboutBackgroundBlue()));
  s->close();
  return colour;
}

void DS::SetWalkaboutBackground(COLORREF colour) {
  // The three channels share one lock and one upgrade, so a refusal leaves the whole old colour in
  // place and not a mixture.
  write_storage([&](COV4DocumentStorage* s) {
    s->SetWalkaboutBackgroundBlue(GetBValue(colour));
    s->SetWalkaboutBackgroundGreen(GetGValue(colour));
    s->SetWalkaboutBackgroundRed(GetRValue(colour));
  });
  RedrawPreviewWindow();
}

int DS::ShowPlanarBackground() {
  COV4DocumentStorage* s = storage();
  if (!s) return 0;
  const int show = s->GetWalkaboutShowPlanarBackground() ? 1 : 0;
  s->close();
  return show;
}

// Only stores the flag; unlike the two setters above it does not call RedrawPreviewWindow().
void DS::SetShowPlanarBackground(int show) {
  write_storage([&](COV4DocumentStorage* s) { s->SetWalkaboutShowPlanarBackground(show ? TRUE : FALSE); });
}

void DS::RedrawPreviewWindow() {
  AcApDocument* doc = curDoc();
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  // RDW_UPDATENOW makes the window paint before the call returns, so the view follows the slider
  // during a drag.
  if (COV4LayoutView* window = control ? control->GetRenderPreviewView(TRUE) : nullptr)
    window->RedrawWindow(nullptr, nullptr, kRepaint);
}

void DS::DisplayCurrentValues() {
  // Notifications can arrive before the dialog window exists or before the drawing is initialized;
  // the controls then stay as they are.
  if (!m_hWnd || !g_pOV4 || !g_pOV4->IsOV4FullyStarted() || !g_pOV4->IsDocumentInitialized(curDoc())) return;
  // Setting the check mark or the slider position from code sends no click or scroll message, so a
  // refresh writes nothing back to the drawing.
  m_planar.SetCheck(ShowPlanarBackground() ? BST_CHECKED : BST_UNCHECKED);
  m_background.SetColor(WalkaboutBackground(), true);
  RedrawWindow(nullptr, nullptr, kRepaint);
  m_brightness.SetPos(BrightnessSliderPos());
}

void DS::EnableDisableControls() {
  if (!m_hWnd) return;
  COV4View* view = OV4CurrentView();
  if (!view) return;
  // Closed while the current drawing is the one being rendered or its view is raytracing. With no
  // current drawing and none rendering both sides are null, which also disables the controls.
  const BOOL open = curDoc() != (g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr) &&
                    !view->IsRaytracing();
  m_brightness.EnableWindow(open);
  m_background.EnableWindow(open);
  m_planar.EnableWindow(open);
}

// ---- Handlers -----------------------------------------------------------------------------------

void DS::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
  // The handles are compared because the sender is a trackbar passed as a CScrollBar pointer. The
  // position argument counts only for the thumb codes, so after a key or a click in the channel
  // the slider itself is asked. TB_ENDTRACK is left out because it only ends a movement whose
  // value was already stored.
  if (bar && bar->m_hWnd == m_brightness.m_hWnd) {
    // While the thumb is dragged the walkabout view is redrawn only; the drawing takes the value
    // where the thumb is let go or where the keyboard moved it.
    if (code == TB_THUMBTRACK) RedrawPreviewWindow();
    else if (code != TB_ENDTRACK) SetBrightnessSliderPos(code == SB_THUMBPOSITION ? int(position) : m_brightness.GetPos());
  }
  Default();
}

void DS::OnBnClickedButtonBackgroundColor() {
  const COLORREF colour = WalkaboutBackground();
  // The picker works on fractions and returns its choice in this same array.
  float rgb[3] = {GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f};
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  // A cancelled dialog writes nothing.
  if (toolkit && toolkit->UIColorPicker(m_hWnd, rgb) > 0)
    SetWalkaboutBackground(RGB(channel_of(rgb[0]), channel_of(rgb[1]), channel_of(rgb[2])));
  // Read again from the storage, so the button shows the old colour when the dialog was cancelled
  // or the write was refused.
  m_background.SetColor(WalkaboutBackground(), true);
  RedrawWindow(nullptr, nullptr, kRepaint);
}

void DS::OnBnClickedCheckShowPlanarBackground() { SetShowPlanarBackground(m_planar.GetCheck() == BST_CHECKED ? 1 : 0); }

BOOL DS::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    // The base class sees the click first, but its answer counts only for buttons other than the
    // two handled here.
    const BOOL handled = COV4RaytraceManagerSection::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
      case kBackground: OnBnClickedButtonBackgroundColor(); return TRUE;
      case kPlanar: OnBnClickedCheckShowPlanarBackground(); return TRUE;
    }
    return handled;
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

// ---- Notifications ------------------------------------------------------------------------------

void DS::OnDocumentChange(AcApDocument*) { DisplayCurrentValues(); }
void DS::OnDocumentCreated(AcApDocument*) { DisplayCurrentValues(); }
// Another drawing may be the rendering one or not, so the state is worked out anew on activation.
void DS::OnDocumentActivated(AcApDocument*) { EnableDisableControls(); }
// The drawing passed in is not used: EnableDisableControls() compares the current drawing with the
// rendering one itself.
void DS::OnRenderingStarted(AcApDocument*) { EnableDisableControls(); }
void DS::OnRenderingEnded(AcApDocument*) { EnableDisableControls(); }

// OnCommand() is a virtual function that MFC calls directly, so the clicks need no entries here.
BEGIN_MESSAGE_MAP(COV4RenderPreviewManagerDisplaySection, COV4RaytraceManagerSection)
  ON_WM_HSCROLL()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
