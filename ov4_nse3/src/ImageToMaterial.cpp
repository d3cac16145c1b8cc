// Image-to-material conversion: the context-menu handler for image files and its dialog.
#include "ImageToMaterial.h"

#include "DropBlocks.h"
#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "PidlMgr.h"
#include "Settings.h"
#include "ov4_nse3.h"

#include <nkt/diagnostics.h>
#include <nkt/wide_string.h>

#include <ov3objects/image_map.h>
#include <ov3objects/material.h>
#include <ov3objects/preview.h>

#include <win32/objidl.h>
#include <win32/resources.h>
#include <win32/shlobj.h>
#include <win32/menu_bitmaps.h>
#include <win32/text.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The menu handler collects the image paths of the shell's selection and runs a modal dialog,
// which makes a material from each readable image, lets the user change tile sizes and saves the
// checked ones to a library. The list is the store: the item data of a row is the pointer to its
// material, which the dialog owns until ClearMaterialList deletes it. Materials keep their tile
// sizes in metres, while the boxes and the list show them in m_unit. The preview borrows one of
// these materials, so it is stopped before that material is opened in the editor or deleted.
const IID IID_IOV4ImageCtxExt = {0x7C1A0F52, 0x4B9E, 0x4D21, {0x8F, 0x6A, 0x2E, 0x93, 0x51, 0xC4, 0x0B, 0x7D}};

namespace {

// Controls of dialog 230.
constexpr int kList = 202;
constexpr int kTileWidth = 205;
constexpr int kTileHeight = 208;
constexpr int kKeepProportions = 209;
constexpr int kEditButton = 212;
constexpr int kTileGroup = 213;
constexpr int kPreview = 214;
constexpr int kWidthLabel = 215;
constexpr int kHeightLabel = 216;
constexpr int kUnits = 217;
// The same number as kProgress below. The two controls sit in different dialogs, so each constant
// belongs with the window handle of its own dialog.
constexpr int kUnitsLabel = 218;
// Controls of dialog 232.
constexpr int kProgress = 218;

// The list's check boxes are its rows' state images 1 (unchecked) and 2 (checked).
constexpr UINT kStateUnchecked = 0x1000;
constexpr UINT kStateChecked = 0x2000;
// The state image's index sits in bits 12 to 15, so image 2 is 2 << 12 = 0x2000.
constexpr UINT kStateImageMask = 0xF000;

constexpr DWORD kListCheckBoxes = 0x00000004;  // the list's extended style for check boxes
constexpr UINT kListRangeStateChanged = 0U - 100U - 15U;  // the state of a range of rows changed
constexpr LPARAM kAutoSizeUseHeader = -2;

// Metres in one unit. The index is shared by the formats below, the entries of the units box
// (strings 103 to 107) and the stored "Units" value, so a new unit has to take the same place in
// all of them.
constexpr double kUnitFactors[kImageUnitCount] = {0.001, 0.01, 1.0, 0.0254, 0.3048};
constexpr const char* kUnitFormats[kImageUnitCount] = {"%g mm", "%g cm", "%g m", "%g\"", "%g'"};

// Written in lower case, because Initialize lowers an extension before comparing it.
constexpr const char* kImageExtensions[] = {"jpg", "jpeg", "tif", "tiff", "tga", "bmp"};

// The file name without folder and extension.
std::u16string title_of(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  // Only the last dot cuts: "C:\maps\oak.v2.jpg" gives "oak.v2".
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  return name;
}

std::u16string text_of(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Sizes a column to its widest text, header included, where the list cannot do so itself.
void fit_column(CListCtrl& list, int column) {
  HDC dc = GetDC(list.m_hWnd);
  if (!dc) return;
  // A fresh device context has the system font, so the list's own font is selected for the
  // measuring and the earlier one put back before the release.
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(list.SendMessage(WM_GETFONT)));
  auto width_of = [dc](const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return int(size.cx);
  };
  WCHAR heading[128] = {};
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.pszText = heading;
  info.cchTextMax = 128;
  int widest = list.GetColumn(column, &info) ? width_of(heading) : 0;
  for (int row = 0; row < list.GetItemCount(); ++row)
    widest = std::max(widest, width_of(list.GetItemText(row, column).GetString()));
  SelectObject(dc, previous);
  ReleaseDC(list.m_hWnd, dc);
  list.SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(column), LPARAM(widest + 16));
}

