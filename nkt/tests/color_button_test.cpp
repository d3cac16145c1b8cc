// The colour button in a dialog driven by the scriptable user: its swatch, a colour dragged from
// one button onto another, and what a drop from anywhere may carry.
#include <gtest/gtest.h>
#include <nkt/color_button.h>
#include <nkt/xml.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include "ov_test_files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens the protected drop target to the tests, so they can call its handlers directly, and counts
// StartDrag calls. The count goes up before the base method is entered, so a drag that is still
// running is already counted.
class TestColorButton : public CNKTColorButton {
 public:
  using CNKTColorButton::m_dropTarget;
  int drags = 0;
  void StartDrag() override {
    ++drags;
    CNKTColorButton::StartDrag();
  }
};

// The dialog of template 330 with three colour buttons: 1003 (new), 1009 (a dark colour that
// varies) and 1005 (disabled); it notes the colour-changed messages.
class ColorDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  ColorDialog() : CDialog(330U) {}
  // The template's controls exist by the time this runs, so the three members can be bound to them
  // here; in the constructor there would be no windows to subclass.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    source.SubclassDlgItem(1003, this);
    target.SubclassDlgItem(1009, this);
    disabled.SubclassDlgItem(1005, this);
    // The colour goes in beneath the varies state so that a test can check it does not show
    // through. Passing false must send no colour-changed message, since the drag test expects
    // exactly one entry in changes.
    target.SetColor(RGB(10, 20, 30), false);
    target.SetVaries(true);
    disabled.EnableWindow(FALSE);
    return TRUE;
  }
  // The sender passes its control ID in wParam and its own address in lParam. The stored pointers
  // are borrowed from the dialog's members and are valid as long as the dialog object is.
  LRESULT OnChanged(WPARAM id, LPARAM button) {
    changes.emplace_back(UINT(id), reinterpret_cast<CNKTColorButton*>(button));
    return 0;
  }
  // As members, the buttons outlive their windows, so the tests can still read colours and drag
  // counts after DoModal has returned.
  TestColorButton source, target, disabled;
  std::vector<std::pair<UINT, CNKTColorButton*>> changes;
};

BEGIN_MESSAGE_MAP(ColorDialog, CDialog)
  ON_MESSAGE(WM_NKT_COLORBUTTON_CHANGED, OnChanged)
END_MESSAGE_MAP()

class ColorButtons : public testing::Test {
 protected:
  // CDialog looks up its template through the Afx resource handle, so the handle has to point at
  // the loaded module before DoModal runs. The previous handle is kept for TearDown to put back,
  // and the script is emptied so that no step of an earlier test plays in this one.
  void SetUp() override {
    m_module = LoadLibraryW(u"nkttestdialogs");
    ASSERT_NE(m_module, nullptr);
    m_saved = AfxGetResourceHandle();
    AfxSetResourceHandle(m_module);
    ovw::script_clear();
  }
  void TearDown() override {
    AfxSetResourceHandle(m_saved);
    ovw::script_clear();
  }
  // GetDC covers the client area, so x and y are client coordinates. GetPixel gives a zero high
  // byte, which is why the results are compared with RGB values and not with GetColor's 0xFF......
  // form.
  static COLORREF pixel(CWnd& w, int x, int y) {
    HDC dc = GetDC(w.m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w.m_hWnd, dc);
    return c;
  }
  static POINT centre(CWnd& w) {
    CRect r;
    w.GetClientRect(&r);
    return {r.Width() / 2, r.Height() / 2};
  }
  HMODULE m_module = nullptr;
  HINSTANCE m_saved = nullptr;
};

