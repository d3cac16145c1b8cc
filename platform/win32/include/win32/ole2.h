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
