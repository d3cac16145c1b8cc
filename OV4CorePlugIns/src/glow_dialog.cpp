// The glow's settings dialog: area and gain, and the colour list, in which each row's swatch can be
// picked from the image, its box switches it on and off and its sensitivity is typed in place.
#include "effect_dialogs.h"
#include "glow.h"

#include <nkt/bitmap.h>
#include <nkt/memory_dc.h>
#include <win32/commctrl.h>
#include <win32/user.h>

#include <cstdlib>
#include <cstring>

// The list's check boxes are kept as its rows' state images: 1 unchecked, 2 checked.
#ifndef LVIS_STATEIMAGEMASK
#define LVIS_STATEIMAGEMASK 0xF000
#endif
#ifndef INDEXTOSTATEIMAGEMASK
// The state image index sits in bits 12 to 15 of an item's state, so index 2 becomes 0x2000. Like
// the definitions below, this one is used only when the headers do not supply it.
#define INDEXTOSTATEIMAGEMASK(i) (UINT(i) << 12)
#endif
#ifndef LVM_SETEXTENDEDLISTVIEWSTYLE
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#endif
#ifndef LVS_EX_SUBITEMIMAGES
#define LVS_EX_SUBITEMIMAGES 0x00000002
#endif
#ifndef LVS_EX_CHECKBOXES
#define LVS_EX_CHECKBOXES 0x00000004
#endif
#ifndef LVS_EX_FULLROWSELECT
#define LVS_EX_FULLROWSELECT 0x00000020
#endif
#ifndef LVHT_ONITEMSTATEICON
#define LVHT_ONITEMSTATEICON 0x0008
#endif

namespace {

// kArea has the same number as the dialog template; control ids and template ids are looked up
// separately, so the two do not clash.
constexpr int kArea = 7001, kPreview = 7002, kGain = 7005, kList = 7008, kHelp = 9;
constexpr int kColourHeader = 4001, kSensitivityHeader = 4002;
constexpr WCHAR kHelpTopic[] = u"PEP_GLOW";
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Shifting the masked state down by 12 gives the state image, 2 for a ticked box. For a row
// without a state image the unsigned subtraction wraps instead of reaching 1, so the row reads as
// unchecked.
bool row_checked(HWND list, int row) {
  return ((UINT(::SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK)) >> 12) - 1) == 1;
}

void set_row_checked(HWND list, int row, bool on) {
  LVITEMW item{};
  // The mask limits the change to the state image; the row's selection and focus stay as they are.
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
  ::SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

// Each row carries its colour in its lParam, so a newly picked colour lives in the list until
// SaveControls copies it into m_colors. The zeroed item yields black if the row cannot be read.
COLORREF row_colour(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return COLORREF(item.lParam);
}

void set_row_colour(HWND list, int row, COLORREF colour) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = LPARAM(colour);
  ::SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// A sensitivity as typed: not empty once trimmed, only digits, separators and signs, and a digit.
bool looks_like_number(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const std::string trimmed = text.substr(first, last - first + 1);
  // This looks at the characters, not their order: "1-2" passes and atof reads it as 1, which the
  // range check in EditSensitivity then refuses.
  return trimmed.find_first_not_of("0123456789.,-+") == std::string::npos &&
         trimmed.find_first_of("0123456789") != std::string::npos;
}

}  // namespace

BEGIN_MESSAGE_MAP(COV4GlowSettingsDlg, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

COV4GlowSettingsDlg::COV4GlowSettingsDlg(COV4GlowPlugIn* plugIn, CWnd* parent) : CDialog(UINT(7001), parent), m_plugIn(plugIn) {}

void COV4GlowSettingsDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kArea, m_areaEdit);
  DDX_Control(dx, kGain, m_gainEdit);
  DDX_Control(dx, kList, m_list);
}

BOOL COV4GlowSettingsDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the edit and list members to their controls;
  // everything below needs them attached.
  CDialog::OnInitDialog();
  m_areaEdit.SetValue(m_area, true);
  m_gainEdit.SetValue(m_gain, true);
  m_areaEdit.SetBounds(0.1, 20.0);
  m_areaEdit.SetDecimalPlaces(3);
  m_gainEdit.SetBounds(0.1, 5.0);
  m_gainEdit.SetDecimalPlaces(3);
  ::SendMessageW(m_list.m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_CHECKBOXES);
  COV4CorePlugInsApp& app = GetCorePlugInsApp();
  m_list.InsertColumn(0, app.GetString(kColourHeader, false).Wide(), LVCFMT_LEFT, 65);
  m_list.InsertColumn(1, app.GetString(kSensitivityHeader, false).Wide(), LVCFMT_LEFT, 188);
  // The list has no rows yet, so the swatches come from m_colors. FillColorList then gives row j
  // the image index j.
  RebuildSwatches();
  FillColorList();
  return TRUE;
}

