#pragma once
// Files dropped on a window from the shell: a window that accepts them (WS_EX_ACCEPTFILES) gets
// WM_DROPFILES with a drop block (DROPFILES and the wide file names) as its wParam, which the
// window reads with DragQueryFileW and frees with DragFinish.
#include "win32/types.h"

#include <string>
#include <vector>

using HDROP = HGLOBAL;

void DragAcceptFiles(HWND window, BOOL accept);
// The index-th file into the buffer (cut to size - 1, terminated) and its length; index 0xFFFFFFFF
// gives the number of files, a null buffer the length the name needs.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// Where the files were dropped, in the window's client coordinates; TRUE inside its client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

namespace ovw {
// The scriptable user drops files (Windows paths) on the window at the client point: the window,
// or the nearest of its parents that accepts files, gets WM_DROPFILES posted. False when none does.
bool script_drop_files(HWND window, const std::vector<std::u16string>& paths, POINT at);
}  // namespace ovw
