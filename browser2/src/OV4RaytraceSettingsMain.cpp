// The render settings sheet's main page.
#include <browser2/OV4RaytraceSettingsMain.h>

#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4RaytraceSettingsDlg.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>

#include "acdocman.h"
#include <win32/prsht.h>
#include "aced.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"

#include <cmath>
#include <cstdlib>

// Width and height in pixels. Entry i belongs to item i + 2 of the fixed size list, so 640 x 480
// at index 3 is item 5. Reordering the table means reordering the list strings with it.
const int COV4RaytraceSettingsMain::kFixedSizes[17][2] = {
    {320, 240},   {720, 480},   {720, 576},   {640, 480},   {800, 600},   {1024, 768},  {1280, 1024},
    {1600, 1200}, {1024, 683},  {2048, 1366}, {4096, 2732}, {2048, 1536}, {4096, 3072}, {900, 600},
    {1500, 1200}, {2550, 1650}, {5400, 3600}};

namespace {

constexpr int kDpiChoices = 6;      // strings 30070..30075
// Two leading items, the drawing window and a custom size, then the 17 entries of kFixedSizes.
constexpr int kFixedItems = 19;     // strings 30020..30038
// The item index is itself the viewport scale, 0 to 10.
constexpr int kViewportItems = 11;  // strings 30049..30059
constexpr int kMaxDpiText = 10;

// Gives an empty string while there is no application object, so lists keep their item count and
// indexes still hold.
CString text_of(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

// Replaces the list with strings of consecutive ids. Resetting the content also drops the
// selection, so the caller has to select an item again.
void fill(HWND list, int first, int count) {
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (int id = first; id < first + count; ++id) {
    const CString text = text_of(id);
    ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCWSTR(text)));
  }
}

double round_to_hundredths(double x) { return DoubleToInt(x * 100.0) / 100.0; }

}  // namespace

COV4RaytraceSettingsMain::COV4RaytraceSettingsMain() : CPropertyPage(OV4_RAYTRACE_SETTINGS_MAIN_TEMPLATE) {
  m_psp.dwFlags |= PSP_HASHELP;  // the sheet's Help button opens its topic
}

COV4RaytraceSettingsMain::~COV4RaytraceSettingsMain() {
  // The lock buttons are only lent these bitmaps through BM_SETIMAGE, so the page keeps ownership
  // and frees them here.
  if (m_hLocked) ::DeleteObject(m_hLocked);
  if (m_hUnlocked) ::DeleteObject(m_hUnlocked);
}

COV4View* COV4RaytraceSettingsMain::View() const { return m_pSheet ? m_pSheet->GetView() : nullptr; }

// The flag is kept even when the page has no window yet. EnableDisableControls then returns at
// once, and the calls made during OnInitDialog apply the flag.
void COV4RaytraceSettingsMain::EnableDestination(BOOL enable) {
  m_bDestinationEnabled = enable;
  EnableDisableControls();
}

void COV4RaytraceSettingsMain::EnableModelLoadOptions(BOOL enable) {
  m_bModelLoadOptionsEnabled = enable;
  EnableDisableControls();
}

// Has to be called before the page is created: OnInitDialog decides from this flag whether the
// format list gets its extra leading item.
void COV4RaytraceSettingsMain::SetAutoSaveToSaveType() {
  m_bSaveTypeMode = TRUE;
  EnableDisableControls();
}

// Returns -1 both when the page has no window and when nothing is selected, so callers handle one
// failure value.
int COV4RaytraceSettingsMain::Selection(int id) const {
  return m_hWnd ? int(::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0)) : -1;
}

