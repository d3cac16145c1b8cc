// The OLE drag loop: driven by the person's hand from the script, it asks the source whether to
// go on and tells the registered target of the window under the pointer what passes over it.
#include "ov_test_window.h"
#include "win32/com_object.h"
#include "win32/ole2.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Goes on while a button is down, drops when both are up, cancels on Escape.
class ButtonSource final : public ovw::ComObject<IDropSource> {
 public:
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDropSource ? static_cast<IDropSource*>(this) : nullptr; }
};

class EmptyData final : public ovw::ComObject<IDataObject> {
 public:
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
};

// Writes what it hears: E(nter) O(ver) L(eave) D(rop), and answers with its effect.
class RecordingTarget final : public ovw::ComObject<IDropTarget> {
 public:
  std::string heard;
  DWORD answer = DROPEFFECT_COPY;
  POINTL lastPoint{0, 0};
  DWORD lastKeys = 0;
  HRESULT DragEnter(IDataObject*, DWORD keys, POINTL p, DWORD* e) override { return note('E', keys, p, e); }
  HRESULT DragOver(DWORD keys, POINTL p, DWORD* e) override { return note('O', keys, p, e); }
  HRESULT DragLeave() override {
    heard += 'L';
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD keys, POINTL p, DWORD* e) override { return note('D', keys, p, e); }

 private:
  HRESULT note(char c, DWORD keys, POINTL p, DWORD* e) {
    heard += c;
    lastPoint = p;
    lastKeys = keys;
    *e &= answer;
    return S_OK;
  }
  void* interface_of(REFIID iid) override { return iid == IID_IDropTarget ? static_cast<IDropTarget*>(this) : nullptr; }
};

struct DragResult {
  HRESULT hr = E_FAIL;
  DWORD effect = 0xFF;
} g_result;

// The source window starts a drag when the left button goes down on it.
LRESULT CALLBACK source_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN) {
    auto* data = new EmptyData;
    auto* source = new ButtonSource;
    g_result.hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_result.effect);
    source->Release();
    data->Release();
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}
LRESULT CALLBACK plain_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); }

struct Desk {
  Desk() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = source_proc;
    wc.lpszClassName = u"OvDragSource";
    RegisterClassW(&wc);
    source = CreateWindowExW(0, u"OvDragSource", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr,
                             nullptr);
    target = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 100, 10, 80, 80, top, nullptr,
                             nullptr, nullptr);
    inner = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 20, 20, target, nullptr,
                            nullptr, nullptr);
    g_result = DragResult{};
  }
  ~Desk() {
    ovw::script_clear();
    DestroyWindow(top);
  }
  POINT at(HWND w, int x, int y) const {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
  // The person's hand, played through one press on the source.
  void play() {
    ovw::script_modal_enter(top);
    while (ovw::script_modal_idle(top)) {
    }
    ovw::script_modal_leave(top);
  }
  HWND top = ov_test_owner_window(u"OvDragDesk", plain_proc, WS_POPUP | WS_VISIBLE, 300, 200);
  HWND source = nullptr, target = nullptr, inner = nullptr;
};

ovw::PointerAt screen(POINT p) { return ovw::at_screen(p.x, p.y); }

}  // namespace

TEST(UserDragDrop, RegistrationIsOncePerWindow) {
  Desk d;
  auto* t = new RecordingTarget;
  EXPECT_EQ(RegisterDragDrop(d.target, t), S_OK);
  EXPECT_EQ(RegisterDragDrop(d.target, t), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop(nullptr, t), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RevokeDragDrop(d.target), S_OK);
  EXPECT_EQ(RevokeDragDrop(d.target), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(t->Release(), 0u);  // the registration let its reference go
}

// Over the target's child the target hears the drag (its nearest registered parent); releasing the
// button drops there with the effect it answered, in screen points and the key state of the moment.
TEST(UserDragDrop, ReleaseDropsOnTheWindowUnderThePointer) {
  Desk d;
  auto* t = new RecordingTarget;
  ASSERT_EQ(RegisterDragDrop(d.target, t), S_OK);
  ovw::script_pointer_press(screen(d.at(d.source, 5, 5)));
  ovw::script_pointer_move(screen(d.at(d.source, 20, 20)));
  ovw::script_pointer_move(screen(d.at(d.inner, 5, 5)));
  ovw::script_pointer_move(screen(d.at(d.target, 60, 60)));
  ovw::script_pointer_release(screen(d.at(d.target, 61, 62)));
  d.play();
  EXPECT_EQ(g_result.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(g_result.effect, DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(t->heard, "EOD");
  const POINT drop = d.at(d.target, 61, 62);
  EXPECT_EQ(t->lastPoint.x, drop.x);
  EXPECT_EQ(t->lastPoint.y, drop.y);
  EXPECT_EQ(t->lastKeys, 0u);
  RevokeDragDrop(d.target);
  t->Release();
}

// Escape cancels with a leave; the right button keeps the drag going after the left is up; a
// target that refuses hears a leave in place of the drop; an empty script abandons the drag.
TEST(UserDragDrop, EscapeRightButtonRefusalAndSilence) {
  Desk d;
  auto* t = new RecordingTarget;
  ASSERT_EQ(RegisterDragDrop(d.target, t), S_OK);
  const auto over = screen(d.at(d.target, 40, 40));

  ovw::script_pointer_press(screen(d.at(d.source, 5, 5)));
  ovw::script_pointer_move(over);
  ovw::script_key(VK_ESCAPE);
  d.play();
  EXPECT_EQ(g_result.hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(g_result.effect, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(t->heard, "EL");
  ovw::script_pointer_release(over);  // the left button still held from the press goes up
  d.play();

  t->heard.clear();
  ovw::script_pointer_press(screen(d.at(d.source, 5, 5)));
  ovw::script_pointer_press(over, ovw::PointerButton::Right);
  ovw::script_pointer_release(over);
  ovw::script_pointer_release(over, ovw::PointerButton::Right);
  d.play();
  EXPECT_EQ(g_result.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(t->heard, "EOD");

  t->heard.clear();
  t->answer = DROPEFFECT_NONE;
  ovw::script_pointer_press(screen(d.at(d.source, 5, 5)));
  ovw::script_pointer_move(over);
  ovw::script_pointer_release(over);
  d.play();
  EXPECT_EQ(g_result.hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(t->heard, "EL");

  t->heard.clear();
  t->answer = DROPEFFECT_COPY;
  ovw::script_pointer_press(screen(d.at(d.source, 5, 5)));
  ovw::script_pointer_move(over);
  d.play();
  EXPECT_EQ(g_result.hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(t->heard, "EL");
  ovw::script_pointer_release(over);
  d.play();

  RevokeDragDrop(d.target);
  t->Release();
}
