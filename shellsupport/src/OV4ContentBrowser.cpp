// The content browser: the web browser control as an Explorer view of the content libraries.
#include <shellsupport/OV4ContentBrowser.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "OV4NSEPidlMgr.h"

#include <atlhost.h>
#include <exdisp.h>

#include <win32/clipboard.h>
#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/shell.h>
#include <win32/text.h>

#include <cstring>
#include <string>
#include <ov4_nse3/ActiveShellView.h>

namespace {

constexpr UINT kControlId = 255;
constexpr WCHAR kWebBrowserClass[] = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";
constexpr WCHAR kMyComputer[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
constexpr WCHAR kJunction[] = u"::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";

// The caller frees the list. It is null when the shell cannot give the desktop's location, so each
// caller has to test it.
ITEMIDLIST* desktop_list() {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list))) return nullptr;
  return list;
}

// A list of 2 bytes holds nothing but its terminator, which is how the shell writes the desktop
// itself. A longer list is compared byte for byte with the desktop's own, sizes first so that
// memcmp stays inside both blocks.
bool is_desktop(const ITEMIDLIST* folder) {
  if (!folder || ILGetSize(folder) <= 2) return true;  // no items (or no list at all)
  ITEMIDLIST* desktop = desktop_list();
  const bool same = desktop && ILGetSize(desktop) == ILGetSize(folder) && std::memcmp(desktop, folder, ILGetSize(folder)) == 0;
  ILFree(desktop);
  return same;
}

}  // namespace

// The control's window (the host of the web browser control) and the sink of its events.
class COV4ContentBrowserControl : public CWnd {
 public:
  explicit COV4ContentBrowserControl(COV4ContentBrowser* owner) : m_sink(owner) {}
  ~COV4ContentBrowserControl() override { Close(); }

  // Makes the host window, then the web browser control in it, then connects the event sink. It
  // answers TRUE only when both the browser and the connection point are held; after a failure no
  // window and no interface is left, so it may be called again.
  BOOL Create(const RECT& rect, CWnd* parent) {
    // Registers the host's window class; the window creation below needs it.
    AtlAxWinInit();
    if (!CWnd::CreateEx(0, CAxWindow_ClassName, u"OV4ContentBrowser", WS_CHILD | WS_VISIBLE, rect, parent, kControlId))
      return FALSE;
    IUnknown* control = nullptr;
    if (FAILED(AtlAxCreateControl(kWebBrowserClass, m_hWnd, nullptr, &control)) || !control) {
      DestroyWindow();
      return FALSE;
    }
    control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser));
    IConnectionPointContainer* points = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) && points) {
      // When Advise fails there is no valid cookie, so the point is dropped here. The null pointer
      // then keeps Close from unadvising and makes the test below fail the creation.
      if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_point)) && m_point &&
          FAILED(m_point->Advise(&m_sink, &m_cookie))) {
        m_point->Release();
        m_point = nullptr;
      }
      points->Release();
    }
    // The browser and the connection point hold references of their own, so the first one can go.
    control->Release();
    if (!m_browser || !m_point) {
      Close();
      return FALSE;
    }
    return TRUE;
  }

  // The sink is disconnected first, so that no event arrives while the browser is released and the
  // window destroyed. Each pointer is nulled after its release and the window is tested, so a
  // second call, such as the destructor's after a failed Create, does nothing.
  void Close() {
    if (m_point) {
      m_point->Unadvise(m_cookie);
      m_point->Release();
      m_point = nullptr;
    }
    if (m_browser) {
      m_browser->Release();
      m_browser = nullptr;
    }
    if (m_hWnd) DestroyWindow();
  }

  // The four empty variants stand for the optional flags, frame name, post data and headers. The
  // url stays the caller's to clear. E_FAIL comes back while there is no browser.
  HRESULT Navigate2(VARIANT* url) {
    if (!m_browser) return E_FAIL;
    VARIANT empty;
    VariantInit(&empty);
    return m_browser->Navigate2(url, &empty, &empty, &empty, &empty);
  }
  HRESULT GoBack() { return m_browser ? m_browser->GoBack() : E_FAIL; }
  HRESULT Refresh() { return m_browser ? m_browser->Refresh() : E_FAIL; }

 private:
  // Routes the control's events through the browser's event sink map.
  class Sink final : public IDispatch {
   public:
    explicit Sink(COV4ContentBrowser* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
      if (!object) return E_POINTER;
      *object = nullptr;
      // The event interface is a dispatch interface, so the same IDispatch pointer serves for its
      // id too.
      if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    // Lives inside the control wrapper, which unadvises it before it goes.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override {
      if (!count) return E_POINTER;
      *count = 0;
      return S_OK;
    }
    // Walks the map up to the entry with a null handler. A known event answers S_OK even when its
    // handler passes it over because the arguments are of other kinds.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
      if (!params) return E_INVALIDARG;
      for (const COV4ContentBrowser::EventSinkEntry* e = COV4ContentBrowser::GetEventSinkMap(); e->handler; ++e)
        if (e->id == id) {
          e->handler(m_owner, params);
          return S_OK;
        }
      return DISP_E_MEMBERNOTFOUND;
    }

   private:
    COV4ContentBrowser* m_owner;
  };

  Sink m_sink;
  IWebBrowser2* m_browser = nullptr;
  IConnectionPoint* m_point = nullptr;
  // Valid only while m_point is set.
  DWORD m_cookie = 0;
};