COv3MatImageMap* first_map(COv3Material* material) { return material ? material->ImageMapList() : nullptr; }

void copy_limited(WCHAR* out, const std::u16string& text, size_t limit) {
  // The limit counts the terminator and must be at least 1, because limit - 1 would wrap at 0.
  // With MAX_PATH, 259 characters are kept.
  const size_t n = std::min(text.size(), limit - 1);
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

}  // namespace

double ConvertImageUnits(int from, int to) {
  // An unknown unit leaves values unchanged. From inches (3) to centimetres (1) the factor is
  // 0.0254 / 0.01 = 2.54.
  if (from < 0 || from >= kImageUnitCount || to < 0 || to >= kImageUnitCount) return 1.0;
  return kUnitFactors[from] / kUnitFactors[to];
}

std::u16string FormatTileText(double value, int unit) {
  if (unit < 0 || unit >= kImageUnitCount) unit = 2;
  // The format keeps six significant digits, which is enough for display; the exact value stays in
  // the material and is not read back from this text.
  char text[64] = {};
  std::snprintf(text, sizeof text, kUnitFormats[unit], value);
  return CNKTString(text).Wide();
}

// ---- Progress dialog 232 --------------------------------------------------------------------------

BOOL CImageToMaterialProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  theApp.LocalizeWindow(m_hWnd);
  return TRUE;
}

// ---- Dialog 230 -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CImageToMaterialDlg, CNKTResizingDialog)
  ON_CONTROL(CBN_SELCHANGE, kUnits, OnSelchangeCombounits)
  ON_CONTROL(EN_KILLFOCUS, kTileHeight, OnKillfocusEdit4)
  ON_CONTROL(EN_KILLFOCUS, kTileWidth, OnKillfocusEdit3)
  ON_NOTIFY(LVN_ITEMCHANGED, kList, OnItemchangedList2)
  ON_NOTIFY(kListRangeStateChanged, kList, OnItemRangeChanged)
  ON_BN_CLICKED(kEditButton, OnButton2)
  ON_NOTIFY(NM_DBLCLK, kList, OnDblclkList2)
END_MESSAGE_MAP()

CImageToMaterialDlg::CImageToMaterialDlg(const std::vector<std::u16string>& images, CWnd* parent)
    : CNKTResizingDialog(230, parent), m_images(images) {
  m_hResource = theApp.m_hInstance;
}

// The materials are not freed here: DestroyWindow does that while the list can still give their
// pointers.
CImageToMaterialDlg::~CImageToMaterialDlg() { m_preview.reset(); }

void CImageToMaterialDlg::OnPreInitResizing() { theApp.LocalizeWindow(m_hWnd); }

void CImageToMaterialDlg::ArrangeControls(BOOL record) {
  struct Entry {
    UINT id;
    int modes[4];
  };
  static const Entry kEntries[] = {{kList, {-1, -1, -1, -1}},    {IDOK, {0, 0, -1, -1}},
                                   {IDCANCEL, {0, 0, -1, -1}},   {kPreview, {0, 0, -1, -1}},
                                   {kEditButton, {0, 0, -1, -1}}, {kTileWidth, {-1, 0, 0, -1}},
                                   {kTileHeight, {-1, 0, 0, -1}}, {kUnits, {-1, 0, 0, -1}},
                                   {kUnitsLabel, {-1, 0, 0, -1}}, {kWidthLabel, {-1, 0, 0, -1}},
                                   {kHeightLabel, {-1, 0, 0, -1}}, {kTileGroup, {-1, 0, 0, -1}},
                                   {kKeepProportions, {-1, 0, 0, -1}}};
  // Recording and moving walk the same table in the same order, so the index names the same
  // control in both passes.
  int index = 0;
  for (const Entry& e : kEntries) {
    if (record) RecordControl(e.id, e.modes[0], e.modes[1], e.modes[2], e.modes[3], 0, index);
    else MoveControl(e.id, e.modes[0], e.modes[1], e.modes[2], e.modes[3], 0, index);
    ++index;
  }
}

