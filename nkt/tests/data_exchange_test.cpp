// The library's drag-and-drop kit: the blocks its data objects hand out, their format lists, the
// drop source's rule and the drop target that forwards drags to a window as messages.
#include <gtest/gtest.h>
#include <nkt/data_object.h>
#include <nkt/drop_target.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

UINT private_format() { return RegisterClipboardFormatW(u"OvDataExchangeTest"); }

std::vector<BYTE> take(STGMEDIUM& m) {
  std::vector<BYTE> out;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(m.hGlobal));
    out.assign(p, p + GlobalSize(m.hGlobal));
    GlobalUnlock(m.hGlobal);
  }
  ReleaseStgMedium(&m);
  return out;
}

FORMATETC etc(UINT format, LONG lindex = -1, DWORD tymed = TYMED_HGLOBAL) {
  return FORMATETC{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, lindex, tymed};
}

// A data object with a virtual file of four bytes.
class FileObject : public CNKTDataObject {
 public:
  FileObject() : CNKTDataObject(u"note", private_format()) {}
  bool HasVirtualFile() override { return true; }
  int GetVirtualFileSize() override { return 4; }
  const void* GetVirtualFileData() override { return "wxyz"; }
  CStringW GetVirtualFileName() override { return CStringW(u"note.txt"); }
};

std::vector<UINT> formats_of(IDataObject* data) {
  IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  std::vector<UINT> out;
  FORMATETC f;
  while (e->Next(1, &f, nullptr) == S_OK) out.push_back(f.cfFormat);
  e->Release();
  return out;
}

}  // namespace

// The text block is a one-file DROPFILES list: 20, zeros up to 20, the ANSI text, zeros (text + 30).
// A text-only object offers nothing else.
TEST(DataExchange, SimpleObjectGivesTheTextBlockOnly) {
  auto* data = new CNKTSimpleDataObject(u"abc", private_format());
  FORMATETC f = etc(private_format());
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  EXPECT_EQ(m.pUnkForRelease, nullptr);
  std::vector<BYTE> want(33, 0);
  want[0] = 20;
  std::memcpy(want.data() + 20, "abc", 3);
  EXPECT_EQ(take(m), want);

  EXPECT_EQ(formats_of(data), std::vector<UINT>{private_format()});
  FORMATETC contents = etc(RegisterClipboardFormatW(CFSTR_FILECONTENTS));
  EXPECT_EQ(data->QueryGetData(&contents), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&contents, &m), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(nullptr, &m), E_INVALIDARG);
  EXPECT_EQ(data->QueryGetData(nullptr), S_FALSE);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, nullptr), OLE_S_USEREG);
  EXPECT_EQ(data->SetData(&f, &m, FALSE), E_NOTIMPL);
  EXPECT_EQ(data->GetDataHere(&f, &m), E_NOTIMPL);
  EXPECT_EQ(data->DAdvise(&f, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
  void* other = nullptr;
  EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(data->Release(), 0u);
}

// With a virtual file: three formats in order, one record at a time; the descriptor of 596 bytes
// names the file and its size; the contents are its bytes. GetData takes a tymed that includes
// the entry's, QueryGetData only the very tymed or -1.
TEST(DataExchange, VirtualFileFormatsAndBlocks) {
  auto* data = new FileObject;
  const UINT descriptor = RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW);
  const UINT contents = RegisterClipboardFormatW(CFSTR_FILECONTENTS);
  EXPECT_EQ(formats_of(data), (std::vector<UINT>{private_format(), descriptor, contents}));

  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC two[2];
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Next(2, two, nullptr), E_NOTIMPL);
  ULONG fetched = 0;
  EXPECT_EQ(e->Skip(1), S_OK);
  EXPECT_EQ(e->Next(1, two, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(two[0].lindex, 0);  // the descriptor's entry
  IEnumFORMATETC* copy = nullptr;
  EXPECT_EQ(e->Clone(&copy), E_NOTIMPL);
  e->Release();

  FORMATETC both = etc(private_format(), -1, TYMED_HGLOBAL | TYMED_ISTREAM);
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&both, &m), S_OK);
  EXPECT_EQ(take(m).size(), 34u);
  EXPECT_EQ(data->QueryGetData(&both), DV_E_FORMATETC);
  both.tymed = DWORD(-1);
  EXPECT_EQ(data->QueryGetData(&both), S_OK);
  FORMATETC wrongIndex = etc(descriptor, -1);
  EXPECT_EQ(data->QueryGetData(&wrongIndex), DV_E_FORMATETC);

  FORMATETC d = etc(descriptor, 0);
  ASSERT_EQ(data->GetData(&d, &m), S_OK);
  const std::vector<BYTE> group = take(m);
  ASSERT_EQ(group.size(), 596u);
  FILEGROUPDESCRIPTORW g;
  std::memcpy(&g, group.data(), sizeof g);
  EXPECT_EQ(g.cItems, 1u);
  EXPECT_EQ(g.fgd[0].dwFlags, 0u);
  EXPECT_EQ(g.fgd[0].nFileSizeLow, 4u);
  EXPECT_EQ(std::u16string(g.fgd[0].cFileName), u"note.txt");

  FORMATETC c = etc(contents);
  ASSERT_EQ(data->GetData(&c, &m), S_OK);
  EXPECT_EQ(take(m), (std::vector<BYTE>{'w', 'x', 'y', 'z'}));
  FORMATETC canon{};
  canon.ptd = &canon;
  EXPECT_EQ(data->GetCanonicalFormatEtc(&c, &canon), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(canon.ptd, nullptr);
  EXPECT_EQ(data->Release(), 0u);
}

