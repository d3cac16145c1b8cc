// The product's default and entity right-click menus in the drawing.
#include <browser2/OV4ContextMenus.h>

#include <browser2/OV4.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/Utility.h>

#include <win32/user.h>

namespace {

struct MenuItem {
  UINT id;
  const WCHAR* command;
};

// The default menu's items, top to bottom (0: a separator); each item's id is its string id.
constexpr UINT kDefaultItems[] = {5650, 30005, 0, 155, 0, 158, 159};
constexpr MenuItem kDefaultCommands[] = {
    {5650, u"_.ov4_loadmodel "},
    {30005, u"_.ov4_rendersettings "},
    {155, u"_.OV4_RESTOREFLOATINGMANAGERS "},
    {159, u"_.ov4_GetAutoCadView "},
};

// The entity menu's items by id, with their string ids; each is put at the top in this order, so
// that the last comes first.
struct EntityItem {
  UINT id;
  int stringId;
  const WCHAR* command;
};
constexpr EntityItem kEntityItems[] = {
    {1000, 1800, u"_.ov4_objectproperties "}, {1001, 1804, u"_.ov4_editcamera "},
    {1002, 1805, u"_.ov4_editclippingplane "}, {1003, 1806, u"_.ov4_editlight "},
    {1004, 1807, u"_.ov4_editplant "},         {1005, 1808, u"_.ov4_editrpc "},
};

const WCHAR* text_of(int stringId) { return g_pOV4 ? g_pOV4->GetOV4String(stringId, false).Wide() : u""; }

}  // namespace

CString OV4WalkaboutViewCommand(const WCHAR* cameraName) {
  // The name is the answer to the command's text prompt, which ends at the line end: a line break
  // in it would end the answer early and type the rest as commands, and an Escape would cancel the
  // command. Blanks belong to the answer.
  const WCHAR* name = cameraName ? cameraName : u"";
  for (const WCHAR* c = name; *c; ++c)
    if (*c < 0x20 || *c == 0x7F) return CString(u"");
  CString command(u"_.-ov4_SetAutoCadViewFromCamera ");
  command += name;
  command += u"\n";
  return command;
}

COV4ContextMenu::COV4ContextMenu() {
  OV4_TRACE();
  m_menu.Attach(::CreatePopupMenu());
}

COV4ContextMenu::~COV4ContextMenu() {
  if (HMENU menu = m_menu.Detach()) ::DestroyMenu(menu);
}

void* COV4ContextMenu::getMenuContext(const AcRxClass*, const AcDbObjectIdArray&) {
  OV4_TRACE();
  m_hMenu = m_menu.GetSafeHmenu();
  return &m_hMenu;
}

void COV4ContextMenu::InsertItem(UINT position, UINT id, int stringId) {
  if (!m_menu.GetSafeHmenu()) return;
  if (!id) ::InsertMenuW(m_menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  else ::InsertMenuW(m_menu, position, MF_BYPOSITION | MF_STRING, id, text_of(stringId));
}

COV4DefaultContextMenu::COV4DefaultContextMenu() {
  OV4_TRACE();
  UINT position = 0;
  for (UINT id : kDefaultItems) InsertItem(position++, id, int(id));
}

void COV4DefaultContextMenu::onCommand(Adesk::UInt32 cmdIndex) {
  OV4_TRACE();
  if (cmdIndex == 158) {
    const CString command = OV4WalkaboutViewCommand(text_of(25000));
    if (!command.IsEmpty()) SendCommandToAcad(command.GetString());
    return;
  }
  for (const MenuItem& item : kDefaultCommands)
    if (item.id == cmdIndex) {
      SendCommandToAcad(item.command);
      return;
    }
}

COV4EntityContextMenu::COV4EntityContextMenu() {
  OV4_TRACE();
  for (const EntityItem& item : kEntityItems) InsertItem(0, item.id, item.stringId);
}

void COV4EntityContextMenu::onCommand(Adesk::UInt32 cmdIndex) {
  OV4_TRACE();
  for (const EntityItem& item : kEntityItems)
    if (item.id == cmdIndex) {
      SendCommandToAcad(item.command);
      return;
    }
}

void COV4EntityContextMenu::OnUpdateMenu() {
  OV4_TRACE();
  COV4ObjectCollection selected;
  selected.FromPickfirst(TRUE);
  const int n = selected.Count();
  int cameras = 0, clippingPlanes = 0, lights = 0, plants = 0, contentObjects = 0;
  for (int i = 0; i < n; ++i) {
    switch (GetEntityObjectKind(selected.GetAt(i))) {
      case 0: ++cameras; break;
      case 1: ++clippingPlanes; break;
      case 2:
      case 3: ++lights; break;
      case 4: ++plants; break;
      case 5: ++contentObjects; break;
      default: break;
    }
  }
  const auto enable = [&](UINT id, bool on) {
    if (m_menu.GetSafeHmenu()) ::EnableMenuItem(m_menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  enable(1001, cameras == 1 && n == 1);
  enable(1002, clippingPlanes == 1 && n == 1);
  enable(1003, lights >= 1);
  enable(1004, plants >= 1);
  enable(1005, contentObjects == 1 && n == 1);
}
