#pragma once
// Numbers shared by the core's dialogs and the resource library that holds their templates.

// Templates.
#define IDD_OV_NOTIFY_BOX 125
#define IDD_OV_NAME 177
#define IDD_OV_OVERWRITE 164
#define IDD_OV_COLOR_TEMP 134
#define IDD_OV_PICK_PALETTES 229
#define IDD_OV_PICK_BARS 232
#define IDD_OV_PROGRESS 202
#define IDD_OV_ENV_MAIN 1543
#define IDD_OV_ENV_IMAGE 260
#define IDD_OV_ENV_CLOUDS 1541
#define IDD_OV_ENV_GROUND 254
#define IDD_OV_ENV_HAZE 253
#define IDD_OV_ENV_REFLECTED_MAIN 1573
#define IDD_OV_EXPOSURE 1562

// Controls.
#define IDC_OV_PROGRESS_BAR 1001
#define IDC_OV_PROGRESS_LINE3 1002
#define IDC_OV_PROGRESS_LINE1 1005
#define IDC_OV_PROGRESS_LINE2 1006
#define IDC_OV_NOTIFY_TEXT 1157
#define IDC_OV_NAME_EDIT 1326
#define IDC_OV_NAME_LABEL 1327
#define IDC_OV_ENV_LOAD 1340
#define IDC_OV_ENV_SAVE 1341
#define IDC_OV_OVERWRITE_TEXT 1257
#define IDC_OV_PICK_RED 1066  // 1066..1068 red, green, blue; 1069..1071 hue, saturation, value
#define IDC_OV_PICK_VALUE 1071
#define IDC_OV_PICK_FIELD 1073
#define IDC_OV_PICK_STRIP 1074
#define IDC_OV_PICK_ZOOM 1075
#define IDC_OV_PICK_READOUT 1250  // 1250..1255
#define IDC_OV_BARS_MODE 1231
#define IDC_OV_TEMP_BAR 1201
#define IDC_OV_TEMP_TEXT 1272

// Icons.
#define IDI_OV_DROPDOWN 141
#define IDI_OV_UNLOCKED 158
#define IDI_OV_LOCKED 159
#define IDI_OV_EYEDROPPER 168
#define IDI_OV_LEGEND_DOLLY 174
#define IDI_OV_LEGEND_MOVE 176

// Cursors.
#define IDC_OV_EYEDROPPER_CURSOR 167

// Texts of the main string table.
#define IDS_OV_NO_NAME 5060
#define IDS_OV_DEFAULT_NAME 5061