BEGIN_MESSAGE_MAP(COV4ContentBrowser, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

const COV4ContentBrowser::EventSinkEntry* COV4ContentBrowser::GetEventSinkMap() {
  // Arguments arrive last first; an event whose arguments are not of its kinds is passed over.
  static const EventSinkEntry map[] = {
      {DISPID_COMMANDSTATECHANGE,
       [](COV4ContentBrowser* self, DISPPARAMS* p) {
         // The event's first argument, the command, is therefore in rgvarg[1] and the second, the
         // enable flag, in rgvarg[0].
         if (p->cArgs == 2 && p->rgvarg[1].vt == VT_I4 && p->rgvarg[0].vt == VT_BOOL)
           self->OnCommandStateChangeExplorer1(p->rgvarg[1].lVal, p->rgvarg[0].boolVal);
       }},
      {DISPID_ONVISIBLE,
       [](COV4ContentBrowser* self, DISPPARAMS* p) {
         if (p->cArgs == 1 && p->rgvarg[0].vt == VT_BOOL) self->OnOnVisibleExplorer1(p->rgvarg[0].boolVal);
       }},
      {DISPID_NAVIGATECOMPLETE2,
       [](COV4ContentBrowser* self, DISPPARAMS* p) {
         if (p->cArgs == 2 && p->rgvarg[1].vt == VT_DISPATCH && p->rgvarg[0].vt == (VT_BYREF | VT_VARIANT))
           self->OnNavigateComplete2Explorer1(p->rgvarg[1].pdispVal, p->rgvarg[0].pvarVal);
       }},
      {0, nullptr}};
  return map;
}

// The wrapper exists for the browser's whole life but gets its window later, in CreateFolderView.
// The other methods therefore test its m_hWnd and not the pointer.
COV4ContentBrowser::COV4ContentBrowser() : m_pWebControl(new COV4ContentBrowserControl(this)) {}

// Deleting the wrapper disconnects the sink, which holds a plain pointer to this object.
COV4ContentBrowser::~COV4ContentBrowser() {
  ILFree(m_pCurrentFolder);
  m_pCurrentFolder = nullptr;
  delete m_pWebControl;
}

// Turns position and size into edges: x 10 with width 200 gives left 10 and right 210. For a child
// window the menu argument carries the control id.
BOOL COV4ContentBrowser::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  const RECT rect{x, y, x + width, y + height};
  return CreateEx(exStyle, className, windowName, style, rect, parent ? CWnd::FromHandle(parent) : nullptr,
                  UINT(reinterpret_cast<UINT_PTR>(idOrMenu)), param);
}

BOOL COV4ContentBrowser::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                                  CWnd* parent, UINT id, LPVOID param) {
  // Tells PreSubclassWindow, which the class library calls during creation as well, to leave the
  // web control to OnCreate.
  m_bCreating = TRUE;
  const BOOL made = CWnd::CreateEx(exStyle, className, windowName, style, rect, parent, id, param);
  m_bCreating = FALSE;
  return made;
}

// A window that already exists and is only attached to this object, such as a dialog's control,
// gets no WM_CREATE here, so the view is made and navigated at this point instead.
void COV4ContentBrowser::PreSubclassWindow() {
  if (!m_bCreating) {
    CreateFolderView();
    NavigateToInitialFolder();
  }
  CWnd::PreSubclassWindow();
}

