#pragma once
// The plug-in's thread hooks on the host's main thread: they turn the rendering core's progress
// messages into event-sink broadcasts, follow the registered messages of the sibling modules, stop
// a rendering on Escape or when the frame closes, and give the wheel to the render windows.
#include <afxwin.h>

// Private progress messages: sent to the host's frame (0xB00 to 0xB03) or posted to it or to the
// render view (all six). 0xB02 carries a heap block in wParam, 0xB03 one in lParam, allocated with
// a scalar new by the sender and freed here after the broadcast.
#define OV4_MSG_RAYTRACE_UPDATE 0xB00
#define OV4_MSG_RAYTRACE_PROGRESS 0xB01
#define OV4_MSG_RADIOSITY_UPDATE 0xB02
#define OV4_MSG_RADIOSITY_PROGRESS 0xB03
#define OV4_MSG_FORCE_RADIOSITY_COMPLETE 0xB04
#define OV4_MSG_FORCE_BEGIN_RAYTRACING 0xB05

// Indexes of g_uOV4Messages.
enum OV4RegisteredMessage {
  OV4_DRAGDROP_ACTIVATE = 0,
  OV4_DRAGDROP_DEACTIVATE = 1,
  OV4_EMERGENCY_CANCEL = 2,
  OV4_OPTIONS_TABS_CREATED = 3,
  OV4_INSERT_OBJECT = 4,
};

LRESULT CALLBACK CallWndProcHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GetMessageHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);

// The three hooks of the calling thread, in the order call-window-procedure, get-message, mouse;
// each failure is told on the command line. Removing takes away those installed.
void OV4InstallHooks();
void OV4RemoveHooks();

// One of 0xB00 to 0xB05: broadcast through the event-sink manager when there is one; the block the
// message carries is freed in any case. FALSE for any other message.
BOOL OV4BroadcastProgressMessage(UINT message, WPARAM wParam, LPARAM lParam);