// Client area of the current drawing view in pixels, or 0 x 0 when there is no such view.
SIZE COV4RaytraceSettingsMain::DrawingWindowSize() const {
  RECT r{};
  if (CWnd* view = acedGetAcadDwgView(); view && view->m_hWnd) ::GetClientRect(view->m_hWnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// Metres per paper unit, by position in the unit list. Item 0 and no selection both give 1.0; item
// 3, the inch, gives 0.0254.
double COV4RaytraceSettingsMain::GetUnitsScale(int index) {
  switch (index) {
    case 1: return 0.001;
    case 2: return 0.01;
    case 3: return 0.0254;
    case 4: return 0.3048;
    default: return 1.0;
  }
}

double COV4RaytraceSettingsMain::Scale() const { return GetUnitsScale(Selection(kUnits)); }

// Reads the resolution from the text and repairs it on the way. Text that is longer than
// kMaxDpiText or that parses to 0, such as letters, becomes 72 in the member as well, so callers
// dividing by the result never divide by zero.
int COV4RaytraceSettingsMain::GetCurrentDPI() {
  int dpi = 0;
  if (m_strDPI.GetLength() <= kMaxDpiText) {
    const CNKTString narrow{LPCWSTR(m_strDPI)};
    dpi = std::atoi(narrow.Ansi());
  }
  if (dpi == 0) {
    m_strDPI = u"72";
    dpi = 72;
  }
  return dpi;
}

// The ratio is height over width: 640 x 480 gives 0.75. Hence a width is found by dividing a
// height by it, and a height by multiplying a width.
void COV4RaytraceSettingsMain::TakeAspectRatio() {
  // A width of 0 has no ratio; the one before stays.
  if (m_iPixelWidth != 0) m_dAspectRatio = double(m_iPixelHeight) / double(m_iPixelWidth);
}

void COV4RaytraceSettingsMain::RoundPaperSizes() {
  m_dPaperWidth = round_to_hundredths(m_dPaperWidth);
  m_dPaperHeight = round_to_hundredths(m_dPaperHeight);
}

// Solves for the resolution when both sizes are given: 1600 pixels across 8 inches of paper is
// 200. Only the widths are used; the locks keep the aspect ratio on, so the height agrees.
void COV4RaytraceSettingsMain::SetDPIFromValues() {
  const double inches = m_dPaperWidth * Scale() / 0.0254;
  if (inches <= 0.0) return;  // no paper width to measure by
  m_strDPI.Format(u"%d", DoubleToInt(m_iPixelWidth / inches));
}

// Pixels lead and paper follows. At 100 DPI, 1600 pixels are 16 inches, or 40.64 when the unit is
// the centimetre. With the paper size locked it must not move, so the DPI absorbs the change
// instead.
void COV4RaytraceSettingsMain::UpdatePaperSizes() {
  if (IsDown(kLockPaper)) {
    SetDPIFromValues();
    return;
  }
  // perUnit is inches per paper unit: 1 for inches, about 0.3937 for centimetres.
  const double dpi = GetCurrentDPI(), perUnit = Scale() / 0.0254;
  m_dPaperWidth = m_iPixelWidth / dpi / perUnit;
  m_dPaperHeight = m_iPixelHeight / dpi / perUnit;
  RoundPaperSizes();
}

// The reverse of UpdatePaperSizes: paper leads and pixels follow, so 21 cm at 300 DPI gives 2480
// pixels. With the pixel size locked, the DPI is recalculated instead.
void COV4RaytraceSettingsMain::UpdatePixelSizes() {
  if (IsDown(kLockPixels)) {
    SetDPIFromValues();
    return;
  }
  const double dpi = GetCurrentDPI(), perUnit = Scale() / 0.0254;
  m_iPixelWidth = DoubleToInt(dpi * m_dPaperWidth * perUnit);
  m_iPixelHeight = DoubleToInt(dpi * m_dPaperHeight * perUnit);
  RoundPaperSizes();
}

void COV4RaytraceSettingsMain::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  // The size edits are only attached here; their numbers are moved by DisplayValues and
  // UpdateVariablesFromDisplay. The check boxes travel both ways through UpdateData.
  DDX_Control(dx, kPaperHeight, m_editPaperHeight);
  DDX_Control(dx, kPaperWidth, m_editPaperWidth);
  DDX_Control(dx, kPixelHeight, m_editPixelHeight);
  DDX_Control(dx, kPixelWidth, m_editPixelWidth);
  DDX_Check(dx, kMaintainAspect, m_bMaintainAspect);
  DDX_Check(dx, kSaveDuringRender, m_bSaveDuringRender);
  DDX_Check(dx, kForceReload, m_bForceReload);
  DDX_Check(dx, kRenderSelected, m_bRenderSelectedOnly);
  DDX_Check(dx, kAlpha, m_bSaveAlpha);
  DDX_Check(dx, kDistance, m_bSaveDistance);
  DDX_Check(dx, kMaterial, m_bSaveMaterial);
}

BOOL COV4RaytraceSettingsMain::OnInitDialog() {
  // The base call runs the first data exchange, which attaches the four size edits before their
  // bounds are set below.
  CPropertyPage::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  resbuf units{};
  // LUNITS 4 is AutoCAD's architectural format. OnDpiOrUnitsChanged uses the result to choose how
  // paper sizes are shown.
  m_bArchitectural = acedGetVar(u"LUNITS", &units) == RTNORM && units.restype == RTSHORT && units.resval.rint == 4;
  HINSTANCE plugin = OV4ModuleHandle();
  // Loaded once and kept if the page window is created again. They must exist before the SetLock
  // calls, which hand them to the buttons.
  if (!m_hLocked) m_hLocked = ::LoadBitmapW(plugin, MAKEINTRESOURCEW(2611));
  if (!m_hUnlocked) m_hUnlocked = ::LoadBitmapW(plugin, MAKEINTRESOURCEW(2612));
  SetLock(kLockPixels, false);
  SetLock(kLockPaper, false);
  for (COV4RealNumberEdit* paper : {&m_editPaperWidth, &m_editPaperHeight}) {
    paper->SetBounds(0.01, 2000.0);
    paper->SetUseAcadUnits(TRUE);
  }
  m_editPixelWidth.SetBounds(1, 15000);
  m_editPixelHeight.SetBounds(1, 15000);

  fill(::GetDlgItem(m_hWnd, kUnits), 1570, 5);
  fill(::GetDlgItem(m_hWnd, kDpi), 30070, kDpiChoices);
  fill(::GetDlgItem(m_hWnd, kProjection), 1595, 6);
  COV4View* view = View();
  const int projection = view ? view->Projection() : 0;
  ::SendDlgItemMessageW(m_hWnd, kProjection, CB_SETCURSEL, projection >= 1 && projection <= 6 ? projection - 1 : -1, 0);
  HWND formats = ::GetDlgItem(m_hWnd, kFormat);
  ::SendMessageW(formats, CB_RESETCONTENT, 0, 0);
  // The leading item shifts the formats by one. BMP is item 2 here, matching autosave mode 2, but
  // item 1 in save type mode, where the stored type is still 2.
  if (!m_bSaveTypeMode) {
    const CString none = text_of(30006);
    ::SendMessageW(formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCWSTR(none)));
  }
  for (const WCHAR* format : {u"ARI", u"BMP", u"TIF", u"TGA", u"JPG", u"PNG"})
    ::SendMessageW(formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(format));

  int storedScale = 1, storedHeight = 0;
  // The stored values are copied out and the object is closed straight away, so it does not stay
  // open while the dialog runs.
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr) {
    m_bMaintainAspect = storage->GetRS_MaintainAspectRatio();
    m_bSaveDuringRender = storage->GetRS_SaveImageDuringRender();
    m_strDPI.Format(u"%d", storage->GetDPI());
    m_bRenderSelectedOnly = storage->GetRenderSelectedOnly();
    m_bForceReload = storage->ForceReload();
    storedScale = storage->GetAutoCADViewportScale();
    storedHeight = storage->GetViewportResolutionHeight();
    storage->close();
  }
  ReadFromView();
  // The stored scale counts only when rendering to the viewport; a fixed size starts again from 1.
  m_iViewportScale = m_iRenderToViewport ? storedScale : 1;
  TakeAspectRatio();
  if (m_iRenderToViewport) {
    // A scale other than 0 multiplies the drawing window. Scale 0 means a height of the user's
    // own: the stored height is taken and the width follows from the view's ratio, so 600 at 0.75
    // gives 800.
    if (m_iViewportScale != 0) {
      const SIZE window = DrawingWindowSize();
      m_iPixelWidth = window.cx * m_iViewportScale;
      m_iPixelHeight = window.cy * m_iViewportScale;
    } else if (m_dAspectRatio != 0.0) {
      m_iPixelHeight = storedHeight;
      m_iPixelWidth = int(m_iPixelHeight / m_dAspectRatio);
    }
    TakeAspectRatio();
  }
  // Inches, unless the registry holds another choice. The unit has to be selected before
  // UpdatePaperSizes, which reads it from the list through Scale.
  DWORD unit = 3;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"PaperUnits", unit);
  ::SendDlgItemMessageW(m_hWnd, kUnits, CB_SETCURSEL, WPARAM(unit), 0);
  UpdatePaperSizes();
  // The values must reach the controls before SetupOutputSizeGroup, which begins by reading the
  // controls back into the members.
  DisplayValues();
  SetupOutputSizeGroup();

  AcApDocument* drawing = curDoc();
  if (!view || !drawing) return FALSE;
  if (m_bSaveTypeMode) {
    ::SendMessageW(formats, CB_SETCURSEL, m_iSaveType >= 1 && m_iSaveType <= 6 ? m_iSaveType - 1 : -1, 0);
  } else if (auto* doc = dynamic_cast<COv4AcDoc*>(view->Document())) {
    ::SendMessageW(formats, CB_SETCURSEL, WPARAM(doc->AutosaveMode()), 0);
    WCHAR name[260] = {};
    doc->AutosaveName(name);
    // Forces an end to the text, so the copy below cannot run past the buffer.
    name[259] = 0;
    m_strSaveName = name;
  }
  DisplayCurrentValues();
  // With the unit selected, this decides whether the paper edits use the drawing's unit format,
  // then shows the sizes once more.
  OnDpiOrUnitsChanged(true);
  return TRUE;
}