void CImageToMaterialDlg::DoDataExchange(CDataExchange* dx) {
  CNKTResizingDialog::DoDataExchange(dx);
  DDX_Control(dx, kList, m_list);
  DDX_Check(dx, kKeepProportions, m_keepProportions);
  DDX_Text(dx, kTileWidth, m_tileWidth);
  DDX_Text(dx, kTileHeight, m_tileHeight);
}

BOOL CImageToMaterialDlg::OnInitDialog() {
  CNKTResizingDialog::OnInitDialog();
  if (HICON icon = LoadIconW(theApp.m_hInstance, MAKEINTRESOURCEW(2513))) SetIcon(icon, FALSE);
  m_list.InsertColumn(0, theApp.GetNSEString(100), LVCFMT_LEFT, 100);
  m_list.InsertColumn(1, theApp.GetNSEString(101), LVCFMT_LEFT, 50);
  m_list.InsertColumn(2, theApp.GetNSEString(102), LVCFMT_LEFT, 50);
  // The check-box style comes before the rows, since CreateMaterialList checks each one as it
  // inserts it.
  m_list.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | kListCheckBoxes);
  for (int id = 103; id <= 107; ++id)
    SendDlgItemMessageW(m_hWnd, kUnits, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(theApp.GetNSEString(id)));
  // The stored value may be anything, and as it indexes the unit tables a value outside them falls
  // back to metres.
  m_unit = int(GetUserDWORDValue(u"Units", 2));
  if (m_unit < 0 || m_unit >= kImageUnitCount) m_unit = 2;
  // The two members start in metres and are brought to the display unit once, before UpdateData
  // first writes them into the boxes.
  m_tileWidth *= ConvertUnits(2, m_unit);
  m_tileHeight *= ConvertUnits(2, m_unit);
  SendDlgItemMessageW(m_hWnd, kUnits, CB_SETCURSEL, WPARAM(m_unit), 0);
  EnableTileSizeGroup(FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, kEditButton), FALSE);
  // Needs m_unit to be settled already, because the size texts of the rows are made in that unit.
  CreateMaterialList();
  UpdateData(FALSE);
  return TRUE;
}

BOOL CImageToMaterialDlg::IsRowChecked(CListCtrl& list, int row) {
  return (list.GetItemState(row, kStateImageMask) & kStateImageMask) == kStateChecked;
}

void CImageToMaterialDlg::SetRowChecked(CListCtrl& list, int row, BOOL checked) {
  list.SetItemState(row, checked ? kStateChecked : kStateUnchecked, kStateImageMask);
}

std::u16string CImageToMaterialDlg::GetTileText(int row, int column) {
  // A row whose image could not be read has no material, and its size columns stay empty.
  COv3MatImageMap* map = first_map(GetRowMaterial(row));
  if (!map) return std::u16string();
  double width = 0, height = 0;
  map->TileSize(width, height);
  return FormatTileText((column == 1 ? width : height) * ConvertUnits(2, m_unit), m_unit);
}

void CImageToMaterialDlg::UpdateItemTileSize(int row, BOOL all) {
  const int first = all ? 0 : row, last = all ? m_list.GetItemCount() - 1 : row;
  for (int i = first; i <= last; ++i) {
    m_list.SetItemText(i, 1, GetTileText(i, 1).c_str());
    m_list.SetItemText(i, 2, GetTileText(i, 2).c_str());
  }
}

void CImageToMaterialDlg::SetTileSizeBoxFromList(double width, double height) {
  m_tileWidth = width;
  m_tileHeight = height;
  // An exchange of just the two boxes. UpdateData(FALSE) would also write m_keepProportions back
  // and undo a click on that check box which has not been read yet.
  CDataExchange dx(this, FALSE);
  DDX_Text(&dx, kTileWidth, m_tileWidth);
  DDX_Text(&dx, kTileHeight, m_tileHeight);
}

