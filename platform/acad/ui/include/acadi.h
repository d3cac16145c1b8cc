#pragma once
// The host's automation objects as the plug-ins reach them from the application object's
// IDispatch: the application, its active document and the display preferences. Failures are
// result codes, never exceptions.
#include <windows.h>

#include <string>
#include <vector>

// {84F323FC-C179-4704-87E7-E3D576C2599E}
extern const IID IID_IAcadApplication;

struct IAcadDocument : IDispatch {
  // Runs the text through the document's command line as if typed ("\n" or a blank ends an
  // input) and returns when the command processor has taken it all; a command running in the
  // document gets it at its next "Command:" prompt.
  virtual HRESULT SendCommand(BSTR command) = 0;

 protected:
  ~IAcadDocument() = default;
};

struct IAcadPreferencesDisplay : IDispatch {
  virtual HRESULT get_DisplayScrollBars(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_DisplayScrollBars(VARIANT_BOOL visible) = 0;

 protected:
  ~IAcadPreferencesDisplay() = default;
};

// The support and file search folders: one text of folders separated by ';'. The host starts
// with none.
struct IAcadPreferencesFiles : IDispatch {
  virtual HRESULT get_SupportPath(BSTR* path) = 0;  // the caller frees the text
  virtual HRESULT put_SupportPath(BSTR path) = 0;

 protected:
  ~IAcadPreferencesFiles() = default;
};

struct IAcadPreferences : IDispatch {
  virtual HRESULT get_Display(IAcadPreferencesDisplay** display) = 0;
  virtual HRESULT get_Files(IAcadPreferencesFiles** files) = 0;

 protected:
  ~IAcadPreferences() = default;
};

// Menus. A menu group is what a menu file loads: a name, popup menus and toolbars. Items are
// taken by a zero-based index (VT_I4) or by name (VT_BSTR, without regard to case); the objects
// handed out carry a reference the caller releases. A VT_BOOL variant holds VARIANT_TRUE or
// VARIANT_FALSE in lVal (the window layer's VARIANT has no member of its own for it).
#ifndef VT_BOOL
#define VT_BOOL 11
#endif

struct IAcadToolbar : IDispatch {
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;  // a loaded toolbar starts hidden
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;

 protected:
  ~IAcadToolbar() = default;
};

struct IAcadToolbars : IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT Item(VARIANT index, IAcadToolbar** item) = 0;  // E_INVALIDARG when there is none

 protected:
  ~IAcadToolbars() = default;
};

struct IAcadPopupMenu : IDispatch {
  virtual HRESULT get_Name(BSTR* name) = 0;

 protected:
  ~IAcadPopupMenu() = default;
};

struct IAcadPopupMenus : IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT Item(VARIANT index, IAcadPopupMenu** item) = 0;
  // Puts the group's popup menu of that name into the menu bar before the menu at the index
  // (VT_I4; an index past the end appends it). A menu already in the bar moves there.
  virtual HRESULT InsertMenuInMenuBar(BSTR menuName, VARIANT index) = 0;

 protected:
  ~IAcadPopupMenus() = default;
};

struct IAcadMenuGroup : IDispatch {
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Menus(IAcadPopupMenus** menus) = 0;
  virtual HRESULT get_Toolbars(IAcadToolbars** toolbars) = 0;

 protected:
  ~IAcadMenuGroup() = default;
};

// The host's own group "ACAD" comes first. Load reads a menu file (the project's XML form: a
// <MenuGroup name="..."> holding <PopupMenu name="..."> and <Toolbar name="..."> elements) and
// adds its group; baseMenu (VT_BOOL) true would replace every group and is refused here. A file
// that cannot be read, holds no group name, or names a group already loaded fails with E_FAIL.
struct IAcadMenuGroups : IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT Item(VARIANT index, IAcadMenuGroup** item) = 0;
  virtual HRESULT Load(BSTR menuFileName, VARIANT baseMenu, IAcadMenuGroup** group) = 0;

 protected:
  ~IAcadMenuGroups() = default;
};

// The names of the menus in the host's menu bar, left to right.
std::vector<std::u16string> ovacad_menu_bar();

struct IAcadApplication : IDispatch {
  // E_FAIL when no drawing is open.
  virtual HRESULT get_ActiveDocument(IAcadDocument** document) = 0;
  virtual HRESULT get_Preferences(IAcadPreferences** preferences) = 0;
  virtual HRESULT get_MenuGroups(IAcadMenuGroups** groups) = 0;

 protected:
  ~IAcadApplication() = default;
};