// Takes the view's current settings into the members and leaves them unchanged when there is no
// view. Ratio and paper size are not touched, so both callers derive them afterwards.
void COV4RaytraceSettingsMain::ReadFromView() {
  COV4View* view = View();
  if (!view) return;
  m_iRenderToViewport = (view->RaytraceFlags() & 0x2000) ? 1 : 0;
  view->Resolution(m_iPixelWidth, m_iPixelHeight);
  m_bSaveDistance = view->DistanceBuffer() ? TRUE : FALSE;
  m_bSaveMaterial = view->MaterialIdBuffer() ? TRUE : FALSE;
  COv3Doc* doc = view->Document();
  COv3Environment* environment = doc ? doc->Environment() : nullptr;
  m_bSaveAlpha = environment && environment->AlphaChannelOn() ? TRUE : FALSE;
}

// Brings the page up to date after a scheme is loaded. As in OnInitDialog, the values are
// displayed before SetupOutputSizeGroup reads them back.
void COV4RaytraceSettingsMain::Refresh() {
  if (!m_hWnd) return;
  ReadFromView();
  const int projection = View() ? View()->Projection() : 0;
  ::SendDlgItemMessageW(m_hWnd, kProjection, CB_SETCURSEL, projection >= 1 && projection <= 6 ? projection - 1 : -1, 0);
  TakeAspectRatio();
  UpdatePaperSizes();
  DisplayCurrentValues();
  SetupOutputSizeGroup();
}

