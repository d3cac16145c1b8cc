// The materials-by-layer panel over a drawing open in the CAD stand-in with the render host's
// documents and the plug-in started: the rows by layer and by colour index, the filter kept in
// the drawing, material items dropped on rows by a person's hand, the colours of the material
// column in a saved picture, the placing of the controls by width, editing by the stored names
// and the sorting by header clicks.
#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4FilterExpressionDLG.h>
#include <browser2/OV4LayerManager.h>
#include <browser2/OV4Sound.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "ov3/material_library.h"
#include "ov4acad/commands.h"
#include "ov4_fixture.h"
#include "png_picture.h"
#include "scene_fixture.h"
#include "shell_namespace.h"

#include <nkt/registry.h>
#include <win32/clock.h>
#include <win32/com_object.h>
#include <win32/heap.h>
#include <win32/list_view_draw.h>
#include <win32/messagebox.h>
#include <win32/mmsystem.h>
#include <win32/ole2.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},        {200, u"(no material)"}, {201, u"Assign"},    {202, u"Remove"},
    {203, u"Layer"},         {204, u"Material"},      {207, u"By layer"},  {208, u"By colour"},
    {209, u"Colour"},        {215, u"Choose"},        {220, u"Edit"},      {230, u"Cannot load %s"}};

std::u16string Text(const CString& s) { return std::u16string(LPCWSTR(s)); }

void pump(uint64_t ms) {
  ovw::clock_advance(ms);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A drag's data: a "Shell IDList Array" of one namespace item (an empty parent and the item's
// whole list), as the content browser offers it.
class ItemData final : public ovw::ComObject<IDataObject> {
 public:
  explicit ItemData(LPCITEMIDLIST item) {
    const UINT size = CPidlMgr().GetSize(item);
    const UINT header = 3 * sizeof(UINT);
    m_block.assign(header + sizeof(USHORT) + size, 0);
    const UINT fields[3] = {1, header, UINT(header + sizeof(USHORT))};
    std::memcpy(m_block.data(), fields, sizeof fields);
    std::memcpy(m_block.data() + header + sizeof(USHORT), item, size);
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, m_block.size());
    std::memcpy(GlobalLock(medium->hGlobal), m_block.data(), m_block.size());
    GlobalUnlock(medium->hGlobal);
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    return format && format->cfFormat == RegisterClipboardFormatW(CFSTR_SHELLIDLIST) && (format->tymed & TYMED_HGLOBAL)
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
  std::vector<BYTE> m_block;
};

// Goes on while a button is down, drops when both are up.
class ButtonSource final : public ovw::ComObject<IDropSource> {
 public:
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & (MK_LBUTTON | MK_RBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDropSource ? static_cast<IDropSource*>(this) : nullptr; }
};

// The content browser's side of a drag: a press on its window drags the item it holds.
LPITEMIDLIST g_dragged = nullptr;
DWORD g_effect = 0;
LRESULT CALLBACK browser_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN && g_dragged) {
    auto* data = new ItemData(g_dragged);
    auto* source = new ButtonSource;
    g_effect = 0xFF;
    DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_effect);
    source->Release();
    data->Release();
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// A namespace item list as the content browser makes it: the type's root, the library, its
// folders and the item.
LPITEMIDLIST namespace_item(tagMYLIBRARYTYPE type, std::initializer_list<const char16_t*> parts) {
  CPidlMgr pidls;
  const WIN32_FIND_DATAW find{};
  LPITEMIDLIST list = pidls.createItem(nullptr, u"Root", PT_ROOT, find, type, OT_ROOTFOLDER);
  size_t i = 0;
  for (const char16_t* part : parts) {
    const bool last = ++i == parts.size();
    LPITEMIDLIST item = pidls.createItem(nullptr, part, last ? PT_FILE : PT_FOLDER, find, type,
                                         last ? OT_LEAF : i == 1 ? OT_LIBRARY : OT_FOLDER);
    LPITEMIDLIST joined = pidls.Concatenate(list, item);
    pidls.Delete(item);
    pidls.Delete(list);
    list = joined;
  }
  return list;
}