// TRUE means the message is dealt with, so Escape goes no further and a surrounding dialog does
// not take it as Cancel.
BOOL COV4ContentBrowser::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

// Does nothing more once the control has its window. The first time, both button states are
// announced although nothing changed, so that the parent starts from the current values.
BOOL COV4ContentBrowser::CreateFolderView() {
  if (m_pWebControl->m_hWnd) return TRUE;
  RECT client;
  GetClientRect(&client);
  if (!m_pWebControl->Create(client, this)) return FALSE;
  SendParentNotification(OV4CB_UP_STATE_CHANGED);
  SendParentNotification(OV4CB_BACK_STATE_CHANGED);
  OnBackButtonStateChanged(m_bBackEnabled);
  OnUpButtonStateChanged(m_bUpEnabled);
  return TRUE;
}

int COV4ContentBrowser::OnCreate(LPCREATESTRUCTW create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  CreateFolderView();
  // Comes after the view is made, since navigation fails without a browser.
  NavigateToInitialFolder();
  return 0;
}

// The web control covers the client area, so erasing the background under it would only flicker.
BOOL COV4ContentBrowser::OnEraseBkgnd(CDC*) { return FALSE; }

void COV4ContentBrowser::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size message can arrive before the web control has its window.
  if (!m_pWebControl->m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  m_pWebControl->SetWindowPos(nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
                              SWP_SHOWWINDOW);
  m_pWebControl->PostMessage(WM_PAINT);
}

// Nothing is drawn here, but the update region must be validated or the system would keep sending
// WM_PAINT.
void COV4ContentBrowser::OnPaint() { ValidateRect(m_hWnd, nullptr); }

// The header lives on this stack frame, so the message is sent, not posted, and the parent must
// not keep the pointer. Callers set the state fields first, which lets the parent read the new
// values while it handles the message. Without a window or a parent the result is 0.
LRESULT COV4ContentBrowser::SendParentNotification(UINT code) {
  if (!m_hWnd) return 0;
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return 0;
  NMHDR header{};
  header.hwndFrom = m_hWnd;
  header.idFrom = UINT_PTR(GetDlgCtrlID());
  header.code = code;
  return ::SendMessageW(parent, WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
}

// Navigate2 takes an item list as a byte array in a variant, so the whole list is copied into one
// with its terminator: a single item of 20 bytes makes an array of 22. A null folder means the
// desktop. The argument stays the caller's.
void COV4ContentBrowser::NavigateToPidl(const ITEMIDLIST* folder) {
  ITEMIDLIST* copy = folder ? ILClone(folder) : desktop_list();
  if (!copy) return;
  const UINT size = ILGetSize(copy);
  if (SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, size)) {
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
      std::memcpy(data, copy, size);
      SafeArrayUnaccessData(bytes);
      VARIANT url;
      VariantInit(&url);
      url.vt = VT_ARRAY | VT_UI1;
      url.parray = bytes;
      m_pWebControl->Navigate2(&url);
      // The variant owns the array, so clearing it destroys the array too; the branch below has no
      // variant yet and destroys it directly.
      VariantClear(&url);
    } else {
      SafeArrayDestroy(bytes);
    }
  }
  ILFree(copy);
}

// Works in two steps because the junction is parsed inside the computer's folder and its list is
// relative to that folder. Joining the two lists gives the absolute one that navigation needs. If
// a step fails, the view stays where it is.
void COV4ContentBrowser::NavigateToContentRoot() {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return;
  // ParseDisplayName takes a writable string, so the constants are copied.
  std::u16string computerName = kMyComputer, junctionName = kJunction;
  LPITEMIDLIST computer = nullptr, junction = nullptr;
  IShellFolder* computerFolder = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(m_hWnd, nullptr, computerName.data(), nullptr, &computer, nullptr)) && computer &&
      SUCCEEDED(desktop->BindToObject(computer, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&computerFolder))) &&
      computerFolder &&
      SUCCEEDED(computerFolder->ParseDisplayName(m_hWnd, nullptr, junctionName.data(), nullptr, &junction, nullptr)) &&
      junction) {
    LPITEMIDLIST root = ILCombine(computer, junction);
    if (root) NavigateToPidl(root);
    ILFree(root);
  }
  ILFree(junction);
  ILFree(computer);
  if (computerFolder) computerFolder->Release();
  desktop->Release();
}

