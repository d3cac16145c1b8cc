// A module the headless CAD host loads: it shows the namespace's context menu as the shell would
// inside the CAD program, through the command NSEMENU, and prints what it sees. The host's frame
// stands for the UI plug-in: it reads the entry handed to it while the insert message lasts.
//
//   NSEMENU   prints "nse: one: <insert item text or none>", "nse: two: ...", "nse: dialog: ...",
//             then "nse: inserted <path>" from the frame, "nse: insert <result>" and
//             "nse: favourite <result>".
#include "aced.h"
#include "acdocman.h"

#include "ContextMenu.h"
#include "ShellFolder.h"
#include "ov4_nse3.h"

#include <win32/shobjidl.h>
#include <win32/user.h>

#include <string>
#include <vector>

namespace {

// The frame's own window procedure, held while frame_proc stands in its place. It must be set
// before messages are passed on and is put back at the end of the command.
WNDPROC g_frameProc = nullptr;
bool g_commonDialog = false;

// The browser of the file dialog the menu may be shown in.
struct DialogBrowser final : IShellBrowser, ICommDlgBrowser {
  // Answers for ICommDlgBrowser alone and leaves null in the output for the rest. No reference is
  // taken, because the object is a global whose counts are constants.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_ICommDlgBrowser ? static_cast<ICommDlgBrowser*>(this) : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // Fixed counts: the browser lives as long as the module and must never delete itself.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT BrowseObject(LPCITEMIDLIST, UINT) override { return E_NOTIMPL; }
  HRESULT QueryActiveShellView(IShellView**) override { return E_NOTIMPL; }
  HRESULT OnDefaultCommand(IShellView*) override { return E_NOTIMPL; }
  HRESULT OnStateChange(IShellView*, ULONG) override { return E_NOTIMPL; }
  // S_OK lets each item stay in the dialog's list.
  HRESULT IncludeObject(IShellView*, LPCITEMIDLIST) override { return S_OK; }
} g_dialog;

// Registering the same name gives the same message number in sender and receiver, so both sides
// need only agree on the text. The number is not a constant, which is why it is compared with an
// if and not in a switch.
LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RegisterWindowMessageW(u"HVX.Orvista4.InsertObject")) {
    CPidlMgr pidls;
    WCHAR path[MAX_PATH] = {};
    // The list in wParam is read and printed at once and its pointer is not kept, since it is only
    // good while the message is being handled.
    pidls.getPidlPath(reinterpret_cast<LPCITEMIDLIST>(wParam), path, MAX_PATH, FALSE);
    acutPrintf(u"nse: inserted %s\n", path);
    return 1;
  }
  // What is not the insert message goes to the frame's own procedure, so the host keeps working
  // while the frame is replaced.
  return CallWindowProcW(g_frameProc, window, message, wParam, lParam);
}

LRESULT CALLBACK dialog_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The cast to IShellBrowser comes first because the object has two interface bases, and the
  // receiver takes the bare number for a pointer to that one.
  if (message == WM_GETISHELLBROWSER) return reinterpret_cast<LRESULT>(static_cast<IShellBrowser*>(&g_dialog));
  return DefWindowProcW(window, message, wParam, lParam);
}

// Does by hand what the shell does with a namespace extension: the desktop turns the junction's
// path into an absolute list, and the folder is initialised with it. The caller owns the one
// reference.
CMyShellFolder* junction() {
  auto* folder = new CMyShellFolder();
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  std::u16string path = kJunctionPath;
  LPITEMIDLIST list = nullptr;
  desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &list, nullptr);
  desktop->Release();
  folder->Initialize(list);
  ILFree(list);
  return folder;
}

// Gives null if the path does not parse; otherwise the caller releases the folder.
CMyShellFolder* below(CMyShellFolder* from, const std::u16string& path) {
  std::u16string text = path;
  LPITEMIDLIST list = nullptr;
  if (FAILED(from->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr))) return nullptr;
  IShellFolder* folder = nullptr;
  from->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
  ILFree(list);
  // The interface pointer is cast down step by step to the class. This holds only because the
  // junction binds to folders of its own class.
  return static_cast<CMyShellFolder*>(static_cast<IShellFolder2*>(folder));
}

// The names are parsed by the folder itself, so each list is relative to it, as GetUIObjectOf
// expects of its array. The lists are freed here and the menu is the caller's.
IContextMenu* menu_of(CMyShellFolder* folder, std::initializer_list<const WCHAR*> names) {
  std::vector<LPITEMIDLIST> items;
  for (const WCHAR* name : names) {
    std::u16string text = name;
    LPITEMIDLIST item = nullptr;
    folder->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr);
    items.push_back(item);
  }
  IContextMenu* menu = nullptr;
  folder->GetUIObjectOf(nullptr, UINT(items.size()), const_cast<LPCITEMIDLIST*>(items.data()), IID_IContextMenu, nullptr,
                        reinterpret_cast<void**>(&menu));
  for (LPITEMIDLIST item : items) ILFree(item);
  return menu;
}

