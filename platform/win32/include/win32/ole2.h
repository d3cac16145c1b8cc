#pragma once
// The OLE clipboard over the window clipboard (win32/clipboard.h). OleSetClipboard holds the data
// object and puts each of its global-memory formats on the window clipboard at once, with a private
// mark of its own; as long as the mark is there, the data object that OleGetClipboard hands out
// asks the held object itself (so data set on it later is seen), and once another program has
// emptied the clipboard, or after OleFlushClipboard, it reads the window clipboard's blocks
// (copied: the receiver frees them).
#include "shobjidl.h"

#define CLIPBRD_E_CANT_OPEN ((HRESULT)0x800401D0)
#define CLIPBRD_E_CANT_EMPTY ((HRESULT)0x800401D1)
#define CLIPBRD_E_CANT_SET ((HRESULT)0x800401D2)

// A null object empties the clipboard when the OLE clipboard holds it. CLIPBRD_E_CANT_OPEN while
// another window or thread has the clipboard open.
HRESULT OleSetClipboard(IDataObject* data);
// A data object over what the clipboard holds now (one reference, the caller's).
HRESULT OleGetClipboard(IDataObject** data);
// Puts the held object's formats on the clipboard as they are now and lets the object go; S_OK
// when nothing is held.
HRESULT OleFlushClipboard();
// S_OK when data is the object the clipboard holds, else S_FALSE.
HRESULT OleIsCurrentClipboard(IDataObject* data);

// ---- OLE drag and drop ---------------------------------------------------------------------------
// DoDragDrop runs the drag loop on the calling thread. The person's hand comes from the scriptable
// user (win32/user_script.h): each queued pointer move, press or release, the Escape key and each
// wait (the pointer resting) is one turn of the loop, in which the source is asked whether the
// drag goes on (QueryContinueDrag) and the registered drop target of the window under the pointer
// (or of its nearest registered parent) hears DragEnter, DragOver, DragLeave or Drop with screen
// points and the MK_* key state. A drop on a target whose last answer was DROPEFFECT_NONE is a
// cancel. The thread's timers run between turns. With nothing left in the script the drag is
// cancelled, as a non-interactive run answers.
#define DRAGDROP_S_DROP ((HRESULT)0x00040100)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102)

extern const IID IID_IDropSource;
struct IDropSource : IUnknown {
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;

 protected:
  ~IDropSource() = default;
};

// The window's drop target, held (one reference) until revoked.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);
// effect receives what the target did (DROPEFFECT_NONE unless DRAGDROP_S_DROP).
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