void CImageToMaterialDlg::EnableTileSizeGroup(BOOL enable) {
  for (int id : {kTileWidth, kTileHeight, kKeepProportions, kWidthLabel, kHeightLabel})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

int CImageToMaterialDlg::GetCheckCount() {
  int count = 0;
  for (int i = 0; i < m_list.GetItemCount(); ++i) count += IsRowChecked(m_list, i) ? 1 : 0;
  return count;
}

std::vector<int> CImageToMaterialDlg::selected_rows() {
  std::vector<int> rows;
  // The search starts after the given row, so -1 begins at the top and a negative answer ends the
  // loop. The rows come in ascending order.
  for (int i = -1; (i = int(m_list.SendMessage(LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;) rows.push_back(i);
  return rows;
}

COv3Material* CImageToMaterialDlg::CreateMaterialDefinition(const std::u16string& path, const std::u16string& title) {
  theApp.SetDocumentScale();
  // The caller owns the returned material; null means that the image could not be used, and then
  // nothing is left behind.
  auto* material = new COv3Material;
  material->SetDontCacheBitmaps(0);
  auto* map = new COv3MatImageMap;
  if (!map->SetFileName(path.c_str())) {
    delete map;
    delete material;
    return nullptr;
  }
  map->LoadBitmapA();
  int width = 0, height = 0;
  map->GetInfo(width, height, nullptr);
  // An image whose size cannot be read has no aspect to keep: no material is made of it.
  if (width <= 0 || height <= 0) {
    delete map;
    delete material;
    return nullptr;
  }
  // The tile is 1 m wide and keeps the image's shape: 800 x 600 pixels become 1 m x 0.75 m.
  map->SetTileSize(1.0, double(height) / double(width));
  material->SetName(title.c_str());
  // Before this line the map needs its own delete on a failing way out; afterwards only the
  // material is deleted.
  material->AddImageMap(map);
  return material;
}

void CImageToMaterialDlg::CreateMaterialList() {
  CImageToMaterialProgressDlg progress;
  progress.m_hResource = theApp.m_hInstance;
  progress.Create(232, nullptr);
  SendDlgItemMessageW(progress.m_hWnd, kProgress, PBM_SETRANGE32, 0, LPARAM(m_images.size()));
  progress.ShowWindow(SW_SHOW);
  int done = 0;
  for (const std::u16string& path : m_images) {
    // Loading many images takes a while on this thread, so waiting messages are let through
    // between them and the progress window can redraw.
    NKTPumpMessages(10);
    const std::u16string title = title_of(path);
    COv3Material* material = CreateMaterialDefinition(path, title);
    // The rows stay in the order of their texts.
    int at = 0;
    while (at < m_list.GetItemCount() && std::u16string(m_list.GetItemText(at, 0).GetString()) <= title) ++at;
    // An unreadable image still gets a row, with null as its material. The other methods test for
    // that, and OnOK passes over it.
    const int row = m_list.InsertItem(at, title.c_str());
    if (row >= 0) {
      // The pointer goes in before the size texts, because GetTileText finds the material through
      // the row.
      m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(material));
      SetRowChecked(m_list, row, TRUE);
      UpdateItemTileSize(row, FALSE);
    } else {
      // No row took the pointer, so nothing else would ever free this material.
      delete material;
    }
    SendDlgItemMessageW(progress.m_hWnd, kProgress, PBM_SETPOS, WPARAM(++done), 0);
  }
  progress.DestroyWindow();
  for (int column = 0; column < 3; ++column)
    if (!m_list.SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(column), kAutoSizeUseHeader)) fit_column(m_list, column);
}

void CImageToMaterialDlg::OnItemRangeChanged(NMHDR*, LRESULT* result) { *result = 0; }

void CImageToMaterialDlg::OnItemchangedList2(NMHDR*, LRESULT* result) {
  *result = 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), GetCheckCount() > 0);
  theApp.SetDocumentScale();
  // The selection is read afresh, because this notification also arrives for check marks and other
  // changes of a row.
  const std::vector<int> rows = selected_rows();
  if (rows.empty()) {
    EnableTileSizeGroup(FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kEditButton), FALSE);
    ClearMaterialPreview();
    return;
  }
  // The first row with a map sets the sizes to compare with, and any marks that it was found. Rows
  // without a map do not count.
  bool any = false, widthDiffers = false, heightDiffers = false;
  double width = 0, height = 0;
  for (int row : rows) {
    COv3MatImageMap* map = first_map(GetRowMaterial(row));
    if (!map) continue;
    double w = 0, h = 0;
    map->TileSize(w, h);
    w *= ConvertUnits(2, m_unit);
    h *= ConvertUnits(2, m_unit);
    if (!any) {
      any = true;
      width = w, height = h;
      continue;
    }
    // Exact comparison is enough here, as equal sizes pass through the same conversion and stay
    // equal.
    if (w != width) widthDiffers = true;
    if (h != height) heightDiffers = true;
    if (widthDiffers && heightDiffers) {
      SetTileSizeBoxFromList(0, 0);
      return;
    }
  }
  // Zero stands for "not the same in all rows": tiles of 1 x 0.75 and 1 x 0.5 show 1 and 0.
  // UpdateSelectedMaterials in turn leaves a side given as 0 alone.
  SetTileSizeBoxFromList(widthDiffers ? 0 : width, heightDiffers ? 0 : height);
  EnableTileSizeGroup(TRUE);
  if (rows.size() == 1) {
    ::EnableWindow(::GetDlgItem(m_hWnd, kEditButton), TRUE);
    UpdateMaterialPreview();
  } else {
    ::EnableWindow(::GetDlgItem(m_hWnd, kEditButton), FALSE);
    ClearMaterialPreview();
  }
}