TEST(DataExchange, DropSourceFollowsTheButtonsAndEscape) {
  auto* source = new CNKTDropSource;
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_RBUTTON), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_SHIFT), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_CONTROL), DRAGDROP_S_DROP);
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  IDropSource* again = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again->Release(), 1u);
  EXPECT_EQ(source->Release(), 0u);
}

namespace {

// A window that notes the drop target's messages and answers enter and over with DROPEFFECT_MOVE.
class Listener : public CWnd {
 public:
  struct Heard {
    UINT message;
    DWORD keys;
    POINT point;
    LPARAM data;
  };
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message >= WM_NKT_DROPTARGET_DRAGENTER && message <= WM_NKT_DROPTARGET_DROP) {
      const auto* info = reinterpret_cast<const NKTDropTargetInfo*>(wp);
      heard.push_back({message, info ? info->keyState : 0xFFFFu, info ? info->point : POINT{-1, -1}, lp});
      return message == WM_NKT_DROPTARGET_DROP ? 1 : DROPEFFECT_MOVE;
    }
    return CWnd::WindowProc(message, wp, lp);
  }
};

}  // namespace

// Without a window nothing is sent and everything refused; bound, each event reaches the window
// as its message (a drop with key state 0), and events for another window are refused.
TEST(DataExchange, EmbeddedTargetForwardsToItsWindow) {
  Listener window, other;
  ASSERT_TRUE(window.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  ASSERT_TRUE(other.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  COleDataObject data;
  CNKTEmbeddedDropTarget target;
  EXPECT_EQ(target.OnDragEnter(&window, &data, MK_LBUTTON, CPoint(3, 4)), DWORD(DROPEFFECT_NONE));
  EXPECT_FALSE(target.OnDrop(&window, &data, DROPEFFECT_COPY, CPoint(3, 4)));
  target.OnDragLeave(&window);
  EXPECT_TRUE(window.heard.empty());

  target.SetWindow(&window);
  EXPECT_TRUE(target.HasWindow());
  EXPECT_EQ(target.OnDragEnter(&window, &data, MK_LBUTTON, CPoint(3, 4)), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(target.OnDragOver(&window, &data, MK_LBUTTON | MK_SHIFT, CPoint(5, 6)), DWORD(DROPEFFECT_MOVE));
  target.OnDragLeave(&window);
  EXPECT_TRUE(target.OnDrop(&window, &data, DROPEFFECT_COPY, CPoint(7, 8)));
  EXPECT_EQ(target.OnDragOver(&other, &data, MK_LBUTTON, CPoint(5, 6)), DWORD(DROPEFFECT_NONE));
  ASSERT_EQ(window.heard.size(), 4u);
  EXPECT_EQ(window.heard[0].message, UINT(WM_NKT_DROPTARGET_DRAGENTER));
  EXPECT_EQ(window.heard[0].point.x, 3);
  EXPECT_EQ(window.heard[1].keys, DWORD(MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(window.heard[1].data, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(window.heard[2].message, UINT(WM_NKT_DROPTARGET_DRAGLEAVE));
  EXPECT_EQ(window.heard[2].data, 0);
  EXPECT_EQ(window.heard[3].message, UINT(WM_NKT_DROPTARGET_DROP));
  EXPECT_EQ(window.heard[3].keys, 0u);
  EXPECT_EQ(window.heard[3].point.y, 8);
  EXPECT_TRUE(other.heard.empty());
  target.SetWindow(nullptr);
  EXPECT_FALSE(target.HasWindow());
  window.DestroyWindow();
  other.DestroyWindow();
}
