#pragma once
// The tray-icon kit: one icon in the notification area for a window. The window hears the pointer
// over the icon by its callback message and hands the message to OnTrayNotification, which opens
// the icon's menu (the first submenu of the menu resource with the icon's id) on a right click and
// sends the menu's default command to the window on a double click.
#include <afxwin.h>
#include <win32/notify_icon.h>

class CSystemTray {
 public:
  CSystemTray() = default;
  virtual ~CSystemTray();
  CSystemTray(const CSystemTray&) = delete;
  CSystemTray& operator=(const CSystemTray&) = delete;

  // Adds the icon for the window; FALSE when the window is missing or the area refuses the icon.
  // The menu comes from the window's module (the program) by the same id.
  BOOL Create(CWnd* parent, UINT callbackMessage, LPCWSTR tip, HICON icon, UINT id);
  BOOL Visible() const { return m_visible; }

  BOOL SetTooltipText(LPCWSTR tip);
  CString GetTooltipText() const;
  BOOL SetIcon(HICON icon);
  HICON GetIcon() const { return m_data.hIcon; }
  void RemoveIcon();
  BOOL AddIcon();  // again, after RemoveIcon

  // The command a double click sends and the menu shows as its default (by id, or by position).
  BOOL SetMenuDefaultItem(UINT item, BOOL byPosition);
  UINT GetMenuDefaultItem() const { return m_defaultItem; }
  BOOL GetMenuDefaultItemByPosition() const { return m_defaultByPosition; }

  // The callback message's handling: wParam the icon's id, lParam the mouse message. 1 when the
  // message was for this icon.
  virtual LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);

 protected:
  // Called with the menu's first submenu before it is shown: a window may change its texts.
  virtual void CustomizeMenu(HMENU) {}

  NOTIFYICONDATAW m_data{};
  BOOL m_visible = FALSE;
  UINT m_defaultItem = 0;
  BOOL m_defaultByPosition = TRUE;
};
