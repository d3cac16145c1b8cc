#pragma once
// A document started with an output name in its DOCINFOW (printed to a file) writes its pages as
// "<output name>-<page>.png" in place of the virtual printer's output folder.
// The printer settings a print dialog hands out (hDevMode and hDevNames of PRINTDLGW, moveable
// global blocks the caller frees), and the print dialog's "Print to file" answer.
#include "win32/types.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_ORIENTATION 0x00000001
#define DM_COPIES 0x00000100
#define DN_DEFAULTPRN 0x0001

// The virtual printer's settings record: the fields the system reads, in the platform's order.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
};
using LPDEVMODEW = DEVMODEW*;

// Offsets (in characters from the record's start) of the driver, device and port names.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
using LPDEVNAMES = DEVNAMES*;

namespace ovw {
// The next print dialog the user answers with OK also has "Print to file" ticked (PD_PRINTTOFILE
// in its flags). Any print dialog run takes the mark, whatever its answer.
void script_print_to_file();
}  // namespace ovw
