#pragma once
// Resource and command ids of the image editor.

#define IDR_MAINFRAME 128   // menu, toolbar, accelerators and icon of the main window; its title
#define IDR_OV4_EDTYPE 129  // menu of an open image; the document strings
#define IDD_EFFECTS 135     // the effects bar's dialog
#define IDC_EFFECTS_LIST 1015
#define IDI_SMALL 145
#define IDC_EFFECTS_BAR 123

// The framework's strings of the program.
#define AFX_IDS_APP_TITLE 57344
#define ID_VIEW_TOOLBAR 59392
#define ID_VIEW_STATUS_BAR 59393
#define ID_FILE_PAGE_SETUP 57605
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_UNDO 57643
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

// The editor's own commands.
#define ID_VIEW_EFFECTS 34000
#define ID_VIEW_REFRESH 34002
#define ID_HELP_IMAGE_VIEWER 34008

// Display modes (view menu).
#define ID_DISPLAY_IMAGE 32794
#define ID_DISPLAY_ALPHA 32795
#define ID_DISPLAY_LUMINANCE 32796
#define ID_DISPLAY_FIRST_RED 32800
#define ID_DISPLAY_FIRST_GREEN 32801
#define ID_DISPLAY_FIRST_BLUE 32802
#define ID_DISPLAY_SECOND_RED 32803
#define ID_DISPLAY_SECOND_GREEN 32804
#define ID_DISPLAY_SECOND_BLUE 32805
#define ID_DISPLAY_DISTANCE 32797
#define ID_DISPLAY_MATERIAL 32798

// Zoom commands.
#define ID_ZOOM_FIT 32773
#define ID_ZOOM_100 32774
#define ID_ZOOM_5 32775
#define ID_ZOOM_10 32776
#define ID_ZOOM_15 32777
#define ID_ZOOM_20 32778
#define ID_ZOOM_25 32779
#define ID_ZOOM_33 32780
#define ID_ZOOM_50 32781
#define ID_ZOOM_66 32782
#define ID_ZOOM_75 32783
#define ID_ZOOM_200 32784
#define ID_ZOOM_1000 32792

#define ID_IMAGE_EXPOSURE 32799

// Messages the views send their main frame.
#define WM_EDITOR_VIEW_ACTIVATED 0x403
#define WM_EDITOR_VIEW_DEACTIVATED 0x404