void CImageToMaterialDlg::edit_changed(bool width) {
  // Taken before UpdateData overwrites the members, because the proportion is worked out from the
  // old value.
  const double previousWidth = m_tileWidth, previousHeight = m_tileHeight;
  if (!UpdateData(TRUE)) return;
  const double changed = width ? m_tileWidth : m_tileHeight;
  // A zero is the mark for differing sizes or an empty wish, never a tile size, so the materials
  // stay as they are.
  if (changed == 0) return;
  if (m_keepProportions) {
    if (width && previousWidth != 0 && m_tileHeight != 0) {
      // The other side grows by the same factor: with 1 x 0.75 and a new width of 2, the height
      // becomes 0.75 * 2 / 1 = 1.5. An old width of 0 gives no factor, so the height is then left
      // alone.
      m_tileHeight = m_tileHeight * m_tileWidth / previousWidth;
      UpdateData(FALSE);
    } else if (!width && previousHeight != 0 && m_tileWidth != 0) {
      m_tileWidth = m_tileWidth * m_tileHeight / previousHeight;
      UpdateData(FALSE);
    }
  }
  UpdateSelectedMaterials(m_tileWidth, m_tileHeight);
}

void CImageToMaterialDlg::OnKillfocusEdit3() { edit_changed(true); }
void CImageToMaterialDlg::OnKillfocusEdit4() { edit_changed(false); }

void CImageToMaterialDlg::UpdateSelectedMaterials(double width, double height) {
  theApp.SetDocumentScale();
  const double toMetres = ConvertUnits(m_unit, 2);
  for (int row : selected_rows()) {
    COv3MatImageMap* map = first_map(GetRowMaterial(row));
    if (!map) continue;
    double w = 0, h = 0;
    // The present size is read first so that a side given as 0 keeps its own value in each row.
    // With 2 and 0, a 1 x 0.75 tile becomes 2 x 0.75.
    map->TileSize(w, h);
    if (width * toMetres != 0) w = width * toMetres;
    if (height * toMetres != 0) h = height * toMetres;
    // The preview draws the material on its own thread: it is changed between Begin and End.
    if (m_preview) m_preview->Begin();
    map->SetTileSize(w, h);
    if (m_preview) m_preview->End();
    UpdateItemTileSize(row, FALSE);
  }
}

void CImageToMaterialDlg::OnSelchangeCombounits() {
  const int unit = int(SendDlgItemMessageW(m_hWnd, kUnits, CB_GETCURSEL, 0, 0));
  if (unit < 0) return;
  // The factor needs the old unit, so it is taken before m_unit changes. From metres to
  // centimetres it is 100, and a box showing 1.5 then shows 150.
  const double factor = ConvertUnits(m_unit, unit);
  m_unit = unit;
  UpdateData(TRUE);
  m_tileWidth *= factor;
  m_tileHeight *= factor;
  UpdateData(FALSE);
  // Only the texts change: the materials hold metres and are not touched by a change of unit.
  UpdateItemTileSize(0, TRUE);
}

