#pragma once
// Pixel formats, rendering contexts and buffer swaps: the window system's side of OpenGL. Drawing
// itself is Mesa's OpenGL, rendering off-screen; this layer gives each window or DIB section that
// carries a pixel format its colour buffers and shows them on the window's surface or in the DIB's
// bits, so GDI (BitBlt, window pictures) sees what OpenGL drew.
//
// A double-buffered window draws into a back buffer; SwapBuffers shows it. The front buffer is what
// the window shows: reading it sees the window's pixels (GDI's drawing included) and drawing on it
// changes them at the next glFlush or glFinish. Both colour buffers share one depth and stencil
// buffer. A DIB section's draw-to-bitmap format renders into the DIB's bits, which glFlush,
// glFinish and SwapBuffers bring up to date. One context is current per thread.
#include <windows.h>

#pragma pack(push, 1)
typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *PPIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;
#pragma pack(pop)
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is 40 bytes");

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

extern "C" {
// The formats offered: 1 a double-buffered window format, 2 a single-buffered window format that
// GDI may draw on too, 3 the draw-to-bitmap format of DIB sections. Each has 24 colour, 32 depth and
// 8 stencil bits. ChoosePixelFormat answers the first format holding every flag asked for.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
// Sets the format on what the DC draws on: its window, or the bitmap selected into a memory DC. A
// window or bitmap keeps the first format set on it; setting another fails.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC hdc);
// Fills the descriptor (when not null) and answers the number of formats; 0 for a bad index.
int DescribePixelFormat(HDC hdc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd);
BOOL SwapBuffers(HDC hdc);

HGLRC wglCreateContext(HDC hdc);
BOOL wglDeleteContext(HGLRC rc);
// Makes the context current on this thread, drawing on what the DC draws on; (null, null) releases
// the thread's context. A context is current on one thread at a time.
BOOL wglMakeCurrent(HDC hdc, HGLRC rc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
}
