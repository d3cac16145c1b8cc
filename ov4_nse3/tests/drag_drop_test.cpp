// Dragging namespace items: the data object's formats and blocks, the announcements around it, the
// drop target's acceptance and effects, and drops carried out on library files read back.
#include "DataObject.h"
#include "LibraryControl.h"
#include "ShellFolder.h"
#include "Settings.h"
#include "file_drop.h"
#include "nse_libraries.h"
#include "ov_test_window.h"

#include <nkt/file_collection.h>
#include <ov3objects/library.h>

#include <win32/clipboard.h>
#include <win32/heap.h>
#include <win32/user.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Global because the window procedure has no other way to reach the test; the test sets both to 0
// after making its window.
int g_activated = 0, g_deactivated = 0;

LRESULT CALLBACK listener_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered messages get their numbers at run time, so they can't be case labels and are
  // compared one by one.
  if (message == g_msgDragDropActivate) ++g_activated;
  if (message == g_msgDragDropDeactivate) ++g_deactivated;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Asks for a format as a global memory block and returns a copy of its bytes. A refused format
// gives an empty vector, and the reason goes to result if the caller wants it.
std::vector<BYTE> data_of(IDataObject* data, UINT format, HRESULT* result = nullptr) {
  FORMATETC asked{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  const HRESULT hr = data->GetData(&asked, &medium);
  if (result) *result = hr;
  if (FAILED(hr)) return {};
  const auto* p = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  std::vector<BYTE> bytes(p, p + GlobalSize(medium.hGlobal));
  GlobalUnlock(medium.hGlobal);
  // GetData makes the caller the owner of the medium, so it is freed here, after the copy has been
  // taken and the lock given back.
  ReleaseStgMedium(&medium);
  return bytes;
}

class DragAndDrop : public ::testing::Test {
 protected:
  // Files and strings are written before the language and the string table are read, and the
  // junction is bound when the libraries are already there.
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Trees.plib", {u"Oaks\\English Oak"});
    nse_test::write_namespace_strings();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    SetUserDWORDValue(u"IEISupport", 0);
    junction = nse_test::junction_folder();
  }
  void TearDown() override {
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }
  // A folder below the junction (the caller's reference).
  CMyShellFolder* folder(const std::u16string& path) {
    return static_cast<CMyShellFolder*>(static_cast<IShellFolder2*>(nse_test::bind_path(junction, path)));
  }
  // The data object of children of a folder, by their texts.
  IDataObject* drag(CMyShellFolder* from, std::initializer_list<const WCHAR*> names) {
    std::vector<LPITEMIDLIST> items;
    for (const WCHAR* name : names) {
      std::u16string text = name;
      LPITEMIDLIST item = nullptr;
      from->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr);
      items.push_back(item);
    }
    IDataObject* data = nullptr;
    from->GetUIObjectOf(nullptr, UINT(items.size()), const_cast<LPCITEMIDLIST*>(items.data()), IID_IDataObject, nullptr,
                        reinterpret_cast<void**>(&data));
    for (LPITEMIDLIST item : items) ILFree(item);
    return data;
  }
  // Without a child the target is the folder's own background, made by CreateViewObject; with one
  // it is that item, made by GetUIObjectOf. The caller releases the result.
  IDropTarget* target(CMyShellFolder* onto, const WCHAR* child = nullptr) {
    LPITEMIDLIST item = nullptr;
    if (child) {
      std::u16string text = child;
      onto->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr);
    }
    IDropTarget* made = nullptr;
    if (item) {
      LPCITEMIDLIST items[] = {item};
      onto->GetUIObjectOf(nullptr, 1, items, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&made));
    } else {
      onto->CreateViewObject(nullptr, IID_IDropTarget, reinterpret_cast<void**>(&made));
    }
    ILFree(item);
    return made;
  }
  CMyShellFolder* junction = nullptr;
};

}  // namespace