void CImageToMaterialDlg::OnButton2() {
  theApp.SetDocumentScale();
  const std::vector<int> rows = selected_rows();
  if (rows.empty()) return;
  // With several rows selected, which a double-click allows, the first of them is edited.
  COv3Material* material = GetRowMaterial(rows.front());
  if (!material) return;
  // The editor changes the material: its preview stops first and starts again afterwards.
  m_preview.reset();
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  int edited = 0;
  if (toolkit) {
    // The editors do not run while the thumbnail machine renders.
    std::lock_guard<std::recursive_mutex> lock(toolkit->GetLock());
    edited = material->Edit(m_hWnd, 0);
  } else {
    edited = material->Edit(m_hWnd, 0);
  }
  // The editor may have changed the tile size, so the texts of the row are made again from the
  // material.
  if (edited == 1) UpdateItemTileSize(rows.front(), FALSE);
  // The preview comes back only for a single selection, the same rule OnItemchangedList2 follows.
  if (rows.size() == 1) UpdateMaterialPreview();
}

void CImageToMaterialDlg::OnDblclkList2(NMHDR*, LRESULT* result) {
  OnButton2();
  *result = 0;
}

void CImageToMaterialDlg::UpdateMaterialPreview() {
  theApp.SetDocumentScale();
  const std::vector<int> rows = selected_rows();
  COv3Material* material = rows.empty() ? nullptr : GetRowMaterial(rows.front());
  // One preview at a time: the one before lets go of its material as it goes.
  m_preview.reset();
  if (!material) return;
  m_preview = std::make_unique<COv3MaterialPreview>();
  m_preview->Init(::GetDlgItem(m_hWnd, kPreview), nullptr);
  m_preview->SetMaterial(material);
  m_preview->Update(0);
}

void CImageToMaterialDlg::ClearMaterialPreview() {
  m_preview.reset();
  // The last picture would stay in the control after its preview is gone, so the control is erased
  // and redrawn at once.
  if (HWND preview = ::GetDlgItem(m_hWnd, kPreview)) {
    ::InvalidateRect(preview, nullptr, TRUE);
    ::UpdateWindow(preview);
  }
}

void CImageToMaterialDlg::ClearMaterialList() {
  // A preview never outlives its material.
  m_preview.reset();
  if (!m_list.GetSafeHwnd()) return;
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    delete GetRowMaterial(i);
    // Cleared straight after the delete, so a notification sent while the rows go finds no
    // material instead of a freed one.
    m_list.SetItemData(i, 0);
  }
  m_list.DeleteAllItems();
}

BOOL CImageToMaterialDlg::DestroyWindow() {
  // Must run before the base call, which destroys the list window and with it the pointers in its
  // rows.
  ClearMaterialList();
  return CNKTResizingDialog::DestroyWindow();
}

BOOL CImageToMaterialDlg::GetSingleLocation(WCHAR* library, WCHAR* path) {
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    if (!IsRowChecked(m_list, i)) continue;
    WCHAR name[MAX_PATH] = {};
    if (COv3Material* material = GetRowMaterial(i)) material->Name(name);
    // The name of the one checked material is put in the buffer before the location is asked for,
    // and OnOK takes what comes back as the complete name.
    copy_limited(path, name, MAX_PATH);
    break;
  }
  return GetSavedLocation(this, 0, library, path);
}