void COV4ContentBrowser::NavigateToInitialFolder() { NavigateToContentRoot(); }

// The flag follows the control's own back command state, so GoBack is not called with an empty
// history.
void COV4ContentBrowser::NavigateBack() {
  if (m_bBackEnabled) m_pWebControl->GoBack();
}

// Cuts the last item off a copy of the current folder. Items of 20 and 30 bytes make a list of 52,
// which becomes 22, the parent; a lone item of 20 goes from 22 to 2 and turns into null, which
// navigates to the desktop. Before the first finished navigation there is no current folder and
// nothing happens.
void COV4ContentBrowser::NavigateUp() {
  if (!m_pCurrentFolder) return;
  ITEMIDLIST* parent = nullptr;
  if (ILGetSize(m_pCurrentFolder) > 2) {
    parent = ILClone(m_pCurrentFolder);
    // A zero size turns the last item into the terminator; the block itself keeps its length.
    ILFindLastID(parent)->mkid.cb = 0;
    if (ILGetSize(parent) <= 2) {  // a one-item folder: no list above it but the desktop
      ILFree(parent);
      parent = nullptr;
    }
  }
  NavigateToPidl(parent);
  ILFree(parent);
}

// Two zero bytes are a list without items, the desktop's own form.
void COV4ContentBrowser::NavigateToDesktop() {
  static const BYTE kEmpty[2] = {0, 0};
  NavigateToPidl(reinterpret_cast<const ITEMIDLIST*>(kEmpty));
}

void COV4ContentBrowser::Refresh() { m_pWebControl->Refresh(); }

// The kind here is a view choice, not an object type; ChangeViewModeToDefault translates one into
// the other.
UINT COV4ContentBrowser::GetViewMode(int kind) {
  if (kind == 0) return FVM_LIST;
  if (kind == 1) return FVM_THUMBNAIL;
  return FVM_ICON;
}

// These three do nothing here. Each is called after the matching notification has gone to the
// parent.
void COV4ContentBrowser::OnBackButtonStateChanged(BOOL) {}
void COV4ContentBrowser::OnUpButtonStateChanged(BOOL) {}
void COV4ContentBrowser::OnFolderChanged(const ITEMIDLIST*) {}

ITEMIDLIST* COV4ContentBrowser::GetSelectionPidl(IDataObject* data) {
  // The first list of the block: the folder's own.
  return ovw::id_list_array_of_data(data, -1);
}

// Asks the web control's window first and then this window's parent. The message hands out a
// pointer without adding a reference, so callers must not release it. Null when neither answers.
IShellBrowser* COV4ContentBrowser::GetBrowserInterface() {
  IShellBrowser* browser = nullptr;
  if (m_pWebControl->m_hWnd)
    browser = reinterpret_cast<IShellBrowser*>(::SendMessageW(m_pWebControl->m_hWnd, WM_GETISHELLBROWSER, 0, 0));
  if (!browser && m_hWnd)
    if (HWND parent = ::GetParent(m_hWnd))
      browser = reinterpret_cast<IShellBrowser*>(::SendMessageW(parent, WM_GETISHELLBROWSER, 0, 0));
  return browser;
}

HRESULT COV4ContentBrowser::GetFolderViewObject(IFolderView** out) {
  return OV4ActiveViewFolderView(GetBrowserInterface(), out);
}

// The creation flag also serves as a mark that this navigation was made: once it is set, later
// visibility events return at once and do not take the user back to the root.
void COV4ContentBrowser::OnOnVisibleExplorer1(VARIANT_BOOL) {
  if (m_bCreating) return;
  NavigateToInitialFolder();
  m_bCreating = TRUE;
}

void COV4ContentBrowser::OnCommandStateChangeExplorer1(long command, VARIANT_BOOL enable) {
  // The event also reports the forward command and others; only the back state is kept.
  if (command != CSC_NAVIGATEBACK) return;
  // VARIANT_TRUE is -1, so it is turned into a plain TRUE.
  m_bBackEnabled = enable ? TRUE : FALSE;
  SendParentNotification(OV4CB_BACK_STATE_CHANGED);
  OnBackButtonStateChanged(m_bBackEnabled);
}

