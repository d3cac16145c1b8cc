// The web browser control in its host window: navigating by item-ID list and by name, the back
// list, the events told to an advised sink, the shell browser and view it offers through its
// window, and the view commands it takes as WM_COMMAND.
#include <atlhost.h>
#include <exdisp.h>

#include <gtest/gtest.h>
#include <win32/objidl.h>
#include <win32/paths.h>
#include <win32/shell.h>
#include <win32/shlobj.h>
#include <win32/system_version.h>
#include <win32/text.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Event {
  DISPID id;
  LONG command = 0;
  bool enabled = false;
  std::u16string url;
};

// Records each event with its arguments as the control passed them.
class Sink final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** o) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return *o = nullptr, E_NOINTERFACE;
    *o = this;
    return S_OK;
  }
  // The counts are constants and nothing is deleted: the sink is a member of the fixture and lives
  // as long as it does.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  // DISPPARAMS holds arguments last to first, so with two arguments rgvarg[1] is the first and
  // rgvarg[0] the second.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    Event e{id};
    if (id == DISPID_COMMANDSTATECHANGE && p->cArgs == 2 && p->rgvarg[1].vt == VT_I4 && p->rgvarg[0].vt == VT_BOOL) {
      e.command = p->rgvarg[1].lVal;
      // Compared with VARIANT_TRUE itself, so a plain 1 passed as the flag would be recorded as
      // false and fail the test.
      e.enabled = p->rgvarg[0].boolVal == VARIANT_TRUE;
    } else if (id == DISPID_ONVISIBLE && p->cArgs == 1 && p->rgvarg[0].vt == VT_BOOL) {
      e.enabled = p->rgvarg[0].boolVal == VARIANT_TRUE;
    } else if (id == DISPID_NAVIGATECOMPLETE2 && p->cArgs == 2 && p->rgvarg[1].vt == VT_DISPATCH &&
               p->rgvarg[0].vt == (VT_BYREF | VT_VARIANT) && p->rgvarg[0].pvarVal->vt == VT_BSTR) {
      // Copies the text, as the string belongs to the caller of Invoke.
      e.url = p->rgvarg[0].pvarVal->bstrVal;
    } else {
      e.id = -1;  // arguments not as the event's
    }
    // An event with id -1 is recorded too, so an unexpected one also shows in the size checks.
    events.push_back(e);
    return S_OK;
  }
  std::vector<Event> events;
};

// The caller frees the list with ILFree. A name that cannot be parsed leaves it null, as the
// result of parsing is not checked here.
LPITEMIDLIST parse(const char16_t* name) {
  IShellFolder* desktop = nullptr;
  EXPECT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // A copy, because ParseDisplayName takes a pointer to writable text.
  std::u16string text = name;
  LPITEMIDLIST list = nullptr;
  desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr);
  desktop->Release();
  return list;
}

// The list's bytes with the terminator as the navigation argument, cut by `cut` bytes.
VARIANT bytes_of(LPCITEMIDLIST list, UINT cut = 0) {
  // ILGetSize counts the two-byte terminator, so a cut of 1 leaves half of it in the array.
  const UINT size = ILGetSize(list) - cut;
  VARIANT v;
  VariantInit(&v);
  // The variant owns the array, and VariantClear at the caller frees it.
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = SafeArrayCreateVector(VT_UI1, 0, size);
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  std::memcpy(data, list, size);
  SafeArrayUnaccessData(v.parray);
  return v;
}