// ---- Values and controls --------------------------------------------------------------------------

void COV4RaytraceSettingsMain::DisplayValues() {
  if (!m_hWnd) return;
  // While this is set, OnCommand passes notifications to the base class without acting on them. It
  // is a plain flag and not a counter, so code that sets it must not call other code that does.
  m_bShowing = true;
  UpdateData(FALSE);
  m_editPaperHeight.SetValue(m_dPaperHeight, true);
  m_editPaperWidth.SetValue(m_dPaperWidth, true);
  m_editPixelHeight.SetValue(m_iPixelHeight, true);
  m_editPixelWidth.SetValue(m_iPixelWidth, true);
  ::SetDlgItemTextW(m_hWnd, kSaveName, m_strSaveName);
  ::SetDlgItemTextW(m_hWnd, kDpi, m_strDPI);
  ::CheckDlgButton(m_hWnd, kFixedSize, m_iRenderToViewport ? BST_UNCHECKED : BST_CHECKED);
  ::CheckDlgButton(m_hWnd, kViewportSize, m_iRenderToViewport ? BST_CHECKED : BST_UNCHECKED);
  m_bShowing = false;
}

void COV4RaytraceSettingsMain::DisplayCurrentValues() {
  if (!m_hWnd) return;
  // Item 0 of the fixed list stands for the drawing window, so its size is measured again at each
  // display and the paper size follows.
  if (!m_iRenderToViewport && Selection(kOutputSize) == 0) {
    const SIZE window = DrawingWindowSize();
    m_iPixelWidth = window.cx;
    m_iPixelHeight = window.cy;
    UpdatePaperSizes();
  }
  DisplayValues();
  EnableDisableControls();
}

// Overwrites the members with what the controls hold. A value changed only in a member is lost
// here, so it has to be displayed first or saved across the call.
void COV4RaytraceSettingsMain::UpdateVariablesFromDisplay() {
  if (!m_hWnd) return;
  UpdateData(TRUE);
  // An edit without a definite number leaves the last good value in place.
  if (!m_editPaperHeight.IsIndeterminate()) m_dPaperHeight = m_editPaperHeight.GetValue();
  if (!m_editPaperWidth.IsIndeterminate()) m_dPaperWidth = m_editPaperWidth.GetValue();
  if (!m_editPixelHeight.IsIndeterminate()) m_iPixelHeight = m_editPixelHeight.GetValue();
  if (!m_editPixelWidth.IsIndeterminate()) m_iPixelWidth = m_editPixelWidth.GetValue();
  WCHAR text[261] = {};
  ::GetDlgItemTextW(m_hWnd, kSaveName, text, 261);
  m_strSaveName = text;
  WCHAR dpi[64] = {};
  ::GetDlgItemTextW(m_hWnd, kDpi, dpi, 64);
  m_strDPI = dpi;
  m_iRenderToViewport = ::IsDlgButtonChecked(m_hWnd, kViewportSize) == BST_CHECKED ? 1 : 0;
}