// The text of the insert item (offset 8), or "none".
std::u16string insert_item(IContextMenu* menu, HMENU shown) {
  // Command numbers start at 100, so offset 8 is found as item 108. A menu without that item gives
  // a text length of 0 and so "none".
  menu->QueryContextMenu(shown, 0, 100, 200, CMF_NORMAL);
  WCHAR text[128] = {};
  return GetMenuStringW(shown, 108, text, 128, MF_BYCOMMAND) > 0 ? std::u16string(text) : u"none";
}

// A small number in place of the verb string is taken as a command offset. It counts from the
// first command number, so the insert item is 8 here and not 108.
HRESULT invoke(IContextMenu* menu, UINT offset, HWND window) {
  CMINVOKECOMMANDINFO info{sizeof info, 0, window, reinterpret_cast<LPCSTR>(UINT_PTR(offset)), nullptr, nullptr,
                           SW_SHOWNORMAL, 0, nullptr};
  return menu->InvokeCommand(&info);
}

void nse_menu() {
  theApp.ReadLanguageID();
  theApp.LoadStringTable();
  theApp.CreateToolkit();
  CMyShellFolder* root = junction();
  CMyShellFolder* granite = below(root, u"Materials\\Rock\\Granite");
  if (!granite) {
    acutPrintf(u"nse: no folder\n");
    root->Release();
    return;
  }
  HMENU shown = CreatePopupMenu();
  // This menu is kept to the end, since the insert and favourite commands below are invoked on it;
  // the others are released once their text is printed.
  IContextMenu* one = menu_of(granite, {u"Grey"});
  acutPrintf(u"nse: one: %s\n", insert_item(one, shown).c_str());
  DestroyMenu(shown);
  shown = CreatePopupMenu();
  IContextMenu* two = menu_of(granite, {u"Grey", u"Red"});
  acutPrintf(u"nse: two: %s\n", insert_item(two, shown).c_str());
  two->Release();
  DestroyMenu(shown);

  // Shown in a file dialog.
  WNDCLASSW dialogClass{};
  dialogClass.lpfnWndProc = dialog_proc;
  dialogClass.lpszClassName = u"NseFileDialog";
  RegisterClassW(&dialogClass);
  HWND dialog = CreateWindowExW(0, u"NseFileDialog", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // The view is made on a folder object of its own, so what it learns of the dialog stays apart
  // from the folder that serves the first menu.
  CMyShellFolder* inDialog = below(root, u"Materials\\Rock\\Granite");
  IShellView* view = nullptr;
  // The dialog window is the view's parent, and through dialog_proc it can answer for the browser.
  // The view comes before the menu, so that the folder can know where it is shown.
  inDialog->CreateViewObject(dialog, IID_IShellView, reinterpret_cast<void**>(&view));
  shown = CreatePopupMenu();
  IContextMenu* dialogMenu = menu_of(inDialog, {u"Grey"});
  acutPrintf(u"nse: dialog: %s\n", insert_item(dialogMenu, shown).c_str());
  dialogMenu->Release();
  DestroyMenu(shown);
  if (view) view->Release();
  inDialog->Release();
  DestroyWindow(dialog);

  // Inserting from a window inside the frame, then the entry added to the favourites.
  HWND frame = adsw_acadMainWnd();
  // The frame has to be replaced before the command is invoked, or the insert message would go to
  // the host's own procedure.
  g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_proc)));
  // A child of the frame, so that the command comes from a window inside the CAD program.
  HWND palette = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
  shown = CreatePopupMenu();
  // The popup this menu was first filled into is destroyed, so it is asked to fill a fresh one
  // before its commands run.
  one->QueryContextMenu(shown, 0, 100, 200, CMF_NORMAL);
  // The command runs before its result is printed, so the "inserted" line from frame_proc appears
  // ahead of this one.
  acutPrintf(u"nse: insert %d\n", int(invoke(one, 8, palette)));
  acutPrintf(u"nse: favourite %d\n", int(invoke(one, 5, palette)));
  DestroyMenu(shown);
  DestroyWindow(palette);
  // Without this the frame would go on calling a procedure in this module, even after the module
  // is unloaded.
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
  one->Release();
  granite->Release();
  root->Release();
  theApp.DeleteToolkit();
  theApp.ForgetPidlStem();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      acedRegCmds->addCommand(u"NSETEST", u"NSEMENU", u"NSEMENU", ACRX_CMD::kMODAL, nse_menu);
      break;
    // The command points to a function in this module, so it must be gone before the code is.
    case AcRx::kUnloadAppMsg: acedRegCmds->removeGroup(u"NSETEST"); break;
    default: break;
  }
  return AcRx::kRetOK;
}