class WebBrowser : public ::testing::Test {
 protected:
  // Leaves C:\Browsed with two entries, Inner and a.txt, which the item counts rely on. A failed
  // ASSERT returns at once, so TearDown may find browser and point still null.
  void SetUp() override {
    std::filesystem::create_directories(ovw_host_path(u"C:\\Browsed\\Inner"));
    std::ofstream(ovw_host_path(u"C:\\Browsed\\a.txt")) << "a";
    ASSERT_TRUE(AtlAxWinInit());
    host = CreateWindowExW(0, CAxWindow_ClassName, u"Browser", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(AtlAxCreateControl(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", host, nullptr, nullptr), S_OK);
    IUnknown* control = nullptr;
    ASSERT_EQ(AtlAxGetControl(host, &control), S_OK);
    ASSERT_EQ(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
    IConnectionPointContainer* points = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
    // browser and points hold references of their own, so the first one can go.
    control->Release();
    ASSERT_EQ(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
    points->Release();
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  }
  void TearDown() override {
    // ViewCommandsAndVisibility ends with version 5.0 set; putting 5.1 back keeps that from
    // reaching the next test.
    ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT);
    // The sink is destroyed with the fixture, so the connection has to end before that.
    if (point) point->Unadvise(cookie), point->Release();
    if (browser) browser->Release();
    DestroyWindow(host);
  }
  // Returns a reference the caller must release, or null when there is no shell browser or no
  // active view. The shell browser comes from the message without a reference to give back.
  IShellView* view() {
    auto* shell = reinterpret_cast<IShellBrowser*>(SendMessageW(host, WM_GETISHELLBROWSER, 0, 0));
    IShellView* v = nullptr;
    if (shell) shell->QueryActiveShellView(&v);
    return v;
  }
  HWND host = nullptr;
  IWebBrowser2* browser = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  Sink sink;
};

}  // namespace

TEST_F(WebBrowser, NavigatesByListAndNameAndGoesBackAlongItsList) {
  EXPECT_EQ(SendMessageW(host, WM_GETISHELLBROWSER, 0, 0) != 0, true);
  IShellView* none = view();
  EXPECT_EQ(none, nullptr);  // nothing shown yet

  LPITEMIDLIST browsed = parse(u"C:\\Browsed");
  VARIANT url = bytes_of(browsed);
  ASSERT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&url);
  ASSERT_EQ(sink.events.size(), 1u);  // nothing to go back to yet: no command state
  EXPECT_EQ(sink.events[0].id, DISPID_NAVIGATECOMPLETE2);
  EXPECT_EQ(sink.events[0].url, u"C:\\Browsed");
  IShellView* shown = view();
  ASSERT_NE(shown, nullptr);
  IFolderView* folderView = nullptr;
  ASSERT_EQ(shown->QueryInterface(IID_IFolderView, reinterpret_cast<void**>(&folderView)), S_OK);
  int count = 0;
  folderView->ItemCount(SVGIO_ALLVIEW, &count);
  // Inner and a.txt.
  EXPECT_EQ(count, 2);
  folderView->Release();
  shown->Release();

  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"C:\\Browsed\\Inner");
  VARIANT byRef;
  VariantInit(&byRef);
  // The second form of the argument: a variant that refers to another one holding the name. byRef
  // owns nothing, so clearing name is enough.
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &name;
  sink.events.clear();
  ASSERT_EQ(browser->Navigate2(&byRef, nullptr, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&name);
  // There is now a folder to go back to, so the command state comes first and the completed
  // navigation second.
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].id, DISPID_COMMANDSTATECHANGE);
  EXPECT_EQ(sink.events[0].command, CSC_NAVIGATEBACK);
  EXPECT_TRUE(sink.events[0].enabled);
  EXPECT_EQ(sink.events[1].url, u"C:\\Browsed\\Inner");

