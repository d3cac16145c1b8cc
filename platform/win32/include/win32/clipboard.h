#pragma once
// The clipboard of the stand-in: one per process, holding global memory blocks by format. As on the
// platform, a caller opens it (failing while another window or thread has it open), empties it to
// become its owner, hands blocks over with SetClipboardData (the clipboard then owns and frees them)
// and closes it. Text asked for in the other text format is converted on request: CF_TEXT from
// CF_UNICODETEXT through the ANSI code page, and back.
#include "types.h"

#define CF_TEXT 1
#define CF_UNICODETEXT 13
// An enhanced metafile: the data is an HENHMETAFILE, not a memory block; the clipboard owns it from
// SetClipboardData on and deletes it when emptied.
#define CF_ENHMETAFILE 14

BOOL OpenClipboard(HWND newOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();          // only while open; frees every block and makes the opener the owner
HANDLE SetClipboardData(UINT format, HANDLE mem);  // only while open; null on failure
HANDLE GetClipboardData(UINT format);              // only while open; the block stays the clipboard's
BOOL IsClipboardFormatAvailable(UINT format);
// A name (matched without regard to case) gets a number from 0xC000 on; the same name, the same number.
UINT RegisterClipboardFormatW(LPCWSTR formatName);
