#pragma once
// GDI of the Win32 stand-in: device contexts that draw real pixels into memory surfaces (bitmaps,
// DIB sections, window surfaces and a screen), pens, brushes, regions, palettes and fonts rendered
// with FreeType. Every surface keeps its pixels in its own format (1, 8, 16, 24 or 32 bits); colours
// are converted where a DIB of another depth is read or written, and 8-bit surfaces show their
// indexes through a colour table or a palette.
#include "types.h"

#include <string>

// ---- Records ------------------------------------------------------------------------------------
struct RGBQUAD { BYTE rgbBlue; BYTE rgbGreen; BYTE rgbRed; BYTE rgbReserved; };
struct BITMAPINFOHEADER {
  DWORD biSize; LONG biWidth; LONG biHeight; WORD biPlanes; WORD biBitCount; DWORD biCompression;
  DWORD biSizeImage; LONG biXPelsPerMeter; LONG biYPelsPerMeter; DWORD biClrUsed; DWORD biClrImportant;
};
struct BITMAPINFO { BITMAPINFOHEADER bmiHeader; RGBQUAD bmiColors[1]; };
struct BITMAP {
  LONG bmType; LONG bmWidth; LONG bmHeight; LONG bmWidthBytes; WORD bmPlanes; WORD bmBitsPixel; LPVOID bmBits;
};
struct DIBSECTION { BITMAP dsBm; BITMAPINFOHEADER dsBmih; DWORD dsBitfields[3]; HANDLE dshSection; DWORD dsOffset; };
using LPBITMAPINFO = BITMAPINFO*;
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
using LPRGBQUAD = RGBQUAD*;

struct LOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; };
struct LOGBRUSH { UINT lbStyle; COLORREF lbColor; ULONG_PTR lbHatch; };
using LPLOGBRUSH = LOGBRUSH*;

struct PALETTEENTRY { BYTE peRed; BYTE peGreen; BYTE peBlue; BYTE peFlags; };
struct LOGPALETTE { WORD palVersion; WORD palNumEntries; PALETTEENTRY palPalEntry[1]; };
using LPPALETTEENTRY = PALETTEENTRY*;
using LPLOGPALETTE = LOGPALETTE*;

#define LF_FACESIZE 32
struct LOGFONTW {
  LONG lfHeight; LONG lfWidth; LONG lfEscapement; LONG lfOrientation; LONG lfWeight;
  BYTE lfItalic; BYTE lfUnderline; BYTE lfStrikeOut; BYTE lfCharSet; BYTE lfOutPrecision;
  BYTE lfClipPrecision; BYTE lfQuality; BYTE lfPitchAndFamily; WCHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTW = LOGFONTW*;
struct TEXTMETRICW {
  LONG tmHeight; LONG tmAscent; LONG tmDescent; LONG tmInternalLeading; LONG tmExternalLeading;
  LONG tmAveCharWidth; LONG tmMaxCharWidth; LONG tmWeight; LONG tmOverhang; LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY; WCHAR tmFirstChar; WCHAR tmLastChar; WCHAR tmDefaultChar; WCHAR tmBreakChar;
  BYTE tmItalic; BYTE tmUnderlined; BYTE tmStruckOut; BYTE tmPitchAndFamily; BYTE tmCharSet;
};
using LPTEXTMETRICW = TEXTMETRICW*;

// ---- Constants ----------------------------------------------------------------------------------
#define CLR_INVALID 0xFFFFFFFF
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Object types (GetCurrentObject)
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Pens and brushes
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Background, fill and stretch modes
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Binary raster operations (pen against destination)
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations (pattern, source, destination)
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Regions
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// DIBs
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// Palettes
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define GDI_ERROR 0xFFFFFFFF

// Text
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
// A line too wide for the rectangle is cut within its word and ends in "..." (DT_WORD_ELLIPSIS);
// with DT_MODIFYSTRING the shortened line is written back into the text, never more characters
// than the text had (count, or its length with its end when count is -1).
#define DT_MODIFYSTRING 0x00010000
#define DT_WORD_ELLIPSIS 0x00040000
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
// In tmPitchAndFamily the bit means a variable pitch, as the platform has it.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// Edges
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// Device capabilities
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define DT_RASDISPLAY 1
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// ---- Device contexts ----------------------------------------------------------------------------
// Window DCs (GetDC, BeginPaint) come from the window manager; GetDC(NULL) is the screen.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int savedDC);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
int GetDeviceCaps(HDC hdc, int index);
BOOL GdiFlush();

// ---- The virtual printer ------------------------------------------------------------------------
// One printer stands in for every printer. Its settings are values of the user's key
// "Software\Halvek\Virtual Printer": "LogPixelsX" and "LogPixelsY" (dots per inch, 300 when
// missing or out of 1..4800), "PaperWidth" and "PaperHeight" (hundredths of an inch of the portrait
// sheet, 850 x 1100 when missing or out of 100..10000), "Orientation" (DMORIENT_PORTRAIT 1 or
// DMORIENT_LANDSCAPE 2, else portrait) and "OutputFolder" (a Windows path, default
// "C:\Printer Output"). A printer DC draws like a memory DC on a white page of the sheet's size
// at its resolution between StartPage and EndPage; EndPage writes the page as
// "<OutputFolder>\<job>-<page>.png", job counting the documents started in the process from 1.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define SP_ERROR (-1)
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASPRINTER 2
#define OV_VIRTUAL_PRINTER_KEY u"Software\\Halvek\\Virtual Printer"

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
using LPDOCINFOW = DOCINFOW*;
// A DC of the virtual printer in the orientation given (0: the printer's own).
HDC ovw_create_printer_dc(int orientation);
int StartDocW(HDC hdc, const DOCINFOW* info);  // the job number, or SP_ERROR
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);  // the pages written so far are removed
int StartPage(HDC hdc);
int EndPage(HDC hdc);   // writes the page; SP_ERROR when it cannot

COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
// Coordinates: device = (logical - window origin) * viewport extent / window extent + viewport
// origin, rounded to the nearest pixel. MM_TEXT keeps both extents at 1 (extents cannot be set);
// MM_ISOTROPIC starts from extents of tenths of a millimetre, a y axis pointing up, and shrinks one
// viewport extent whenever an extent is set so that a logical unit is as long in x as in y;
// MM_ANISOTROPIC takes the extents as given. Every drawing call (points, rectangles, block sizes,
// geometric pen widths, clip rectangles) goes through this mapping.
#define MM_TEXT 1
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
int SetMapMode(HDC hdc, int mode);  // the previous mode, 0 for another mode or a bad DC
int GetMapMode(HDC hdc);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT prev);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT prev);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT prev);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT prev);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out);
// A zero extent fails; in MM_TEXT the call succeeds and changes nothing.
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE prev);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE prev);
BOOL GetViewportExtEx(HDC hdc, LPSIZE out);
BOOL GetWindowExtEx(HDC hdc, LPSIZE out);
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count);
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count);

// ---- Bitmaps ------------------------------------------------------------------------------------
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// hSection must be null: sections over file mappings are not offered, and a null result says so.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE hSection, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* bmi, UINT usage);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* bmi, UINT usage);
int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
int GetDIBits(HDC hdc, HBITMAP bm, UINT startScan, UINT scanLines, LPVOID bits, LPBITMAPINFO bmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bm, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* bmi, UINT usage);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

// ---- Pens, brushes, drawing ---------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bm);
// A brush argument may also be a system colour index + 1, as the platform allows.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rc);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The outline of the ellipse in the rectangle, counter-clockwise from where the ray from its centre
// through the start point meets it to where the ray through the end point does (the whole
// ellipse when both rays are one); drawn with the pen, the current position left alone.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// Arc, drawn from a line that joins the current position to the arc's start; the current
// position is left at the arc's end.
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// The wedge of the ellipse between the rays through the start and end points, taken as for Arc:
// filled with the brush and outlined (arc and both radii) with the pen.
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseW, int ellipseH);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT prev);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags);
BOOL DrawFocusRect(HDC hdc, const RECT* rc);

// The classic look's frame controls. DFC_SCROLL draws a scroll-bar arrow button: a raised face
// (sunken and its arrow moved by a pixel when pushed) with a black arrow, grey and etched when
// inactive. Other kinds and arrows answer FALSE and draw nothing.
#define DFC_SCROLL 3
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state);

// ---- Regions and clipping -----------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
// The pixels whose centres lie inside the polygon by the fill mode (ALTERNATE or WINDING), as a
// polygon filled with a null pen covers them. Null for fewer than 3 points or another mode.
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN rgn, LPRECT rc);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
int SelectClipRgn(HDC hdc, HRGN rgn);  // the region is copied; null removes the clip region
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT rc);

// ---- Palettes -----------------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
// A palette forgets how it was mapped into the system palette: its next realisation maps it afresh
// (a brush is accepted and kept as it is). FALSE for other objects.
BOOL UnrealizeObject(HGDIOBJ object);
BOOL AnimatePalette(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY out);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY out);

// ---- Fonts and text -----------------------------------------------------------------------------
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx);
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
int GetTextFaceW(HDC hdc, int count, LPWSTR face);