BOOL CImageToMaterialDlg::GetMultipleLocation(WCHAR* library, WCHAR* path) {
  LPITEMIDLIST root = nullptr;
  char rootPath[MAX_PATH] = {};
  IShellFolder* desktop = nullptr;
  // When the content root cannot be found or parsed, root stays null and the folder browser starts
  // from the desktop.
  if (GetPathToContentRoot(rootPath, 0) && SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
    // A copy of its own, because ParseDisplayName takes a writable string.
    std::u16string text = CNKTString(rootPath).Wide();
    if (FAILED(desktop->ParseDisplayName(m_hWnd, nullptr, text.data(), nullptr, &root, nullptr))) root = nullptr;
    desktop->Release();
  }
  BROWSEINFOW browse{};
  browse.hwndOwner = m_hWnd;
  browse.pidlRoot = root;
  browse.lpszTitle = theApp.GetNSEString(54100);
  LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
  if (root) CoTaskMemFree(root);
  if (!chosen) return FALSE;
  CPidlMgr pidls;
  BOOL answer = FALSE;
  LPCITEMIDLIST last = pidls.GetLastItem(chosen);
  // A folder passes only if it is a library item, is not the root folder and lies in a library
  // that can be written. A refusal returns FALSE, so OnOK keeps the dialog open.
  if (!pidls.IsOV4Pidl(last)) {
    DisplayError(this, 120, 121);
  } else if (pidls.GetObjectType(last) == OT_ROOTFOLDER) {
    DisplayError(this, 120, 123);
  } else if (pidls.GetLibraryNameAndPath(chosen, library, path)) {
    CMyOv3Toolkit* toolkit = theApp.GetToolkit();
    if (toolkit && toolkit->IsLibraryReadOnly(library, u"mlib")) DisplayError(this, 120, 122);
    else answer = TRUE;
  }
  // The browser's list is the caller's to free; this waits until the checks are done, because they
  // still read it.
  CoTaskMemFree(chosen);
  return answer;
}

void CImageToMaterialDlg::OnOK() {
  theApp.SetDocumentScale();
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  const int checked = GetCheckCount();
  if (checked == 0) return;
  const BOOL single = checked == 1;
  // Giving up the choice of a location returns to the open dialog with nothing saved.
  if (!(single ? GetSingleLocation(library, path) : GetMultipleLocation(library, path))) return;
  copy_limited(m_resultLibrary, library, MAX_PATH);
  copy_limited(m_resultName, path, MAX_PATH);
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    COv3Material* material = GetRowMaterial(i);
    if (!material || !IsRowChecked(m_list, i)) continue;
    WCHAR own[MAX_PATH] = {};
    material->Name(own);
    // A single material takes the chosen path as its whole name. With several, the path is a
    // prefix to each material's own name, and no separator is added here.
    const std::u16string name = single ? std::u16string(path) : std::u16string(path) + own;
    // An entry of that name is replaced only when the user says so; No skips this row.
    COv3Material existing;
    if (existing.Load(name.c_str(), library) > 0) {
      std::u16string question = text_of(theApp.GetNSEString(54111));
      // The name is put in by replacement rather than by formatting, so a percent sign in it stays
      // ordinary text.
      const size_t at = question.find(u"%s");
      if (at != std::u16string::npos) question.replace(at, 2, name);
      if (MessageBoxW(m_hWnd, question.c_str(), theApp.GetNSEString(120), MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    }
    material->SetLibrary(library);
    material->SetName(name.c_str());
    // Rows saved before a failure remain in the library, and the loop stops at the first one that
    // fails.
    if (material->Save(nullptr) <= 0) {
      // Nothing is lost: the dialog stays open with every material.
      DisplayError(this, 120, 54112);
      return;
    }
  }
  CNKTResizingDialog::OnOK();
}

// ---- The context-menu handler ---------------------------------------------------------------------

COV4ImageCtxExt::COV4ImageCtxExt() { m_menuBitmap = LoadBitmapW(theApp.m_hInstance, MAKEINTRESOURCEW(229)); }

COV4ImageCtxExt::~COV4ImageCtxExt() {
  // Windows does not free bitmaps set on menu items, so the handler deletes its own.
  if (m_menuBitmap) DeleteObject(m_menuBitmap);
}

void* COV4ImageCtxExt::interface_of(REFIID iid) {
  if (iid == IID_IShellExtInit) return static_cast<IShellExtInit*>(this);
  if (iid == IID_IContextMenu) return static_cast<IContextMenu*>(this);
  if (iid == IID_IOV4ImageCtxExt || iid == IID_IDispatch) return static_cast<IOV4ImageCtxExt*>(this);
  return nullptr;
}

HRESULT COV4ImageCtxExt::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT COV4ImageCtxExt::Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) {
  if (!data) return E_INVALIDARG;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return E_INVALIDARG;
  const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  if (!block) {
    ReleaseStgMedium(&medium);
    return E_INVALIDARG;
  }
  // Every name is read within the block's own size.
  std::vector<std::u16string> names = NseDropBlockPaths(block, GlobalSize(medium.hGlobal));
  // Names longer than MAX_PATH are left out; the rest of the selection still counts.
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::u16string& n) { return n.size() > MAX_PATH; }),
              names.end());
  for (const std::u16string& name : names) {
    const size_t dot = name.find_last_of(u'.');
    const size_t slash = name.find_last_of(u"\\/");
    // A dot before the last separator belongs to a folder, so "C:\a.jpg\notes" is not an image.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) continue;
    std::string extension;
    // Characters outside ASCII become a question mark, which matches no known extension and keeps
    // tolower within its range; "JPG" becomes "jpg".
    for (char16_t c : name.substr(dot + 1)) extension += c < 128 ? char(std::tolower(int(c))) : '?';
    if (std::find_if(std::begin(kImageExtensions), std::end(kImageExtensions),
                     [&](const char* known) { return extension == known; }) != std::end(kImageExtensions))
      m_images.push_back(name);
  }
  // The names are copies by now, so the block can be unlocked and released.
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  // With no usable image the handler refuses the selection, and one usable image is enough to
  // accept it.
  return m_images.empty() ? E_INVALIDARG : S_OK;
}