// What another program hands over: raw blocks by format, exactly as given.
class ForeignData final : public IDataObject {
 public:
  std::vector<std::pair<UINT, std::vector<BYTE>>> blocks;
  HRESULT QueryInterface(REFIID iid, void** o) override {
    *o = iid == IID_IUnknown || iid == IID_IDataObject ? this : nullptr;
    // COM wants the out pointer null on failure, which the assignment above has done, and one
    // added reference on success.
    if (!*o) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack
  // Matches on the clipboard format alone and ignores tymed, index and aspect. Each call allocates
  // a new block holding exactly the given bytes with no terminator added, so a malformed block
  // reaches the button unrepaired. The null release pointer makes the receiver the block's owner,
  // to be freed with ReleaseStgMedium.
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    for (auto& [format, bytes] : blocks)
      if (format == f->cfFormat) {
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
        GlobalUnlock(g);
        *m = STGMEDIUM{TYMED_HGLOBAL, g, nullptr};
        return S_OK;
      }
    return DV_E_FORMATETC;
  }
  HRESULT QueryGetData(FORMATETC* f) override {
    for (auto& b : blocks)
      if (b.first == f->cfFormat) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // The one reference is the test's own. The drop table expects to find it back at 1 after each
  // case, so a reference taken and not given back shows up.
  ULONG refs = 1;
};

// Builds a 20-byte head whose first four bytes hold the offset, then the text, then ten zeros that
// terminate it. The text sits at 20 whatever offset is claimed: doc("00FF00") is 48 characters, so
// its block has 78 bytes and an offset of 4000 points far outside it.
std::vector<BYTE> text_block(const std::string& text, DWORD offset = 20) {
  std::vector<BYTE> b(20 + text.size() + 10, 0);
  std::memcpy(b.data(), &offset, 4);
  std::memcpy(b.data() + 20, text.data(), text.size());
  return b;
}

// Lays out a wide DROPFILES list: the 20-byte head, each name with its UTF-16 terminator, and one
// more zero character to end the list. The single name C:\Red.RCOLOR has 13 characters and gives
// 20 + 28 + 2 = 50 bytes.
std::vector<BYTE> hdrop(const std::vector<std::u16string>& names) {
  std::vector<BYTE> b(20, 0);
  DROPFILES head{20, {0, 0}, FALSE, TRUE};
  std::memcpy(b.data(), &head, sizeof head);
  for (const auto& n : names) {
    const auto* p = reinterpret_cast<const BYTE*>(n.c_str());
    b.insert(b.end(), p, p + (n.size() + 1) * 2);
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

std::string doc(const char* value) { return std::string("<xml><COLORREF Base=\"16\">") + value + "</COLORREF></xml>"; }

}  // namespace

// A new swatch is white in a black frame; a move of 3 pixels after the press starts nothing; the
// drag onto the varies button lands there once: its swatch shows white and the parent hears it.
TEST_F(ColorButtons, SwatchDraggedOntoAnotherSwatch) {
  ColorDialog dialog;
  // The steps are queued here and play in order inside DoModal, when the buttons have windows to
  // look at. The lambdas hold the dialog by reference, so it must live until DoModal returns.
  ovw::script_look([&](HWND) {
    const POINT c = centre(dialog.source);
    EXPECT_EQ(pixel(dialog.source, c.x, c.y), RGB(255, 255, 255));
    // Samples the frame just inside the edge; with an edge 2 pixels wide this is x = 4.
    EXPECT_EQ(pixel(dialog.source, GetSystemMetrics(SM_CXEDGE) + 2, c.y), RGB(0, 0, 0));
    EXPECT_TRUE(dialog.target.IsVaries());
    EXPECT_EQ(std::u16string(CNKTString::FromWindowText(&dialog.target).Wide()), u"Varies");
    EXPECT_NE(pixel(dialog.target, centre(dialog.target).x, centre(dialog.target).y), RGB(10, 20, 30));
  });
  ovw::script_pointer_press(ovw::at_control(1003, 5, 5));
  ovw::script_pointer_move(ovw::at_control(1003, 8, 5));
  ovw::script_pointer_release(ovw::at_control(1003, 8, 5));
  // Looking between the two gestures proves that the single drag counted later belongs to the
  // second press.
  ovw::script_look([&](HWND) { EXPECT_EQ(dialog.source.drags, 0); });
  ovw::script_pointer_press(ovw::at_control(1003, 5, 5));
  // From the press at (5, 5) this is 3 across and 1 down, one pixel beyond the move that started
  // nothing.
  ovw::script_pointer_move(ovw::at_control(1003, 8, 6));
  ovw::script_pointer_move(ovw::at_control(1009, 6, 6));
  ovw::script_pointer_release(ovw::at_control(1009, 7, 7));
  ovw::script_look([&](HWND) {
    EXPECT_EQ(dialog.source.drags, 1);
    // The stored colour has its high byte set, so white is 0xFFFFFFFF here, while the pixel read
    // below is plain RGB white.
    EXPECT_EQ(dialog.target.GetColor(), 0xFFFFFFFFu);
    EXPECT_FALSE(dialog.target.IsVaries());
    EXPECT_EQ(CNKTString::FromWindowText(&dialog.target).GetLength(), 0);
    const POINT c = centre(dialog.target);
    EXPECT_EQ(pixel(dialog.target, c.x, c.y), RGB(255, 255, 255));
    EXPECT_EQ(dialog.source.GetColor(), 0xFFFFFFFFu);
  });
  // Escape closes the dialog; without it DoModal would keep waiting after the last step.
  ovw::script_key(VK_ESCAPE);
  dialog.DoModal();
  ASSERT_EQ(dialog.changes.size(), 1u);
  EXPECT_EQ(dialog.changes[0].first, 1009u);
  EXPECT_EQ(dialog.changes[0].second, &dialog.target);
}

// The payload: the document at offset 20; the virtual file "color_FFFFFFFF.rcolor" is FF FE and
// the document in UTF-16 (2 + 2n bytes), which iconv reads back.
TEST_F(ColorButtons, PayloadAndVirtualFile) {
  const UINT format = RegisterClipboardFormatW(CNKTColorButton::FormatName());
  const CNKTString text = CNKTColorButton::DocumentText(0xFFFFFFFF);
  EXPECT_EQ(std::u16string(text.Wide()), u"<xml><COLORREF Base=\"16\">FFFFFFFF</COLORREF></xml>");
  auto* data = new CNKTColorButtonDataObject(0xFFFFFFFF, text.Wide(), format);
  FORMATETC f{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  const auto* block = static_cast<const char*>(GlobalLock(m.hGlobal));
  // The narrow document is read as a C string, so this also needs the zero that follows it in the
  // block.
  EXPECT_EQ(std::string(block + 20), doc("FFFFFFFF"));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);

  EXPECT_EQ(std::u16string(data->GetVirtualFileName().GetString()), u"color_FFFFFFFF.rcolor");
  const int size = data->GetVirtualFileSize();
  // The document has 50 characters, so the file is 2 + 100 = 102 bytes.
  ASSERT_EQ(size, 2 + 2 * text.GetLength());
  FORMATETC c{CLIPFORMAT(RegisterClipboardFormatW(CFSTR_FILECONTENTS)), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(data->GetData(&c, &m), S_OK);
  // Has to hold before size bytes are copied out of the block below, or the copy would run past
  // its end.
  ASSERT_EQ(GlobalSize(m.hGlobal), SIZE_T(size));
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(m.hGlobal));
  const std::string path = ov_test::sandbox("color_FFFFFFFF.rcolor");
  ov_test::save(path, std::vector<unsigned char>(bytes, bytes + size));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  // A count of zero shows that neither GetData call left a reference behind.
  EXPECT_EQ(data->Release(), 0u);

  // With plain UTF-16 as the source, iconv takes the byte order from the leading FF FE and drops
  // the mark, so the output must equal the document alone.
  FILE* p = popen(("iconv -f UTF-16 -t UTF-8 '" + path + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string back;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) back.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(back, doc("FFFFFFFF"));
}

// What a drop may carry, handed to the button's drop target as another program would hand it.
TEST_F(ColorButtons, DropTableFromOtherPrograms) {
  ColorDialog dialog;
  const UINT format = RegisterClipboardFormatW(CNKTColorButton::FormatName());
  // An ".rcolor" file as a person saves one, and the same document under another extension.
  const std::vector<BYTE> redFile = [] {
    // The document is plain ASCII, so a zero after each character makes it UTF-16 in the byte
    // order that FF FE announces.
    std::vector<BYTE> b{0xFF, 0xFE};
    for (char ch : doc("FF0000FF")) {
      b.push_back(BYTE(ch));
      b.push_back(0);
    }
    return b;
  }();
  ov_test::save(ov_test::host("Red.RCOLOR"), redFile);
  ov_test::save(ov_test::host("red.txt"), redFile);

  struct Case {
    const char* what;
    std::vector<std::pair<UINT, std::vector<BYTE>>> blocks;
    bool taken;
    COLORREF color;
  };
  // Six digits, with or without a 0x prefix in either case, get FF as the high byte: aabbcc gives
  // 0xFFAABBCC. Eight digits are taken whole, and five or seven are refused. In a file list the
  // first name alone decides, so red.txt in front of Red.RCOLOR is refused.
  const std::vector<Case> cases = {
      {"0x00FF00", {{format, text_block(doc("0x00FF00"))}}, true, 0xFF00FF00},
      {"0XAABBCC", {{format, text_block(doc("0XAABBCC"))}}, true, 0xFFAABBCC},
      {"aabbcc", {{format, text_block(doc("aabbcc"))}}, true, 0xFFAABBCC},
      {"8 digits", {{format, text_block(doc("12345678"))}}, true, 0x12345678},
      {"ABCDE", {{format, text_block(doc("ABCDE"))}}, false, 0},
      {"0x1234567", {{format, text_block(doc("0x1234567"))}}, false, 0},
      {"no element", {{format, text_block("<xml><COLOR>00FF00</COLOR></xml>")}}, false, 0},
      {"empty text", {{format, text_block("")}}, false, 0},
      {"offset past the end", {{format, text_block(doc("00FF00"), 4000)}}, false, 0},
      {"no terminator", {{format, [] {
                            auto b = text_block(doc("00FF00"));
                            // Cuts the block to 20 + 48 = 68 bytes, so it ends on the document's
                            // last character.
                            b.resize(20 + doc("00FF00").size());
                            return b;
                          }()}},
       false, 0},
      {"Red.RCOLOR", {{CF_HDROP, hdrop({u"C:\\Red.RCOLOR"})}}, true, 0xFF0000FF},
      {"first of two", {{CF_HDROP, hdrop({u"C:\\Red.RCOLOR", u"C:\\red.txt"})}}, true, 0xFF0000FF},
      {"red.txt", {{CF_HDROP, hdrop({u"C:\\red.txt", u"C:\\Red.RCOLOR"})}}, false, 0},
      {"missing file", {{CF_HDROP, hdrop({u"C:\\gone.rcolor"})}}, false, 0},
      {"unterminated name", {{CF_HDROP, [] {
                                auto b = hdrop({u"C:\\Red.RCOLOR"});
                                // Removes both the end of the list and the name's own terminator,
                                // 50 bytes down to 46.
                                b.resize(b.size() - 4);
                                return b;
                              }()}},
       false, 0},
      {"other format", {{CF_TEXT, text_block(doc("00FF00"))}}, false, 0},
  };
  ovw::script_look([&](HWND) {
    for (const Case& c : cases) {
      // Each case starts from a colour that no case delivers and from the varies state, so a
      // refused drop is seen to leave both alone.
      dialog.target.SetColor(0x00010203, false);
      dialog.target.SetVaries(true);
      dialog.changes.clear();
      ForeignData data;
      data.blocks = c.blocks;
      COleDataObject wrapped;
      // FALSE keeps the wrapper from releasing an object it was merely lent; otherwise the count
      // checked below would fall under 1.
      wrapped.Attach(&data, FALSE);
      CNKTColorButtonDropTarget* t = dialog.target.m_dropTarget;
      // The offer depends on the format alone. A block with bad content still shows a copy on
      // entering and is refused when dropped.
      const bool offered = c.blocks[0].first != CF_TEXT;
      EXPECT_EQ(t->OnDragEnter(&dialog.target, &wrapped, MK_LBUTTON, CPoint(5, 5)),
                DWORD(offered ? DROPEFFECT_COPY : DROPEFFECT_NONE))
          << c.what;
      EXPECT_EQ(t->OnDrop(&dialog.target, &wrapped, DROPEFFECT_COPY, CPoint(5, 5)) != FALSE, c.taken) << c.what;
      EXPECT_EQ(dialog.changes.size(), c.taken ? 1u : 0u) << c.what;
      EXPECT_EQ(dialog.target.GetColor(), c.taken ? c.color : 0x00010203u) << c.what;
      EXPECT_EQ(dialog.target.IsVaries(), !c.taken) << c.what;  // a drop ends "Varies"
      EXPECT_EQ(data.refs, 1u) << c.what;

      // A disabled button refuses to show a copy and refuses the drop itself.
      CNKTColorButtonDropTarget* off = dialog.disabled.m_dropTarget;
      EXPECT_EQ(off->OnDragOver(&dialog.disabled, &wrapped, MK_LBUTTON, CPoint(5, 5)), DWORD(DROPEFFECT_NONE)) << c.what;
      EXPECT_FALSE(off->OnDrop(&dialog.disabled, &wrapped, DROPEFFECT_COPY, CPoint(5, 5))) << c.what;
    }
    // The disabled swatch is an etched frame with no colour inside.
    const POINT mid = centre(dialog.disabled);
    EXPECT_EQ(pixel(dialog.disabled, mid.x, mid.y), GetSysColor(COLOR_BTNFACE));
  });
  ovw::script_key(VK_ESCAPE);
  dialog.DoModal();
  EXPECT_EQ(dialog.disabled.GetColor(), 0xFFFFFFFFu);
}

// A drag through the drag loop onto the disabled swatch lands nowhere.
TEST_F(ColorButtons, DragOntoADisabledSwatchIsRefused) {
  ColorDialog dialog;
  // A colour other than the default white is needed here: were the drop to land, the disabled
  // button's 0xFFFFFFFF would change.
  ovw::script_look([&](HWND) { dialog.source.SetColor(RGB(1, 2, 3), false); });
  ovw::script_pointer_press(ovw::at_control(1003, 5, 5));
  ovw::script_pointer_move(ovw::at_control(1003, 9, 9));
  ovw::script_pointer_move(ovw::at_control(1005, 6, 6));
  ovw::script_pointer_release(ovw::at_control(1005, 6, 6));
  ovw::script_key(VK_ESCAPE);
  dialog.DoModal();
  // The drag did start, so the unchanged colour and the absence of messages come from the target's
  // refusal.
  EXPECT_EQ(dialog.source.drags, 1);
  EXPECT_EQ(dialog.disabled.GetColor(), 0xFFFFFFFFu);
  EXPECT_TRUE(dialog.changes.empty());
}