bool COV4RaytraceSettingsMain::IsDown(int lock) const {
  return m_hWnd && ::IsDlgButtonChecked(m_hWnd, lock) == BST_CHECKED;
}

// Sets only the button's state and picture. The aspect ratio setting that goes with a lock is
// handled by OnLock and ReleaseLock.
void COV4RaytraceSettingsMain::SetLock(int lock, bool down) {
  if (!m_hWnd) return;
  ::CheckDlgButton(m_hWnd, lock, down ? BST_CHECKED : BST_UNCHECKED);
  ::SendDlgItemMessageW(m_hWnd, lock, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(down ? m_hLocked : m_hUnlocked));
}

// Does nothing for a lock that is up, because m_bAspectBeforeLock has meaning only while a lock is
// held.
void COV4RaytraceSettingsMain::ReleaseLock(int lock) {
  if (!IsDown(lock)) return;
  SetLock(lock, false);
  m_bMaintainAspect = m_bAspectBeforeLock;
  ::CheckDlgButton(m_hWnd, kMaintainAspect, m_bMaintainAspect ? BST_CHECKED : BST_UNCHECKED);
}

void COV4RaytraceSettingsMain::OnLock(int lock) {
  const int other = lock == kLockPixels ? kLockPaper : kLockPixels;
  // The button has toggled itself: its state now is what the user asked for.
  if (IsDown(lock)) {
    // Remembered so that releasing the lock can restore it. A lock forces the ratio on, since a
    // single DPI can fit both directions only if paper and pixels share one shape.
    m_bAspectBeforeLock = ::IsDlgButtonChecked(m_hWnd, kMaintainAspect) == BST_CHECKED;
    m_bMaintainAspect = TRUE;
    ::CheckDlgButton(m_hWnd, kMaintainAspect, BST_CHECKED);
    SetLock(lock, true);
    // At most one lock may be down: with both sizes fixed, no edit could be made.
    if (IsDown(other)) SetLock(other, false);
  } else {
    SetLock(lock, false);
    m_bMaintainAspect = m_bAspectBeforeLock;
    ::CheckDlgButton(m_hWnd, kMaintainAspect, m_bMaintainAspect ? BST_CHECKED : BST_UNCHECKED);
  }
  EnableDisableControls();
}

// Flips the member without looking at the check box, so it must run exactly once for each change
// of the box. The ratio is taken at the moment it is switched on and then held.
void COV4RaytraceSettingsMain::OnCheckAspect() {
  m_bMaintainAspect = !m_bMaintainAspect;
  if (m_bMaintainAspect) TakeAspectRatio();
}

// The edited side leads. With a ratio of 0.75, a height of 6 inches makes the width 8, and at 100
// DPI the pixels become 800 x 600.
void COV4RaytraceSettingsMain::OnPaperEdited(bool height) {
  UpdateVariablesFromDisplay();
  if (m_bMaintainAspect && m_dAspectRatio != 0.0) {
    if (height) m_dPaperWidth = m_dPaperHeight / m_dAspectRatio;
    else m_dPaperHeight = m_dPaperWidth * m_dAspectRatio;
  }
  UpdatePixelSizes();
  DisplayCurrentValues();
  // The new size may match a listed one or have stopped matching, so the list selection is worked
  // out again.
  SetOutputSizeCombo();
}

// The counterpart of OnPaperEdited: at a ratio of 0.75 a width of 1024 gives a height of 768, then
// paper size or, under the paper lock, DPI is recalculated.
void COV4RaytraceSettingsMain::OnPixelsEdited(bool height) {
  UpdateVariablesFromDisplay();
  if (m_bMaintainAspect && m_dAspectRatio != 0.0) {
    if (height) m_iPixelWidth = DoubleToInt(m_iPixelHeight / m_dAspectRatio);
    else m_iPixelHeight = DoubleToInt(m_iPixelWidth * m_dAspectRatio);
  }
  UpdatePaperSizes();
  DisplayCurrentValues();
  SetOutputSizeCombo();
}

// The pixel size leads here: a new DPI or unit restates the paper size. Going from inches to
// centimetres turns 16 into 40.64 with the same pixels.
void COV4RaytraceSettingsMain::OnDpiOrUnitsChanged(bool unitSelection) {
  if (unitSelection) {
    // Metric paper units are shown as plain numbers in a drawing of architectural units.
    const int unit = Selection(kUnits);
    const BOOL acadUnits = !(m_bArchitectural && unit >= 0 && unit <= 2);
    m_editPaperWidth.SetUseAcadUnits(acadUnits);
    m_editPaperHeight.SetUseAcadUnits(acadUnits);
  }
  UpdateVariablesFromDisplay();
  UpdatePaperSizes();
  DisplayCurrentValues();
}

