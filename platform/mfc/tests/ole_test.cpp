// The data object wrapper over a dragged object's interface, and the drop target's defaults.
#include <afxole.h>
#include <win32/heap.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr CLIPFORMAT kOffered = 0xC123;

// A data object offering one format in global memory: handed over, or kept (the receiver then
// releases the object's hold through pUnkForRelease).
struct OneFormat : IDataObject {
  explicit OneFormat(bool keeps) : keeps(keeps) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override { return ULONG(--refs); }
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (f->cfFormat != kOffered || !(f->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(block), "drop!", 6);
    GlobalUnlock(block);
    if (keeps) kept = block;
    *m = STGMEDIUM{TYMED_HGLOBAL, block, keeps ? this : nullptr};
    if (keeps) AddRef();
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* f) override { return f->cfFormat == kOffered ? S_OK : DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  bool keeps;
  int refs = 1;
  HGLOBAL kept = nullptr;
};

std::string text_of(HGLOBAL block) {
  std::string s(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return s;
}

TEST(OleDataObject, GivesGlobalDataAsTheCallersOwnBlockAndReleasesWhatItHolds) {
  for (bool keeps : {false, true}) {
    OneFormat source(keeps);
    {
      COleDataObject data;
      data.Attach(&source);  // takes over the caller's reference
      EXPECT_TRUE(data.IsDataAvailable(kOffered));
      EXPECT_FALSE(data.IsDataAvailable(kOffered + 1));
      EXPECT_EQ(nullptr, data.GetGlobalData(kOffered + 1));
      HGLOBAL block = data.GetGlobalData(kOffered);
      ASSERT_NE(nullptr, block);
      EXPECT_EQ("drop!", text_of(block));
      // A kept block is copied, and the object's hold on it released; a handed-over one is the block itself.
      EXPECT_EQ(keeps, block != source.kept && source.kept != nullptr);
      EXPECT_EQ(1, source.refs);
      GlobalFree(block);
      EXPECT_EQ(&source, data.GetIDataObject(FALSE));
    }
    EXPECT_EQ(0, source.refs);  // destroyed with auto-release
    if (source.kept) GlobalFree(source.kept);
  }
  OneFormat source(false);
  COleDataObject data;
  data.Attach(&source, FALSE);
  data.Release();
  EXPECT_EQ(1, source.refs);
  EXPECT_EQ(nullptr, data.GetGlobalData(kOffered));  // nothing attached any more
}

TEST(OleDropTarget, RefusesEverythingUntilAClassAnswers) {
  COleDropTarget target;
  COleDataObject data;
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), target.OnDragEnter(nullptr, &data, 0, CPoint(1, 2)));
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), target.OnDragOver(nullptr, &data, 0, CPoint(1, 2)));
  EXPECT_FALSE(target.OnDrop(nullptr, &data, DROPEFFECT_COPY, CPoint(1, 2)));
  EXPECT_EQ(DROPEFFECT(-1), target.OnDropEx(nullptr, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(1, 2)));
}

}  // namespace

namespace {

// Notes each handler with the window and the client point it was given; takes what is offered.
class NotingTarget : public COleDropTarget {
 public:
  std::string heard;
  CWnd* window = nullptr;
  CPoint last;
  DROPEFFECT answer = DROPEFFECT_COPY;
  BOOL dropResult = TRUE;
  DROPEFFECT OnDragEnter(CWnd* w, COleDataObject* d, DWORD, CPoint p) override { return note('E', w, d, p); }
  DROPEFFECT OnDragOver(CWnd* w, COleDataObject* d, DWORD, CPoint p) override { return note('O', w, d, p); }
  void OnDragLeave(CWnd* w) override {
    heard += 'L';
    window = w;
  }
  BOOL OnDrop(CWnd* w, COleDataObject* d, DROPEFFECT, CPoint p) override {
    note('D', w, d, p);
    return dropResult;
  }

 private:
  DROPEFFECT note(char c, CWnd* w, COleDataObject* d, CPoint p) {
    heard += c;
    window = w;
    last = p;
    EXPECT_TRUE(d && d->IsDataAvailable(kOffered));
    return answer;
  }
};

struct Press : IDropSource {
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // The drag goes on for two turns, then drops.
  HRESULT QueryContinueDrag(BOOL, DWORD) override { return ++turns > 2 ? DRAGDROP_S_DROP : S_OK; }
  HRESULT GiveFeedback(DWORD) override { return S_OK; }
  int turns = 0;
};

}  // namespace

// Registered for a window, the target hears a drag with that window and client points; the drop is
// asked about once more (over) and a refused one ends as a leave. Registration is once per window
// and ends with Revoke or the target.
TEST(OleDropTarget, RegisteredTargetHearsTheDragLoop) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(40, 30, 140, 130), nullptr, 0));
  NotingTarget target;
  ASSERT_TRUE(target.Register(&window));
  EXPECT_FALSE(target.Register(&window));
  {
    NotingTarget second;
    EXPECT_FALSE(second.Register(&window));
  }
  // The person's hand for each drag: two moves over the window before the source drops.
  auto hand = [] {
    ovw::script_pointer_move(ovw::at_screen(50, 45));
    ovw::script_pointer_move(ovw::at_screen(50, 45));
  };
  SetCursorPos(50, 45);
  hand();
  OneFormat data(false);
  Press source;
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(target.heard, "EOOD");  // enter, over; at the drop, over once more, then the drop
  EXPECT_EQ(target.window, &window);
  EXPECT_EQ(target.last.x, 10);
  EXPECT_EQ(target.last.y, 15);
  EXPECT_EQ(data.refs, 1);

  target.heard.clear();
  target.dropResult = FALSE;
  source.turns = 0;
  hand();
  EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));

  target.heard.clear();
  target.Revoke();
  EXPECT_EQ(RevokeDragDrop(window.m_hWnd), DRAGDROP_E_NOTREGISTERED);
  source.turns = 0;
  hand();
  EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(target.heard, "");
  window.DestroyWindow();
}