HRESULT COV4ImageCtxExt::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) {
  // The shell wants just the default command here, so nothing is inserted and zero identifiers are
  // reported.
  if (flags & CMF_DEFAULTONLY) return MAKE_HRESULT(0, 0, 0);
  InsertMenuW(menu, index, MF_BYPOSITION | MF_STRING, first, theApp.GetNSEString(21));
  if (m_menuBitmap) SetMenuItemBitmaps(menu, index, MF_BYPOSITION, m_menuBitmap, nullptr);
  // The code part is the number of identifiers used. The one entry has offset 0 from first, which
  // is the command InvokeCommand accepts.
  return MAKE_HRESULT(0, 0, 1);
}

HRESULT COV4ImageCtxExt::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
  // A verb given as text, or any command but the first.
  if (!info || reinterpret_cast<UINT_PTR>(info->lpVerb) != 0) return E_INVALIDARG;
  CImageToMaterialDlg dialog(m_images, CWnd::FromHandle(info->hwnd));
  // A cancelled dialog is no error, but S_FALSE lets the caller tell it from a finished
  // conversion.
  if (dialog.DoModal() != IDOK) return S_FALSE;
  if (info->lpParameters) {
    // The shell support library's buffer: "Library\Name", 259 characters at the most.
    const std::u16string answer = std::u16string(dialog.GetResultLibrary()) + u"\\" + dialog.GetResultName();
    copy_limited(reinterpret_cast<WCHAR*>(const_cast<char*>(info->lpParameters)), answer, MAX_PATH);
  }
  return S_OK;
}

HRESULT COV4ImageCtxExt::GetCommandString(UINT_PTR command, UINT type, UINT*, LPSTR name, UINT size) {
  // GCS_HELPTEXTA is 1 and GCS_HELPTEXTW is 5, so this bit lets both help requests through, while
  // requests for a verb or its validation get E_NOTIMPL.
  if (!(type & GCS_HELPTEXTA)) return E_NOTIMPL;
  if (command != 0) return E_INVALIDARG;
  std::u16string help = text_of(theApp.GetNSEString(22));
  if (help.size() > MAX_PATH) help.resize(MAX_PATH);
  // The size counts the terminator, so a zero must stop here: size - 1 would wrap to a huge length
  // in both copies below.
  if (!name || size == 0) return S_OK;
  if (type & GCS_UNICODE) {
    copy_limited(reinterpret_cast<WCHAR*>(name), help, size);
  } else {
    const std::string ansi = CNKTString(help.c_str()).Ansi();
    const size_t n = std::min<size_t>(ansi.size(), size - 1);
    std::memcpy(name, ansi.data(), n);
    name[n] = 0;
  }
  return S_OK;
}
