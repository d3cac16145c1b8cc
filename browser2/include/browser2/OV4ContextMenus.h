#pragma once
// The product's items on the host's right-click menus in the drawing: one group on the default
// menu and one on the menu of selected entities. Each item sends one of the plug-in's commands to
// the host as typed text; the entity group greys the edit items the selection does not fit. The
// menus are built once, in the language in force when they are made.
#include <aced.h>
#include <afxwin.h>

class COV4ContextMenu : public AcEdUIContext {
 public:
  COV4ContextMenu();
  ~COV4ContextMenu() override;
  COV4ContextMenu(const COV4ContextMenu&) = delete;
  COV4ContextMenu& operator=(const COV4ContextMenu&) = delete;

  // The same popup menu whatever is selected: the address of its handle (null when there is none).
  void* getMenuContext(const AcRxClass* pClass, const AcDbObjectIdArray& ids) override;
  HMENU GetMenuHandle() const { return m_menu.GetSafeHmenu(); }

 protected:
  // Inserts an item with the localized text of the string id at the position.
  void InsertItem(UINT position, UINT id, int stringId);

  CMenu m_menu;
  HMENU m_hMenu = nullptr;  // what getMenuContext hands out the address of
};

// Load model, render settings, restore floating managers, view from the walkabout camera, camera
// from the current view; always enabled.
class COV4DefaultContextMenu : public COV4ContextMenu {
 public:
  COV4DefaultContextMenu();
  void onCommand(Adesk::UInt32 cmdIndex) override;
};

// Edit content object, plant, light, clipping plane, camera; object properties.
class COV4EntityContextMenu : public COV4ContextMenu {
 public:
  COV4EntityContextMenu();
  void onCommand(Adesk::UInt32 cmdIndex) override;
  // The edit items enabled by the kinds of the objects selected (pickfirst set, else the current
  // selection set).
  void OnUpdateMenu() override;
};

// The command text of the default menu's item 158: the view command with the walkabout camera's
// name (string 25000) and a line end; empty when the name would not stay one answer on the
// command line (a line break or another control character in it).
CString OV4WalkaboutViewCommand(const WCHAR* cameraName);