// Finds out where the navigation ended, since the event's own arguments are not used. The folder
// view's folder is asked first, then the data object of all items in view, and the desktop is the
// last resort. The current folder and the up state are stored before anyone is told, and the view
// mode is set last.
void COV4ContentBrowser::OnNavigateComplete2Explorer1(IDispatch*, VARIANT*) {
  ITEMIDLIST* folder = nullptr;
  IFolderView* view = nullptr;
  if (SUCCEEDED(GetFolderViewObject(&view)) && view) {
    IPersistFolder2* persist = nullptr;
    if (SUCCEEDED(view->GetFolder(IID_IPersistFolder2, reinterpret_cast<void**>(&persist))) && persist) {
      if (FAILED(persist->GetCurFolder(&folder))) folder = nullptr;
      persist->Release();
    }
    view->Release();
  }
  if (!folder) {
    IShellBrowser* browser = GetBrowserInterface();
    // Without a browser nothing is known of the new folder, so the old one stays and no
    // notification is sent.
    if (!browser) return;
    IShellView* shellView = nullptr;
    if (SUCCEEDED(browser->QueryActiveShellView(&shellView)) && shellView) {
      IDataObject* data = nullptr;
      if (SUCCEEDED(shellView->GetItemObject(SVGIO_ALLVIEW, IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
        folder = GetSelectionPidl(data);
        data->Release();
      }
      shellView->Release();
    }
  }
  if (!folder) folder = desktop_list();

  ILFree(m_pCurrentFolder);
  m_pCurrentFolder = folder;  // the copy made above is the browser's now
  const BOOL up = is_desktop(folder) ? FALSE : TRUE;
  // The up state is announced only when it changes, the folder after every navigation that gets
  // this far.
  if (up != m_bUpEnabled) {
    m_bUpEnabled = up;
    SendParentNotification(OV4CB_UP_STATE_CHANGED);
    OnUpButtonStateChanged(m_bUpEnabled);
  }
  SendParentNotification(OV4CB_FOLDER_CHANGED);
  OnFolderChanged(m_pCurrentFolder);
  ChangeViewModeToDefault(m_pCurrentFolder);
}

// Chooses the view from the folder's last item. Object type 0 gets the list, types 1 and 2
// thumbnails, and anything else icons, including an ordinary folder, which keeps the starting
// value 5.
void COV4ContentBrowser::ChangeViewModeToDefault(const ITEMIDLIST* folder) {
  COV4NSEPidlMgr pidls;
  int kind = 5;
  const ITEMIDLIST* last = folder ? ILFindLastID(folder) : nullptr;
  if (!folder) {
    kind = 5;
  } else if (pidls.IsOV4Pidl(last)) {
    kind = pidls.GetObjectType(last);
  } else {
    // Folders directly inside the installation's shared data folder are shown as libraries are.
    ITEMIDLIST* parent = ILClone(folder);
    // Cutting the copy's last item leaves the containing folder, whose path is compared below.
    if (parent && ILGetSize(parent) > 2) ILFindLastID(parent)->mkid.cb = 0;
    WCHAR name[MAX_PATH] = {}, common[MAX_PATH] = {};
    if (parent && COV4ShellUtilities::GetStringFromPidl(parent, SHGDN_FORPARSING, name) &&
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) {
      std::u16string shared = std::u16string(common) + u"\\Orvista";
      // The comparison ignores case, as Windows paths do.
      if (lstrcmpiW(name, shared.c_str()) == 0) kind = 2;
    }
    ILFree(parent);
  }
  UINT mode;
  if (kind == 0) mode = GetViewMode(0);
  else if (kind == 1 || kind == 2) mode = GetViewMode(1);
  else mode = GetViewMode(2);

  IFolderView* view = nullptr;
  if (SUCCEEDED(GetFolderViewObject(&view)) && view) {
    view->SetCurrentViewMode(mode);
    view->Release();
    return;
  }
  // Without a folder view the mode is set by a menu command sent to the web control's window. The
  // table is indexed by mode less one: FVM_ICON is 1 and sends 28713, FVM_LIST is 3 and sends
  // 28715, FVM_THUMBNAIL is 5 and sends 28721.
  static const UINT kCommands[] = {28713, 28714, 28715, 28716, 28721};
  const UINT command = mode >= 1 && mode <= 5 ? kCommands[mode - 1] : 28720;
  if (m_pWebControl->m_hWnd) ::SendMessageW(m_pWebControl->m_hWnd, WM_COMMAND, command, 0);
}