class LayerPanel : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(kStrings, true);
    const std::string icons = ov4test::host(ov4test::root_path(u"support\\libov4resources.so"));
    fs::create_directories(fs::path(icons).parent_path());
    fs::copy_file(OV4_ICON_LIBRARY, icons + ".new", fs::copy_options::overwrite_existing);
    fs::rename(icons + ".new", icons);
    before_start();
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    acrxBuildClassHierarchy();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(curDoc());
    // The user's material libraries.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      CNKTRegistry().WriteString(root, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"UserLibraries",
                                 u"C:\\libs\\user");
    fs::remove_all(ov4test::host(u"C:\\libs\\user"));
    fs::create_directories(ov4test::host(u"C:\\libs\\user"));
    host->HoseCache();
    ovw::script_clear();
    ovw::msgbox_clear();
    ovw::sound_requests_clear();
  }
  // What a suite prepares before the plug-in starts.
  virtual void before_start() {}
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    if (panel && panel->m_hWnd) panel->DestroyWindow();
    if (browser) DestroyWindow(browser);
    if (parent.m_hWnd) parent.DestroyWindow();
    CPidlMgr().Delete(g_dragged);
    g_dragged = nullptr;
    app_.reset();
    OV4FreeButtonLibraries();
    SceneObjects::TearDown();
  }

  static void layer(const WCHAR* name, int colour, bool frozen = false) {
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbLayerTableRecord;
    record->setName(name);
    record->setColorIndex(int16_t(colour));
    record->setIsFrozen(frozen);
    ASSERT_EQ(table->add(record), Acad::eOk);
    record->close();
    table->close();
  }
  void material(const WCHAR* library, const WCHAR* path, const float rgb[3]) {
    const std::u16string file = std::u16string(u"C:\\libs\\user\\") + library + u".mlib";
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
      HANDLE h = ov_matfile_open(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
      host->HoseCache();
    }
    COv3Material m;
    m.SetColor(rgb);
    m.SetDiffuseColor(rgb);
    const FILETIME time{1, 1};
    ASSERT_GT(m.Save(path, library, &time), 0);
  }

  // The docker manager's panel of kind 1, with its window in a docking panel's place, shown.
  COV4LayerManager& make(int width = 320, int height = 400) {
    panel = dynamic_cast<COV4LayerManager*>(g_pOV4->GetDockerManager()->GetDocker(1));
    EXPECT_NE(panel, nullptr);
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 500), nullptr, 0));
    EXPECT_TRUE(panel->Create(OV4_LAYER_MANAGER_TEMPLATE, &parent));
    panel->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
    panel->ShowWindow(SW_SHOW);  // as its docking panel shows its tab
    pump(600);  // the panel's timer builds the list once it is shown
    return *panel;
  }
  std::vector<std::u16string> column(int c) {
    std::vector<std::u16string> out;
    for (int row = 0; row < panel->List().GetItemCount(); ++row) out.push_back(Text(panel->List().GetItemText(row, c)));
    return out;
  }
  void choose_mode(int index) {
    panel->TypeCombo().SetCurSel(index);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(COV4LayerManager::kTypeCombo, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(panel->TypeCombo().m_hWnd));
  }
  // The filter dialog answered by the person: the expression typed, the check box as asked, and
  // the button pressed.
  void filter(const std::u16string& expression, bool hidden, int button = IDOK) {
    if (button == IDOK) {
      ovw::script_type(IDC_FILTER_EXPRESSION, expression);
      ovw::script_look([hidden](HWND dialog) { CheckDlgButton(dialog, IDC_FILTER_SHOW_FROZEN, hidden ? BST_CHECKED : 0); });
    }
    ovw::script_click(button);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(COV4LayerManager::kFilter, BN_CLICKED),
                       reinterpret_cast<LPARAM>(panel->GetDlgItem(COV4LayerManager::kFilter)->m_hWnd));
  }
  POINT row_point(int row, int x = 30) {
    CRect r;
    r.left = LVIR_BOUNDS;
    panel->List().SendMessage(LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    POINT p{x, (r.top + r.bottom) / 2};
    ::ClientToScreen(panel->List().m_hWnd, &p);
    return p;
  }
  // The person drags the item from the content browser to the screen point and lets go there.
  void drag(LPITEMIDLIST item, POINT to) {
    CPidlMgr().Delete(g_dragged);
    g_dragged = item;
    if (!browser) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = browser_proc;
      wc.lpszClassName = u"OvTestContentBrowser";
      RegisterClassW(&wc);
      browser = CreateWindowExW(0, u"OvTestContentBrowser", u"", WS_POPUP | WS_VISIBLE, 500, 10, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    }
    ovw::script_pointer_press(ovw::at_screen(550, 50));
    ovw::script_pointer_move(ovw::at_screen(560, 60));
    ovw::script_pointer_move(ovw::at_screen(to.x + 1, to.y));
    ovw::script_pointer_move(ovw::at_screen(to.x, to.y));
    ovw::script_pointer_release(ovw::at_screen(to.x, to.y));
    ovw::script_modal_enter(browser);
    while (ovw::script_modal_idle(browser)) {
    }
    ovw::script_modal_leave(browser);
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;
  CWnd parent;
  COV4LayerManager* panel = nullptr;
  HWND browser = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

// By colour the panel lists the indexes 1 to 254 as three digits under the colour header, each
// with a swatch of its colour; back by layer it lists the layers again.
TEST_F(LayerPanel, ColourModeListsTheIndexesWithSwatches) {
  layer(u"Walls", 3);
  COV4LayerManager& p = make();
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Walls"}));
  choose_mode(1);
  const auto names = column(0);
  ASSERT_EQ(names.size(), 254u);
  EXPECT_EQ(names.front(), u"001");
  EXPECT_EQ(names[9], u"010");
  EXPECT_EQ(names.back(), u"254");
  WCHAR title[32] = {};
  LVCOLUMNW header{};
  header.mask = LVCF_TEXT;
  header.pszText = title;
  header.cchTextMax = 32;
  p.List().GetColumn(0, &header);
  EXPECT_EQ(std::u16string(title), u"Colour");
  HIMAGELIST swatches = reinterpret_cast<HIMAGELIST>(p.List().SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
  EXPECT_EQ(ImageList_GetImageCount(swatches), 254);
  // Row 5 (index 005, blue): its swatch's inside is the index's colour inside a black frame.
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 4;
  ASSERT_TRUE(p.List().SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 12, 12);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ImageList_Draw(swatches, item.iImage, dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(GetPixel(dc, 5, 5), COLORREF(acedGetRGB(5)));
  EXPECT_EQ(GetPixel(dc, 1, 5), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  EXPECT_FALSE(p.GetDlgItem(COV4LayerManager::kFilter)->IsWindowEnabled());  // layers only
  choose_mode(0);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Walls"}));
}

// A layer changed or erased in the drawing reaches the list at the panel's next tick, not
// before; while the panel is hidden the list is left as it is.
TEST_F(LayerPanel, LayerChangesReachTheListAtTheNextTick) {
  COV4LayerManager& p = make();
  ASSERT_EQ(column(0), (std::vector<std::u16string>{u"0"}));
  // As the layer command makes a layer: the record added, then given its properties.
  auto change = [](const WCHAR* name, auto edit) {
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* record = nullptr;
    ASSERT_EQ(table->getAt(name, record, AcDb::kForWrite), Acad::eOk);
    table->close();
    edit(AcDbLayerTableRecord::cast(record));
    record->close();
  };
  layer(u"Porch", 7);
  change(u"Porch", [](AcDbLayerTableRecord* r) { r->setColorIndex(2); });
  EXPECT_EQ(column(0).size(), 1u);
  pump(600);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Porch"}));
  change(u"Porch", [](AcDbLayerTableRecord* r) { r->erase(); });
  p.ShowWindow(SW_HIDE);
  layer(u"Deck", 7);
  change(u"Deck", [](AcDbLayerTableRecord* r) { r->setColorIndex(4); });
  pump(600);
  EXPECT_TRUE(column(0).empty());  // cleared by the erase, not rebuilt while hidden
  p.ShowWindow(SW_SHOW);
  pump(600);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Deck"}));
}

// "A*" lists the layers beginning with A in either case; a frozen one only with the flag, which
// the drawing keeps with the expression; Clear lists every visible layer again.
TEST_F(LayerPanel, FilterChoosesTheLayersAndIsKeptInTheDrawing) {
  for (const WCHAR* name : {u"Attic", u"annex", u"Base"}) layer(name, 7);
  layer(u"Aux", 7, true);
  make();
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"annex", u"Attic", u"Base"}));

  filter(u"A*", false);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"annex", u"Attic"}));
  filter(u"A*", true);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"annex", u"Attic", u"Aux"}));
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(std::u16string(storage->GetLayerFilter()), u"A*");
  EXPECT_TRUE(storage->GetLayerFilterShowFrozen());
  storage->close();

  filter(u"", false, IDCANCEL);  // nothing changes
  EXPECT_EQ(column(0).size(), 3u);
  filter(u"", false, IDC_FILTER_CLEAR);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"annex", u"Attic", u"Base"}));
  storage = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(std::u16string(storage->GetLayerFilter()), u"*");
  EXPECT_FALSE(storage->GetLayerFilterShowFrozen());
  storage->close();
}