// Each fill lies one pixel inside the previous one, leaving a white rim, a black frame and a 36 x
// 12 field of colour. The caller owns the bitmap and deletes it.
CBitmap* COV4GlowSettingsDlg::MakeSwatch(COLORREF colour) {
  CNKTBitmapDC dc(SIZE{40, 16}, nullptr, kWhite);
  dc.FillSolidRect(1, 1, 38, 14, RGB(0, 0, 0));
  dc.FillSolidRect(2, 2, 36, 12, colour);
  return dc.DetachBitmap();
}

void COV4GlowSettingsDlg::RebuildSwatches() {
  // Create needs an object without an image list, so the old one goes first. The list control is
  // given the new handle at the end.
  m_swatches.DeleteImageList();
  m_swatches.Create(40, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  const int rows = m_list.GetItemCount();
  // Once rows exist, their own colours are used, because after a pick m_colors still holds the old
  // colour until the next SaveControls.
  const int count = rows == 0 ? int(m_colors.size()) : rows;
  for (int i = 0; i < count; ++i) {
    CBitmap* swatch = MakeSwatch(rows == 0 ? m_colors[size_t(i)].color : row_colour(m_list.m_hWnd, i));
    if (!swatch) continue;
    // White is the mask colour, so the swatch's outer rim is transparent. The image list copies
    // the bitmap, which can then be deleted.
    m_swatches.Add(swatch, kWhite);
    delete swatch;
  }
  ::SendMessageW(m_list.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_swatches.GetSafeHandle()));
}

void COV4GlowSettingsDlg::FillColorList() {
  m_list.DeleteAllItems();
  for (size_t j = 0; j < m_colors.size(); ++j) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = int(j);
    item.pszText = const_cast<WCHAR*>(u"");
    item.iImage = int(j);
    item.lParam = LPARAM(m_colors[j].color);
    const int row = int(::SendMessageW(m_list.m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) continue;
    // The box is set after the insertion, because a list with check boxes gives a new row its own
    // initial state image.
    set_row_checked(m_list.m_hWnd, row, m_colors[j].enabled != 0);
    m_list.SetItemText(row, 1, CNKTString(FormatText("%.3f", m_colors[j].sensitivity).c_str()).Wide());
    m_list.AddEditableCell(row, 1);
  }
}

// Rebuilds m_colors from the rows, one record per row in row order. Sensitivities are read back
// from the cell text and so have at most the three decimals shown there: 0.12345 is displayed and
// kept as 0.123.
void COV4GlowSettingsDlg::SaveControls() {
  const double area = m_areaEdit.GetValue(), gain = m_gainEdit.GetValue();
  if (area != m_area || gain != m_gain) m_changed = true;
  m_area = area;
  m_gain = gain;
  m_colors.clear();
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    const std::string text = CNKTString(m_list.GetItemText(row, 1)).Ansi();
    m_colors.push_back({row_colour(m_list.m_hWnd, row), std::atof(text.c_str()), row_checked(m_list.m_hWnd, row) ? 1 : 0});
  }
}

// With the preview box off, m_changed stays set, so ticking the box later shows the pending
// change. The flag is cleared last because SaveControls may set it again.
void COV4GlowSettingsDlg::PreviewIfChanged() {
  if (::IsDlgButtonChecked(m_hWnd, kPreview) != BST_CHECKED || !m_changed) return;
  SaveControls();
  m_plugIn->PreviewGlowSettings(this);
  m_changed = false;
}

void COV4GlowSettingsDlg::PickColor(int row) {
  if (!m_plugIn->IsPickPointOnImageImplemented()) return;
  int x = 0, y = 0;
  if (!PickOutsideDialog(this, [&] { return m_plugIn->PickPointOnImage(x, y, ChoosePickCursor(0)); })) return;
  static const GUID channels[3] = {OV4PepChannelRed, OV4PepChannelGreen, OV4PepChannelBlue};
  float v[3];
  if (!m_plugIn->GetChannelValues(channels, x, y, v, 3)) return;
  // Limits the channel to 0..1 before scaling and drops the fraction: 0.5 gives 127, and 1.7 gives
  // 255.
  auto byte = [](float f) { return BYTE(f >= 1.0f ? 255 : f <= 0.0f ? 0 : int(f * 255.0f)); };
  const COLORREF colour = RGB(byte(v[0]), byte(v[1]), byte(v[2]));
  set_row_colour(m_list.m_hWnd, row, colour);
  if (CBitmap* swatch = MakeSwatch(colour)) {
    m_swatches.Replace(row, swatch, nullptr);
    delete swatch;
  }
  // This must follow set_row_colour, since the rebuild reads the colours from the rows.
  RebuildSwatches();
  m_list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Only an enabled colour adds to the glow, so a pick in an unticked row asks for no new preview.
  if (row_checked(m_list.m_hWnd, row)) m_changed = true;
}