// One slider step is 5 pixels, so position 120 means 600; with a ratio of 0.75 the width becomes
// 800. The result is 1 for the two known sliders and 0 for others.
LRESULT COV4RaytraceSettingsMain::OnSliderPosChange(WPARAM position, LPARAM id) {
  if (id == kHeightSlider) {
    m_iPixelHeight = 5 * int(position);
    if (m_bMaintainAspect && m_dAspectRatio != 0.0) m_iPixelWidth = int(m_iPixelHeight / m_dAspectRatio);
  } else if (id == kWidthSlider) {
    m_iPixelWidth = 5 * int(position);
    if (m_bMaintainAspect) m_iPixelHeight = int(m_iPixelWidth * m_dAspectRatio);
  } else {
    return 0;
  }
  UpdatePaperSizes();
  DisplayCurrentValues();
  return 1;
}

// ---- Output size ----------------------------------------------------------------------------------

void COV4RaytraceSettingsMain::FillOutputSizeList() {
  HWND list = ::GetDlgItem(m_hWnd, kOutputSize);
  m_bShowing = true;
  // The two modes give the same item index different meanings, so the list is refilled on a change
  // of mode and SetOutputSizeCombo must then select an item.
  if (m_iRenderToViewport) fill(list, 30049, kViewportItems);
  else fill(list, 30020, kFixedItems);
  m_bShowing = false;
}

void COV4RaytraceSettingsMain::SetupOutputSizeGroup() {
  if (!m_hWnd) return;
  // Noted before the controls are read, because that read replaces the pair of -1 values.
  const bool drawingWindow = m_iPixelWidth == -1 && m_iPixelHeight == -1;
  UpdateVariablesFromDisplay();
  // -1 x -1 stands for the drawing window's size, which the bounded edits cannot show.
  if (drawingWindow) m_iPixelWidth = m_iPixelHeight = -1;
  FillOutputSizeList();
  EnableDisableControls();
  SetOutputSizeCombo();
}

void COV4RaytraceSettingsMain::SetOutputSizeCombo() {
  if (!m_hWnd) return;
  const bool drawingWindow = m_iPixelWidth == -1 && m_iPixelHeight == -1;
  UpdateVariablesFromDisplay();
  if (drawingWindow) m_iPixelWidth = m_iPixelHeight = -1;
  DisplayValues();
  // Item 1 is the custom size, which stays selected when nothing below matches.
  int item = 1;
  if (m_iRenderToViewport) {
    // A scale outside 0 to 10 has no item, and -1 clears the selection.
    item = m_iViewportScale >= 0 && m_iViewportScale < kViewportItems ? m_iViewportScale : -1;
  } else if (m_iPixelWidth == -1 && m_iPixelHeight == -1) {
    item = 0;
  } else {
    for (int i = 0; i < 17; ++i)
      if (kFixedSizes[i][0] == m_iPixelWidth && kFixedSizes[i][1] == m_iPixelHeight) item = i + 2;
    const SIZE window = DrawingWindowSize();
    // The window is compared only when no table entry matched, so a drawing window of exactly 800
    // x 600 is shown as the listed 800 x 600.
    if (item == 1 && window.cx == m_iPixelWidth && window.cy == m_iPixelHeight) item = 0;
  }
  m_bShowing = true;
  ::SendDlgItemMessageW(m_hWnd, kOutputSize, CB_SETCURSEL, WPARAM(item), 0);
  m_bShowing = false;
  EnableDisableControls();
}

void COV4RaytraceSettingsMain::ApplyOutputSize() {
  // Picks up whatever else was typed first, since the display at the end would otherwise write old
  // values over it.
  UpdateVariablesFromDisplay();
  const int item = Selection(kOutputSize);
  if (m_iRenderToViewport) {
    if (item < 0) return;
    m_iViewportScale = item;
    // Scale 3 on an 800 x 600 window gives 2400 x 1800. Scale 0 keeps the present size, which the
    // user then sets by its height.
    if (item != 0) {
      const SIZE window = DrawingWindowSize();
      m_iPixelWidth = window.cx * item;
      m_iPixelHeight = window.cy * item;
    }
    EnableDisableControls();
  } else {
    // The custom item changes nothing: it describes the size already in the edits.
    if (item < 0 || item == 1) return;
    if (item == 0) {
      const SIZE window = DrawingWindowSize();
      m_iPixelWidth = window.cx;
      m_iPixelHeight = window.cy;
    } else {
      m_iPixelWidth = kFixedSizes[item - 2][0];
      m_iPixelHeight = kFixedSizes[item - 2][1];
      // Items 15 to 18 are the last four table entries, meant for 150 DPI: 900 x 600 is then 6 x 4
      // inches and 5400 x 3600 is 36 x 24.
      if (item >= 15) m_strDPI = u"150";
    }
  }
  // A chosen size sets a new ratio; it is not bent to fit the old one.
  if (m_bMaintainAspect) TakeAspectRatio();
  UpdatePaperSizes();
  DisplayCurrentValues();
}