// A material item dragged onto row 2 is assigned to that row's layer in the drawing, with the
// attach sound; a plant item, and a material let go below the rows, change nothing.
TEST_F(LayerPanel, MaterialDroppedOnARowIsAssignedWithTheSound) {
  layer(u"Roof", 1);
  layer(u"Walls", 3);
  const float red[3] = {0.8f, 0.1f, 0.1f};
  material(u"Masonry", u"Brick\\Red", red);
  COV4Sound().SetSoundFile(1, u"C:\\sounds\\attach.wav");
  g_pOV4->SetLoadWithoutUI(FALSE);  // sounds play only for a person at the screen
  make();
  ASSERT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Roof", u"Walls"}));
  CNKTString library, name;

  drag(namespace_item(LT_PLANTS, {u"Trees", u"Oak"}), row_point(1));
  EXPECT_EQ(g_effect, DWORD(DROPEFFECT_NONE));
  EXPECT_FALSE(doc->GetLayerMaterialAssignment(u"Roof", library, name));
  POINT below = row_point(2);
  below.y += 60;
  drag(namespace_item(LT_MATERIALS, {u"Masonry", u"Brick", u"Red"}), below);
  EXPECT_EQ(g_effect, DWORD(DROPEFFECT_NONE));
  EXPECT_TRUE(ovw::sound_requests().empty());

  drag(namespace_item(LT_MATERIALS, {u"Masonry", u"Brick", u"Red"}), row_point(1));
  EXPECT_EQ(g_effect, DWORD(DROPEFFECT_MOVE));
  ASSERT_TRUE(doc->GetLayerMaterialAssignment(u"Roof", library, name));
  EXPECT_EQ(std::u16string(library.Wide()), u"Masonry");
  EXPECT_EQ(std::u16string(name.Wide()), u"Brick\\Red");
  EXPECT_FALSE(doc->GetLayerMaterialAssignment(u"Walls", library, name));
  ASSERT_EQ(ovw::sound_requests().size(), 1u);
  EXPECT_EQ(ovw::sound_requests()[0].sound, u"C:\\sounds\\attach.wav");
  EXPECT_EQ(panel->List().GetItemState(1, LVIS_DROPHILITED), 0u);  // the highlight goes with the drop
  pump(600);
  EXPECT_EQ(Text(panel->List().GetItemText(1, 1)), u"Masonry\\Brick\\Red");
}