void COV4GlowSettingsDlg::EditSensitivity(int row) {
  if (row < 0 || size_t(row) >= m_colors.size()) return;
  const std::string text = CNKTString(m_list.GetItemText(row, 1)).Ansi();
  if (looks_like_number(text)) {
    const double value = std::atof(text.c_str());
    // A value outside 0.001 to 0.3 leaves the record alone: with 0.1 kept, typing 0.5 brings the
    // cell back to 0.100.
    if (value >= 0.001 && value <= 0.3) {
      m_colors[size_t(row)].sensitivity = value;
      if (row_checked(m_list.m_hWnd, row)) m_changed = true;
    }
  }
  // Whatever was typed, the cell shows the sensitivity the row keeps.
  m_list.SetItemText(row, 1, CNKTString(FormatText("%.3f", m_colors[size_t(row)].sensitivity).c_str()).Wide());
}

BOOL COV4GlowSettingsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->hwndFrom == m_list.m_hWnd) {
    if (header->code == NM_CLICK) {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      if (click->iItem >= 0 && click->iItem < m_list.GetItemCount() && click->iSubItem == 0) {
        POINT at;
        ::GetCursorPos(&at);
        ::ScreenToClient(m_list.m_hWnd, &at);
        LVHITTESTINFO hit{};
        hit.pt = at;
        ::SendMessageW(m_list.m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // Column 0 holds both the check box and the swatch. Only a hit on the icon of the clicked
        // row starts a pick, so a click on the box merely toggles it.
        if (hit.iItem == click->iItem && (hit.flags & LVHT_ONITEMICON)) PickColor(click->iItem);
      }
      const BOOL handled = CDialog::OnNotify(wParam, lParam, result);
      PreviewIfChanged();
      return handled;
    }
    if (header->code == LVN_ITEMCHANGED) {
      const auto* changed = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if ((changed->uChanged & LVIF_TEXT) && changed->iSubItem == 1 && changed->iItem >= 0 &&
          changed->iItem < m_list.GetItemCount()) {
        // The records follow the rows: an edit reads and rewrites its own row's record.
        if (m_colors.size() != size_t(m_list.GetItemCount())) {
          // SaveControls would take the sensitivities from the cells, where the edited one already
          // holds the typed text. Putting the kept values back lets EditSensitivity restore the
          // earlier number if it refuses the new one.
          const std::vector<OV4GlowColor> kept = m_colors;
          SaveControls();
          for (size_t i = 0; i < m_colors.size() && i < kept.size(); ++i) m_colors[i].sensitivity = kept[i].sensitivity;
        }
        EditSensitivity(changed->iItem);
      } else if ((changed->uChanged & LVIF_STATE) && ((changed->uOldState ^ changed->uNewState) & LVIS_STATEIMAGEMASK)) {
        POINT at;
        ::GetCursorPos(&at);
        ::ScreenToClient(m_list.m_hWnd, &at);
        LVHITTESTINFO hit{};
        hit.pt = at;
        ::SendMessageW(m_list.m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // Selecting a row also changes its state, hence the mask above: unticked to ticked is
        // 0x1000 ^ 0x2000 = 0x3000, while selection bits drop out. The change counts only while
        // the cursor is over a check box.
        if (hit.flags & LVHT_ONITEMSTATEICON) m_changed = true;
      }
      const BOOL handled = CDialog::OnNotify(wParam, lParam, result);
      PreviewIfChanged();
      return handled;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL COV4GlowSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS && (id == kArea || id == kGain)) {
    // SaveControls compares the edits with the members and sets m_changed on a difference, so
    // leaving a field without altering it starts no preview by itself.
    SaveControls();
    m_areaEdit.SetValue(m_area, true);
    m_gainEdit.SetValue(m_gain, true);
    PreviewIfChanged();
  } else if (code == BN_CLICKED && id == kPreview) {
    PreviewIfChanged();
  } else if (code == BN_CLICKED && id == kHelp) {
    m_plugIn->ProvideHelp(kHelpTopic);
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL COV4GlowSettingsDlg::OnHelpInfo(HELPINFO*) {
  m_plugIn->ProvideHelp(kHelpTopic);
  return BOOL(Default());
}

void COV4GlowSettingsDlg::OnOK() {
  // The controls are read before the base class ends the dialog; DisplayOptions takes the results
  // from the members afterwards.
  SaveControls();
  CDialog::OnOK();
}

bool COV4GlowPlugIn::DisplayOptions(HWND parent) {
  // Declared before the dialog so that it outlives it: the template and the header strings are
  // loaded while this scope is in force.
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  if (!parent) return false;
  COV4GlowSettingsDlg dialog(this, CWnd::FromHandle(parent));
  dialog.m_area = m_area;
  dialog.m_gain = m_gain;
  // The dialog edits a copy of the list. Leaving it by anything but OK returns false with the
  // plug-in's area, gain and colours not assigned here.
  dialog.m_colors = m_colors;
  if (RunEffectDialog(dialog) != IDOK) return false;
  m_area = float(dialog.m_area);
  m_gain = float(dialog.m_gain);
  m_colors = dialog.m_colors;
  return true;
}