namespace ovw {
// Screen depth the stand-in reports and gives new window surfaces and compatible bitmaps:
// 8 (palette device), 16 (5-6-5), 24 (the default) or 32. The screen's size is the window manager's
// (GetSystemMetrics, set by tests through ovw::user_set_screen_size).
void gdi_set_screen_bits(int bits);
int gdi_screen_bits();
// Writes what a DC's surface, a bitmap or a window (its surface with its children's composed on it)
// shows as an 8-bit RGB PNG file at a host path. False when the object has no pixels or the file
// cannot be written.
bool save_png(HDC hdc, const std::string& path);
bool save_png(HBITMAP bm, const std::string& path);
bool save_png(HWND hwnd, const std::string& path);
}  // namespace ovw

// ---- Metafiles ----------------------------------------------------------------------------------
// Enhanced and Windows metafiles read from disk and kept as their bytes. Files are checked before a
// handle is given: a header of the right type and signature whose sizes, and every record's, lie
// within the file; anything else fails with ERROR_INVALID_DATA as the last error.
struct HENHMETAFILE__ { int unused; };
using HENHMETAFILE = HENHMETAFILE__*;
struct HMETAFILE__ { int unused; };
using HMETAFILE = HMETAFILE__*;

#define OBJ_METAFILE 9
#define OBJ_ENHMETAFILE 13
#define EMR_HEADER 1
#define EMR_EOF 14
#define ENHMETA_SIGNATURE 0x464D4520u
#define MEMORYMETAFILE 1
#define DISKMETAFILE 2

struct RECTL { LONG left; LONG top; LONG right; LONG bottom; };
struct SIZEL { LONG cx; LONG cy; };
struct ENHMETAHEADER {
  DWORD iType; DWORD nSize; RECTL rclBounds; RECTL rclFrame; DWORD dSignature; DWORD nVersion; DWORD nBytes;
  DWORD nRecords; WORD nHandles; WORD sReserved; DWORD nDescription; DWORD offDescription; DWORD nPalEntries;
  SIZEL szlDevice; SIZEL szlMillimeters; DWORD cbPixelFormat; DWORD offPixelFormat; DWORD bOpenGL;
  SIZEL szlMicrometers;
};
using LPENHMETAHEADER = ENHMETAHEADER*;
// The file's 18 bytes as they stand: the size fields count 16-bit words.
#pragma pack(push, 2)
struct METAHEADER {
  WORD mtType; WORD mtHeaderSize; WORD mtVersion; DWORD mtSize; WORD mtNoObjects; DWORD mtMaxRecord;
  WORD mtNoParameters;
};
#pragma pack(pop)
static_assert(sizeof(ENHMETAHEADER) == 108 && sizeof(METAHEADER) == 18);

// Record types written by the metafile DC and played back.
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETMAPMODE 17
#define EMR_SETPOLYFILLMODE 19
#define EMR_MOVETOEX 27
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_LINETO 54

HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName);
// A DC that records what is drawn on it (pens, brushes, MoveToEx/LineTo, Polyline, Polygon,
// Rectangle, Ellipse, the poly-fill mode and the mapping) as enhanced-metafile records. frame is the
// picture's extent in hundredths of a millimetre (null: the bounds of what was drawn); fileName null
// keeps the metafile in memory; description is "application\0title\0\0" or null. Other drawing calls
// on it are not recorded, and a pattern brush cannot be selected into it.
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
// Ends the recording: the DC is gone and the metafile (also written to the file, when named) is
// returned; null when the file cannot be written.
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
// Draws the metafile's records into hdc through hdc's own mapping, its frame stretched onto rect
// (logical units; the frame's far edges are inside the picture, rect's right and bottom are not).
// A metafile any of whose records is shorter than its contents, or names an object slot beyond its
// handle count, draws nothing and gives FALSE. The DC's objects and modes are as before afterwards.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect);
// With a null header: the size of ENHMETAHEADER; else the bytes of it copied (at most size).
UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, LPENHMETAHEADER header);
// With a null buffer: the metafile's size in bytes; else the bytes copied, 0 when the buffer is short.
UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE buffer);
BOOL DeleteEnhMetaFile(HENHMETAFILE emf);
// A new metafile of the same records; with a file name (ANSI code page) they are also written there.
// Null when the source is no metafile or the file cannot be written.
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE emf, LPCSTR fileName);
HMETAFILE GetMetaFileW(LPCWSTR fileName);
UINT GetMetaFileBitsEx(HMETAFILE mf, UINT size, LPVOID buffer);
BOOL DeleteMetaFile(HMETAFILE mf);