// The saved picture: column 1 of a row without a material is white with black text, of a row with
// a dark material that material's colour with white text.
TEST_F(LayerPanel, MaterialColumnShowsTheMaterialsColourWithContrastingText) {
  layer(u"Dark", 7);
  const float dark[3] = {0.1f, 0.1f, 0.25f};
  material(u"Paints", u"Night", dark);
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"Dark", u"Paints", u"Night"));
  COV4LayerManager& p = make();
  ASSERT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Dark"}));
  ASSERT_NE(p.GetRowMaterial(1), nullptr);
  const COLORREF shade = GetMaterialColor(p.GetRowMaterial(1));
  ASSERT_LT((GetRValue(shade) + GetGValue(shade) + GetBValue(shade)) / 3, 128);

  const std::string png = ov4test::host(u"C:\\out\\layers.png");
  fs::create_directories(fs::path(png).parent_path());
  p.RedrawWindow();
  ASSERT_TRUE(ovw::save_png(p.m_hWnd, png));
  const Picture picture = read_png(png);
  ASSERT_GT(picture.w, 0);
  // The colours in column 1 of a row (x 100 to 350 in the list, the list at y 40).
  auto colours = [&](int row) {
    CRect r;
    r.left = LVIR_BOUNDS;
    p.List().SendMessage(LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    std::vector<COLORREF> seen;
    for (int y = 40 + r.top + 1; y < 40 + r.bottom - 1; ++y)
      for (int x = 104; x < 300; ++x)
        if (std::find(seen.begin(), seen.end(), picture.at(x, y)) == seen.end()) seen.push_back(picture.at(x, y));
    return seen;
  };
  auto has = [](const std::vector<COLORREF>& seen, COLORREF c) { return std::find(seen.begin(), seen.end(), c) != seen.end(); };
  const auto empty = colours(0), night = colours(1);
  EXPECT_TRUE(has(empty, RGB(255, 255, 255)));
  EXPECT_TRUE(has(empty, RGB(0, 0, 0)));
  EXPECT_TRUE(has(night, shade));
  EXPECT_TRUE(has(night, RGB(255, 255, 255)));
  EXPECT_FALSE(has(night, RGB(0, 0, 0)));
}