TEST_F(DragAndDrop, TwoEntriesGiveTheirPathsAndTheirItemListArray) {
  CMyShellFolder* granite = folder(u"Materials\\Stone\\Granite");
  ASSERT_NE(granite, nullptr);
  IDataObject* data = drag(granite, {u"Grey", u"Red"});
  ASSERT_NE(data, nullptr);
  for (UINT format : {g_cfOv4Nse, UINT(CF_HDROP)}) {
    const std::vector<BYTE> block = data_of(data, format);
    // The two paths need 29 and 28 bytes with their zeros, so 20 + 29 + 28 + 1 = 78 would be
    // enough. The block is larger, and a reader has to stop at the closing zero instead of using
    // the size.
    ASSERT_EQ(block.size(), 546u);
    DWORD header[5];
    std::memcpy(header, block.data(), sizeof header);
    // The first field is the offset of the paths, 20, the size of the header itself. The last is
    // 0, which says the paths are single-byte text.
    EXPECT_EQ(std::vector<DWORD>(header, header + 5), (std::vector<DWORD>{20, 0, 0, 0, 0}));
    EXPECT_EQ(NseDropBlockPaths(block.data(), block.size()),
              (std::vector<std::u16string>{u"Materials\\Stone\\Granite\\Grey", u"Materials\\Stone\\Granite\\Red"}));
  }
  const std::vector<BYTE> array = data_of(data, g_cfShellIdList);
  std::vector<LPITEMIDLIST> items = NseIdListArrayItems(array.data(), array.size());
  ASSERT_EQ(items.size(), 2u);
  CPidlMgr pidls;
  WCHAR path[MAX_PATH] = {};
  // The array stores a parent and items relative to it. The full path shows that the reader joins
  // the two, and the resulting lists are the caller's to free.
  pidls.getPidlPath(items[1], path, MAX_PATH, FALSE);
  EXPECT_EQ(std::u16string(path), u"Materials\\Stone\\Granite\\Red");
  for (LPITEMIDLIST item : items) ILFree(item);
  std::vector<BYTE> effect = data_of(data, g_cfPreferredDropEffect);
  ASSERT_EQ(effect.size(), 4u);
  // The effect is a DWORD in little-endian order, so its first byte is enough to tell these small
  // values apart.
  EXPECT_EQ(effect[0], DROPEFFECT_LINK);

  // The formats it offers, and what it refuses.
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC listed[6] = {};
  ULONG fetched = 0;
  // Six are asked for and five exist, so the enumerator delivers five and answers S_FALSE. It then
  // stands at the end, which is why Skip fails too.
  EXPECT_EQ(formats->Next(6, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 5u);
  EXPECT_EQ(listed[1].cfFormat, g_cfShellIdList);
  EXPECT_EQ(listed[4].cfFormat, g_cfFileGroupDescriptor);
  EXPECT_EQ(formats->Skip(5), S_FALSE);
  formats->Release();
  IEnumFORMATETC* none = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &none), OLE_S_USEREG);
  HRESULT hr = S_OK;
  data_of(data, g_cfFileContents, &hr);
  EXPECT_EQ(hr, DV_E_FORMATETC);
  FORMATETC stream{CLIPFORMAT(g_cfOv4Nse), nullptr, DVASPECT_CONTENT, -1, 4};
  EXPECT_EQ(data->QueryGetData(&stream), DV_E_TYMED);
  // Now both the medium and the aspect are wrong, and the answer names the aspect, so that is
  // checked before the medium.
  stream.dwAspect = 4;
  EXPECT_EQ(data->QueryGetData(&stream), DV_E_DVASPECT);
  EXPECT_EQ(data->GetData(&stream, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->DAdvise(nullptr, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
  // A cut sets the effect it prefers; the object owns the block it was given.
  FORMATETC preferred{CLIPFORMAT(g_cfPreferredDropEffect), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM move{TYMED_HGLOBAL, GlobalAlloc(GPTR, sizeof(DWORD)), nullptr};
  *static_cast<DWORD*>(GlobalLock(move.hGlobal)) = DROPEFFECT_MOVE;
  GlobalUnlock(move.hGlobal);
  // TRUE passes ownership of the memory to the data object, so the test doesn't free it.
  EXPECT_EQ(data->SetData(&preferred, &move, TRUE), S_OK);
  effect = data_of(data, g_cfPreferredDropEffect);
  EXPECT_EQ(effect[0], DROPEFFECT_MOVE);
  FORMATETC other{CLIPFORMAT(g_cfOv4Nse), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->SetData(&other, &move, FALSE), E_NOTIMPL);
  data->Release();
  granite->Release();
}

TEST_F(DragAndDrop, LongPathsMakeTheBlockAsLargeAsTheyNeed) {
  const std::u16string name(400, u'g');
  nse_test::write_library(u"C:\\Listed\\Long.mlib", {name.c_str()});
  CMyShellFolder* library = folder(u"Materials\\Long");
  ASSERT_NE(library, nullptr);
  IDataObject* data = drag(library, {name.c_str()});
  ASSERT_NE(data, nullptr);
  const std::vector<BYTE> block = data_of(data, g_cfOv4Nse);
  const std::vector<std::u16string> paths = NseDropBlockPaths(block.data(), block.size());
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_GT(paths[0].size(), 260u);
  EXPECT_EQ(paths[0].compare(0, 18, u"Materials\\Long\\ggg"), 0);
  EXPECT_EQ(block.size(), 20 + paths[0].size() + 2);  // the path, its zero and the closing zero
  data->Release();
  library->Release();
}

TEST_F(DragAndDrop, EveryDataObjectIsAnnouncedWhenMadeAndWhenGone) {
  // The listener is an ordinary top-level window that is not passed to the data object, so the
  // announcements have to find it by themselves.
  HWND listener = ov_test_owner_window(u"NseDragListener", listener_proc, WS_OVERLAPPEDWINDOW, 100, 100);
  g_activated = g_deactivated = 0;
  CMyShellFolder* stone = folder(u"Materials\\Stone");
  IDataObject* data = drag(stone, {u"Slate"});
  EXPECT_EQ(g_activated, 1);
  EXPECT_EQ(g_deactivated, 0);
  // An extra reference is taken and given back to show that only the last Release announces the
  // end.
  data->AddRef();
  data->Release();
  EXPECT_EQ(g_deactivated, 0);
  data->Release();
  EXPECT_EQ(g_activated, 1);
  EXPECT_EQ(g_deactivated, 1);
  stone->Release();
  DestroyWindow(listener);
}

TEST_F(DragAndDrop, AcceptanceAndEffects) {
  CMyShellFolder* materials = folder(u"Materials");
  CMyShellFolder* stone = folder(u"Materials\\Stone");
  CMyShellFolder* plants = folder(u"Plants");
  CMyShellFolder* trees = folder(u"Plants\\Trees");
  ASSERT_TRUE(materials && stone && plants && trees);
  CMyShellFolder* oaks = folder(u"Plants\\Trees\\Oaks");
  ASSERT_NE(oaks, nullptr);
  IDataObject* oak = drag(oaks, {u"English Oak"});
  FileDrop stoneFile({"C:\\Work\\Stone.mlib"}), notes({"C:\\Work\\notes.txt"});
  IDataObject* slate = drag(stone, {u"Slate"});
  IDataObject* wood = drag(materials, {u"Wood"});
  ASSERT_TRUE(oak && slate && wood);
  struct Case {
    const char* what;
    IDropTarget* onto;
    IDataObject* data;
    DWORD accepted;
  };
  // The value 3 is copy (1) and move (2) together; link (4) is not among the accepted effects.
  // Each row makes its own target, which the loop releases, while the data objects are shared
  // between rows.
  const Case cases[] = {
      {"plant on a material library", target(stone), oak, 0},
      {"plant on a folder of a plant library", target(trees, u"Oaks"), oak, 3},
      {"plant on a plant library", target(plants, u"Trees"), oak, 3},
      {"entry on a root folder", target(materials), slate, 0},
      {"library on a root folder", target(materials), wood, 3},
      {"library on a library", target(materials, u"Stone"), wood, 0},
      {"entry on an entry", target(stone, u"Slate"), slate, 0},
      {"entry on the junction", target(junction), slate, 0},
      {"library file on the junction", target(junction), &stoneFile, 3},
      {"other file on the junction", target(junction), &notes, 0},
      {"library file on a library", target(materials, u"Stone"), &stoneFile, 0},
  };
  for (const Case& c : cases) {
    auto* drop = static_cast<CMyDropTarget*>(c.onto);
    EXPECT_EQ(drop->AcceptedEffects(c.data), c.accepted) << c.what;
    // The source offers all three effects, 7 in all. DragEnter cuts this down to the accepted ones
    // and returns E_FAIL when none is left.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(c.onto->DragEnter(c.data, 0, POINTL{0, 0}, &effect), c.accepted ? S_OK : E_FAIL) << c.what;
    EXPECT_EQ(effect, c.accepted) << c.what;
    c.onto->DragLeave();
    c.onto->Release();
  }
  // The effect the keys ask for when it is allowed, else copy, move, link in that order.
  struct Keys {
    DWORD keys, allowed, chosen;
  };
  // No key asks for move, Ctrl for copy, Ctrl with Shift for link. With 3 allowed, link isn't
  // available and copy comes first; with copy and link allowed, no key wants move and gets copy;
  // with link alone, Ctrl falls through to link.
  const Keys keys[] = {{0, 7, DROPEFFECT_MOVE},
                       {MK_CONTROL, 7, DROPEFFECT_COPY},
                       {MK_CONTROL | MK_SHIFT, 7, DROPEFFECT_LINK},
                       {MK_CONTROL | MK_SHIFT, 3, DROPEFFECT_COPY},
                       {0, DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY},
                       {MK_CONTROL, DROPEFFECT_LINK, DROPEFFECT_LINK},
                       {0, 0, 0}};
  for (const Keys& k : keys) EXPECT_EQ(CMyDropTarget::ChooseEffect(k.keys, k.allowed), k.chosen) << k.keys << " " << k.allowed;
  for (IDataObject* d : {oak, slate, wood}) d->Release();
  for (CMyShellFolder* f : {materials, stone, plants, trees, oaks}) f->Release();
}

TEST_F(DragAndDrop, DroppedBlocksFromOtherProcessesAreReadWithinTheirSize) {
  // A header whose offset points past the block, a list without its end, a wide list.
  std::vector<BYTE> block(sizeof(DROPFILES) + 4, 'x');
  DROPFILES header{DWORD(block.size() + 10), {0, 0}, FALSE, FALSE};
  std::memcpy(block.data(), &header, sizeof header);
  EXPECT_TRUE(NseDropBlockPaths(block.data(), block.size()).empty());
  header.pFiles = sizeof(DROPFILES);
  std::memcpy(block.data(), &header, sizeof header);
  // From offset 20 the reader takes the four characters and stops at the block's end, as no zero
  // follows.
  EXPECT_EQ(NseDropBlockPaths(block.data(), block.size()), std::vector<std::u16string>{u"xxxx"});
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof header);
  // Read as wide text, the four x make two characters and the added bytes give A, the path's zero
  // and the closing zero: one path of three characters.
  block.insert(block.end(), {'A', 0, 0, 0, 0, 0});
  EXPECT_EQ(NseDropBlockPaths(block.data(), block.size()).size(), 1u);
  // An item-list array whose count runs past its offsets, or whose item runs past the block.
  std::vector<BYTE> array = {2, 0, 0, 0, 12, 0, 0, 0};
  EXPECT_TRUE(NseIdListArrayItems(array.data(), array.size()).empty());
  // The count and both offsets fit. The parent at 12 is an empty list, and the item at 14 claims
  // 40 bytes, which would end at 54 in a block of 18, so nothing is returned.
  array = {1, 0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0, 0, 0, 40, 0, 1, 2};
  EXPECT_TRUE(NseIdListArrayItems(array.data(), array.size()).empty());
}