// ---- Enabling -------------------------------------------------------------------------------------

void COV4RaytraceSettingsMain::EnableDisableControls() {
  if (!m_hWnd) return;
  // Items 0 to 2, and also no selection, count as flat. Paper size, DPI and both locks are open
  // only for these.
  const bool flat = Selection(kProjection) < 3;
  const bool viewport = m_iRenderToViewport != 0;
  const bool scaled = viewport && Selection(kOutputSize) != 0;
  // Its button is disabled below for these projections, so the user could not release the lock by
  // hand.
  if (!flat) ReleaseLock(kLockPixels);
  // A scaled viewport size always has the window's shape, so the ratio is forced on. The box was
  // clear, so the flip in OnCheckAspect turns the member on and takes the ratio.
  if (scaled && ::IsDlgButtonChecked(m_hWnd, kMaintainAspect) != BST_CHECKED) {
    ::CheckDlgButton(m_hWnd, kMaintainAspect, BST_CHECKED);
    OnCheckAspect();
  }
  // Read after the release above, so the enabling below sees the lock's final state.
  const bool pixelUp = !IsDown(kLockPixels), paperUp = !IsDown(kLockPaper);
  const int format = Selection(kFormat);
  auto enable = [this](int id, bool on) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on ? TRUE : FALSE);
  };
  // Rendering to the viewport closes the width at every scale, but the height only at scales other
  // than 0. At scale 0 the user types a height and the width follows by the ratio.
  enable(kPaperWidth, paperUp && !viewport && flat);
  enable(kPaperHeight, paperUp && !scaled && flat);
  enable(kPixelHeight, pixelUp && !scaled);
  enable(kPixelWidth, pixelUp && !viewport);
  enable(kMaintainAspect, pixelUp && paperUp && !viewport);
  enable(kLockPixels, paperUp && !viewport && flat);
  enable(kLockPaper, pixelUp && !viewport && flat);
  enable(kUnits, paperUp && flat);
  enable(kDpi, flat);
  enable(kProjection, !scaled);
  enable(kOutputSize, pixelUp);
  // The camera's save name is its own: it stays open whatever the format.
  enable(kSaveName, m_bSaveTypeMode || format > 0);
  enable(kSaveDuringRender, format > 0);
  enable(2961, m_bDestinationEnabled);
  enable(8230, m_bDestinationEnabled);
  for (int id : {8231, int(kRenderSelected), int(kForceReload)}) enable(id, m_bModelLoadOptionsEnabled);
  enable(kDistance, true);
  enable(kMaterial, true);
}

// ---- Commands -------------------------------------------------------------------------------------

void COV4RaytraceSettingsMain::OnLoadOrSave(bool load) {
  COV4View* view = View();
  auto* doc = view ? dynamic_cast<COv4AcDoc*>(view->Document()) : nullptr;
  if (!doc) return;
  COV4SchemeFileParsing scheme(doc, view);
  if (!load) {
    scheme.Write(nullptr, this, 1);
    return;
  }
  // When Read returns false, both pages keep what they show. Otherwise both reload, as the scheme
  // may change settings of either.
  if (!scheme.Read(nullptr, this, 1)) return;
  Refresh();
  if (m_pSheet) m_pSheet->QualityPage().Refresh();
}