// The controls by the panel's width: at 200 Load and Save hide and the combo box sits 10 pixels
// right of Remove; from 240 it follows Save at 145 and fills the width.
TEST_F(LayerPanel, ControlsArePlacedByWidth) {
  COV4LayerManager& p = make(200);
  auto rect = [&](int id) {
    CRect r;
    p.GetDlgItem(id)->GetWindowRect(&r);
    p.ScreenToClient(&r);
    return r;
  };
  auto shown = [&](int id) { return (p.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; };
  EXPECT_FALSE(shown(COV4LayerManager::kLoad));
  EXPECT_FALSE(shown(COV4LayerManager::kSave));
  EXPECT_TRUE(shown(COV4LayerManager::kTypeCombo));
  EXPECT_TRUE(shown(COV4LayerManager::kFilter));
  EXPECT_EQ(rect(COV4LayerManager::kTypeCombo).left, rect(COV4LayerManager::kRemove).right + 10);
  EXPECT_EQ(rect(COV4LayerManager::kFilter).left, 175);
  const CRect list = rect(COV4LayerManager::kList);
  EXPECT_EQ(std::vector<LONG>({list.left, list.top, list.right, list.bottom}), std::vector<LONG>({0, 40, 200, 400}));
  p.SetWindowPos(nullptr, 0, 0, 300, 400, SWP_NOZORDER);
  EXPECT_TRUE(shown(COV4LayerManager::kSave));
  EXPECT_EQ(rect(COV4LayerManager::kTypeCombo).left, 145);
  EXPECT_EQ(rect(COV4LayerManager::kTypeCombo).Width(), 125);
  p.SetWindowPos(nullptr, 0, 0, 150, 400, SWP_NOZORDER);
  EXPECT_FALSE(shown(COV4LayerManager::kTypeCombo));
  EXPECT_FALSE(shown(COV4LayerManager::kFilter));
  EXPECT_TRUE(shown(COV4LayerManager::kRemove));
}

// Editing loads the material by the names the drawing stores, also where the namespace shows
// them translated; a material that is gone is reported with the row's text.
TEST_F(LayerPanel, EditLoadsTheStoredNamesNotTheShownText) {
  static HMODULE nse = LoadLibraryW(ovw_windows_path(TEST_NSE).c_str());
  ASSERT_NE(nse, nullptr);
  layer(u"Rail", 7);
  layer(u"Gone", 7);
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  material(u"Metals", u"Brushed\\Steel", grey);
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"Rail", u"Metals", u"Brushed\\Steel"));
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"Gone", u"Metals", u"Brushed\\Lost"));
  COV4LayerManager& p = make();
  ASSERT_EQ(column(0), (std::vector<std::u16string>{u"0", u"Gone", u"Rail"}));
  EXPECT_EQ(column(1)[2], u"Metalle\\Geb\u00FCrstet\\Stahl");
  struct Case {
    int row;
    bool reported;
  };
  for (const Case& c : {Case{2, false}, Case{1, true}}) {
    ovw::msgbox_clear();
    p.List().SetItemState(-1, 0, LVIS_SELECTED);
    p.List().SetItemState(c.row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    p.List().SetSelectionMark(c.row);
    p.OnLayermanEditmaterial();
    const auto shown = ovw::msgbox_log();
    ASSERT_EQ(shown.size(), c.reported ? 1u : 0u) << c.row;
    if (c.reported) {
      EXPECT_EQ(shown[0].text, u"Cannot load Metalle\\Geb\u00FCrstet\\Lost");
    }
  }
}

