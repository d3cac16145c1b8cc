#pragma once
// Ids of SliceRunner's windows, menus, controls and commands.
#define IDR_SRX_MAINFRAME 128
#define IDD_SRX_PROGRESS 129
#define IDD_SRX_SETTINGS 134
#define IDD_SRX_ABOUT 136
#define IDR_SRX_TRAY 102

// Commands.
#define ID_SRX_SYS_SETTINGS 101
#define ID_SRX_RESTORE 103
#define ID_SRX_SETTINGS 32772
#define ID_SRX_MILL_INFO 32774
#define ID_SRX_ABOUT 57664
#define ID_SRX_EXIT 57665

// Progress window controls.
#define IDC_SRX_PROGRESS 131
#define IDC_SRX_START_CAPTION 132
#define IDC_SRX_LEFT_CAPTION 133
#define IDC_SRX_START_TIME 134
#define IDC_SRX_TIME_LEFT 135
#define IDC_SRX_SHOW_RENDERING 1000
#define IDC_SRX_SHOW_TRACE 1001
#define IDC_SRX_TRACE 1003
#define IDC_SRX_SEPARATOR 1005

// Settings dialog and about box.
#define IDC_SRX_LANGUAGES 1004
#define IDC_SRX_ABOUT_BUILT 1022

// The tray icon's callback message.
#define SRX_WM_TRAYNOTIFY 0x800A