BOOL COV4RaytraceSettingsMain::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (m_bShowing) return CPropertyPage::OnCommand(wParam, lParam);
  // Sizes are applied when the edit loses focus and not at each keystroke, so a half-typed number
  // does not rescale the other fields.
  if (code == EN_KILLFOCUS) {
    switch (id) {
      case kPaperHeight: OnPaperEdited(true); return TRUE;
      case kPaperWidth: OnPaperEdited(false); return TRUE;
      case kPixelHeight: OnPixelsEdited(true); return TRUE;
      case kPixelWidth: OnPixelsEdited(false); return TRUE;
    }
  }
  // This catches a DPI typed into the combo box, which raises no selection change.
  if (code == CBN_KILLFOCUS && (id == kDpi || id == kUnits)) {
    OnDpiOrUnitsChanged(false);
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kDpi: {
        // A chosen item sets the text by its place in the list.
        static const WCHAR* const kTexts[kDpiChoices] = {u"72", u"100", u"150", u"200", u"300", u"600"};
        const int item = Selection(kDpi);
        // The text is written to the control at once because OnDpiOrUnitsChanged reads the DPI
        // back from there. At this notification the box does not yet show the chosen item's text.
        m_strDPI = item >= 0 && item < kDpiChoices ? kTexts[item] : u"72";
        ::SetDlgItemTextW(m_hWnd, kDpi, m_strDPI);
        OnDpiOrUnitsChanged(false);
        return TRUE;
      }
      case kUnits: OnDpiOrUnitsChanged(true); return TRUE;
      case kOutputSize: ApplyOutputSize(); return TRUE;
      case kProjection:
      case kFormat: EnableDisableControls(); return TRUE;
    }
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kLoad: OnLoadOrSave(true); return TRUE;
      case kSave: OnLoadOrSave(false); return TRUE;
      case kMaintainAspect: OnCheckAspect(); return TRUE;
      case kLockPixels:
      case kLockPaper: OnLock(id); return TRUE;
      case kFixedSize:
      case kViewportSize:
        // The order matters: the first call reads the new mode and refills and selects the list,
        // and the second takes the size from that selection.
        SetupOutputSizeGroup();
        ApplyOutputSize();
        return TRUE;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

LRESULT COV4RaytraceSettingsMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSliderMessage) return OnSliderPosChange(wParam, lParam);
  if (message == WM_HELP) {
    ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"));
    return TRUE;
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- OK -------------------------------------------------------------------------------------------

void COV4RaytraceSettingsMain::OnOK() {
  COV4View* view = View();
  if (!m_hWnd || !view) return;
  auto* doc = dynamic_cast<COv4AcDoc*>(view->Document());
  if (!doc) return;
  // A lock ticks the ratio box by force. The user's own choice is put back before the controls are
  // read, so that choice is what gets stored.
  if (IsDown(kLockPixels) || IsDown(kLockPaper)) {
    ::CheckDlgButton(m_hWnd, kMaintainAspect, m_bAspectBeforeLock ? BST_CHECKED : BST_UNCHECKED);
  }
  UpdateVariablesFromDisplay();
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr) {
    CAcadDocLock lock;
    // The stored settings change only if the drawing could be locked and the object opened for
    // writing. The close below runs either way, and the view's settings are still applied after a
    // failure.
    if (!lock.Failed() && storage->upgradeOpen() == Acad::eOk) {
      storage->SetRS_MaintainAspectRatio(m_bMaintainAspect);
      storage->SetRS_SaveImageDuringRender(m_bSaveDuringRender);
      storage->SetDPI(GetCurrentDPI());
      if (m_iRenderToViewport) {
        storage->SetAutoCADViewportScale(int16_t(m_iViewportScale));
        // Only scale 0 needs a stored height; other scales work theirs out from the window when
        // the page opens.
        if (m_iViewportScale == 0) storage->SetViewportResolutionHeight(m_iPixelHeight);
      }
      storage->SetRenderSelectedOnly(m_bRenderSelectedOnly);
      storage->SetForceReload(m_bForceReload);
    }
    storage->close();
  }
  view->SetRaytraceFlagBits(0x2000, m_iRenderToViewport ? 0 : 1);
  // In viewport mode the view keeps its earlier fixed resolution.
  if (!m_iRenderToViewport) view->SetResolution(m_iPixelWidth, m_iPixelHeight);
  const int unit = Selection(kUnits);
  if (unit >= 0) CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"PaperUnits", DWORD(unit));
  const int projection = Selection(kProjection);
  // List items start at 0 and projections at 1. With nothing selected the view's projection stays
  // as it was.
  if (projection >= 0 && projection <= 5) view->SetProjection(projection + 1);
  const int format = Selection(kFormat);
  // In save type mode the choice stays in the page's member, and the document's autosave mode and
  // name are left alone.
  if (m_bSaveTypeMode) {
    if (format >= 0 && format <= 5) m_iSaveType = format + 1;
  } else {
    if (format >= 0 && format <= 6) doc->SetAutosaveMode(format);
    doc->SetAutosaveName(m_strSaveName);
  }
  view->SetDistanceBuffer(m_bSaveDistance);
  view->SetMaterialIdBuffer(m_bSaveMaterial);
  if (COv3Environment* environment = doc->Environment()) environment->SetAlphaChannelOn(m_bSaveAlpha);
}