// A click on a header sorts by its column ascending, a second click on it descending; with two
// rows selected Edit is off and the menu greys its edit item; Remove needs a row with a material.
TEST_F(LayerPanel, HeaderSortingAndEnabling) {
  for (const WCHAR* name : {u"b", u"C", u"a"}) layer(name, 7);
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"a", u"Zinc", u"Sheet"));
  COV4LayerManager& p = make();
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"a", u"b", u"C"}));
  auto click_header = [&](int x) {
    p.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 3));
    p.List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 3));
  };
  click_header(20);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"C", u"b", u"a", u"0"}));
  click_header(150);  // the material column: (no material) rows after Zinc\Sheet's
  EXPECT_EQ(column(1).back(), u"Zinc\\Sheet");
  click_header(20);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"0", u"a", u"b", u"C"}));

  auto enabled = [&](int id) { return p.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
  p.List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);  // b, no material
  EXPECT_TRUE(enabled(COV4LayerManager::kAssign));
  EXPECT_TRUE(enabled(COV4LayerManager::kEditMaterial));
  EXPECT_FALSE(enabled(COV4LayerManager::kRemove));
  p.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // and a, with one
  EXPECT_FALSE(enabled(COV4LayerManager::kEditMaterial));
  EXPECT_TRUE(enabled(COV4LayerManager::kRemove));
  // The menu's edit item is greyed: picking it does nothing (not even the report that Zinc\Sheet,
  // found in no library, cannot be loaded); its remove item takes the material away in the drawing.
  p.List().SetSelectionMark(1);
  auto pick = [&](UINT_PTR command) {
    ovw::script_menu_pick(command);
    NMHDR click{p.List().m_hWnd, COV4LayerManager::kList, NM_RCLICK};
    p.SendMessage(WM_NOTIFY, COV4LayerManager::kList, reinterpret_cast<LPARAM>(&click));
  };
  pick(COV4LayerManager::kMenuEdit);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  CNKTString library, name;
  ASSERT_TRUE(doc->GetLayerMaterialAssignment(u"a", library, name));
  pick(COV4LayerManager::kMenuRemove);
  EXPECT_FALSE(doc->GetLayerMaterialAssignment(u"a", library, name));
  EXPECT_EQ(column(1)[1], u"(no material)");

  // While the drawing renders, what would change it is off; the mode stays free.
  g_pOV4->SetCurrentlyRenderingDocument(curDoc());
  p.OnRenderingStarted(curDoc());
  EXPECT_FALSE(enabled(COV4LayerManager::kAssign));
  EXPECT_FALSE(enabled(COV4LayerManager::kList));
  EXPECT_TRUE(enabled(COV4LayerManager::kTypeCombo));
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  p.OnRenderingEnded(curDoc());
  EXPECT_TRUE(enabled(COV4LayerManager::kList));
}