  sink.events.clear();
  ASSERT_EQ(browser->GoBack(), S_OK);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].command, CSC_NAVIGATEBACK);
  // Back at the first folder nothing lies behind it, so the command is reported disabled and the
  // next GoBack fails.
  EXPECT_FALSE(sink.events[0].enabled);
  EXPECT_EQ(sink.events[1].url, u"C:\\Browsed");
  EXPECT_EQ(browser->GoBack(), E_FAIL);

  // A list cut short of its terminator, another kind of argument and a folder that is not there
  // change nothing.
  sink.events.clear();
  VARIANT cut = bytes_of(browsed, 1), number;
  VariantInit(&number);
  number.vt = VT_I4;
  EXPECT_EQ(browser->Navigate2(&cut, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(browser->Navigate2(&number, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  VariantClear(&cut);
  // VariantClear left name empty, so its type has to be set again before it carries a new string.
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"C:\\Browsed\\Missing");
  // Asks for a failure without fixing which code it is.
  EXPECT_FALSE(SUCCEEDED(browser->Navigate2(&name, nullptr, nullptr, nullptr, nullptr)));
  VariantClear(&name);
  EXPECT_TRUE(sink.events.empty());

  // Refresh lists the folder anew.
  std::ofstream(ovw_host_path(u"C:\\Browsed\\b.txt")) << "b";
  EXPECT_EQ(browser->Refresh(), S_OK);
  shown = view();
  // Inner, a.txt and the new b.txt.
  EXPECT_EQ(ovw::shell_view_items(shown).size(), 3u);
  shown->Release();
  // SetUp does not empty the folder, so a b.txt left behind would upset the count of two.
  std::filesystem::remove(ovw_host_path(u"C:\\Browsed\\b.txt"));
  ILFree(browsed);
}

// The view commands change the mode of the folder shown, also where the view (an older shell's)
// offers no IFolderView; showing the window raises OnVisible once.
TEST_F(WebBrowser, ViewCommandsAndVisibility) {
  // With minor 1 (version 5.1) the view must offer IFolderView, with 0 (version 5.0) it must not;
  // the same commands have to work in both rounds.
  struct Case {
    DWORD minor;
    bool folderView;
  } cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    // Set before navigating, so that the view shown for this round is made under this version.
    ovw::set_windows_version(5, c.minor, VER_PLATFORM_WIN32_NT);
    LPITEMIDLIST browsed = parse(u"C:\\Browsed");
    VARIANT url = bytes_of(browsed);
    ASSERT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&url);
    ILFree(browsed);
    IShellView* shown = view();
    IFolderView* folderView = nullptr;
    EXPECT_EQ(SUCCEEDED(shown->QueryInterface(IID_IFolderView, reinterpret_cast<void**>(&folderView))), c.folderView);
    if (folderView) folderView->Release();
    EXPECT_EQ(ovw::shell_view_mode(shown), UINT(FVM_ICON));
    // Icon mode comes last, so its command is tested as a change from details and not as the mode
    // the view began with.
    const struct {
      UINT id, mode;
    } commands[] = {{28715, FVM_LIST}, {28721, FVM_THUMBNAIL}, {28716, FVM_DETAILS}, {28713, FVM_ICON}};
    for (const auto& command : commands) {
      SendMessageW(host, WM_COMMAND, command.id, 0);
      EXPECT_EQ(ovw::shell_view_mode(shown), command.mode) << command.id;
    }
    // The mode must still be the icon mode left by the last command.
    SendMessageW(host, WM_COMMAND, 12345, 0);  // not a view command
    EXPECT_EQ(ovw::shell_view_mode(shown), UINT(FVM_ICON));
    shown->Release();
  }

  // Drops the events of the two rounds of navigation.
  sink.events.clear();
  ShowWindow(host, SW_SHOW);
  // The window is visible already, so the second call must add no event.
  ShowWindow(host, SW_SHOW);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].id, DISPID_ONVISIBLE);
  EXPECT_TRUE(sink.events[0].enabled);
}

TEST(WebBrowserHost, ControlsAreMadeOnlyInHostWindowsThatHoldNone) {
  ASSERT_TRUE(AtlAxWinInit());
  HWND plain = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND host = CreateWindowExW(0, CAxWindow_ClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const char16_t* clsid = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";
  // A window of another class cannot take a control, even with a valid class id.
  EXPECT_EQ(AtlAxCreateControl(clsid, plain, nullptr, nullptr), E_INVALIDARG);
  IUnknown* control = nullptr;
  EXPECT_EQ(AtlAxGetControl(host, &control), E_FAIL);
  // The failed creation must leave the host empty, or the next one would be refused.
  EXPECT_EQ(AtlAxCreateControl(u"not a class", host, nullptr, nullptr), CO_E_CLASSSTRING);
  ASSERT_EQ(AtlAxCreateControl(clsid, host, nullptr, &control), S_OK);
  // The host holds a control now, and a second one does not replace it.
  EXPECT_EQ(AtlAxCreateControl(clsid, host, nullptr, nullptr), E_FAIL);
  control->Release();
  DestroyWindow(host);
  // The handle no longer names a window, which is answered like a host without a control.
  EXPECT_EQ(AtlAxGetControl(host, &control), E_FAIL);
  DestroyWindow(plain);
}