// The panel with the content-library namespace, in a process of its own: the test namespace module
// of the other suite must not stand in for the extension here.
class LayerPanelLibraryDialog : public LayerPanel {
 protected:
  // The extension starts the core with a toolkit of its own as it loads: loaded before the plug-in
  // starts, the plug-in's start is the one in force.
  void before_start() override {
    ss_test::stage_namespace();
    COV4SSPidlMgr::Delete(COV4SSPidlMgr::GetFullyQualifiedPidl(0, u"", u""));
    // The shell support library as the loader loads it, for its file dialog (its locks, its template).
    shell_support_ = LoadLibraryW(u"OV4ShellSupport90.dll");
    ASSERT_NE(shell_support_, nullptr);
  }
  void TearDown() override {
    LayerPanel::TearDown();
    if (shell_support_) FreeLibrary(shell_support_);
  }
  HMODULE shell_support_ = nullptr;
};

// By colour, the item chosen in the library dialog goes to every selected index in the drawing
// and the rows show it at once; a cancelled dialog changes nothing.
TEST_F(LayerPanelLibraryDialog, AssignThroughTheLibraryDialogByColour) {
  const float red[3] = {0.8f, 0.1f, 0.1f};
  material(u"Masonry", u"Brick\\Red", red);
  ac_register_ads_functions();  // the render host's functions that keep colour assignments
  COV4LayerManager& p = make();
  choose_mode(1);
  for (int row : {2, 4}) p.List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  auto click_assign = [&] {
    p.SendMessage(WM_COMMAND, MAKEWPARAM(COV4LayerManager::kAssign, BN_CLICKED),
                  reinterpret_cast<LPARAM>(p.GetDlgItem(COV4LayerManager::kAssign)->m_hWnd));
  };
  ovw::script_file_cancel();
  click_assign();
  COV3API api(curDoc());
  CNKTString library, name;
  EXPECT_NE(api.GetACIMaterialAssignment(3, library, name), 1);
  ovw::script_file_answer(std::u16string(COV4ShellUtilities::GetRootPath(0)) + u"\\Masonry\\Brick\\Red");
  click_assign();
  for (int colour : {3, 5}) {
    ASSERT_EQ(api.GetACIMaterialAssignment(colour, library, name), 1) << colour;
    EXPECT_EQ(std::u16string(library.Wide()), u"Masonry");
    EXPECT_EQ(std::u16string(name.Wide()), u"Brick\\Red");
  }
  EXPECT_NE(api.GetACIMaterialAssignment(4, library, name), 1);
  EXPECT_EQ(column(1)[2], u"Masonry\\Brick\\Red");
  EXPECT_EQ(column(1)[3], u"(no material)");
  EXPECT_NE(p.GetRowMaterial(4), nullptr);
}

}  // namespace
