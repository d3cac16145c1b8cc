#pragma once
// The render host's commands and AutoLISP functions: one constant table of 77 entries, defined for
// every drawing the render host prepares. The function code of entry i is i + 1; the CAD program
// calls the entry's handler directly for that code. Names beginning "C:" are commands at the prompt.
#include "ov4acad/xdata.h"

struct ac_ads_entry {
  const char* name;  // 8-bit text, in the case the table gives (matched without regard to case)
  int (*handler)();  // the ADS result code
};

#define AC_ADS_ENTRIES 77
extern const ac_ads_entry ac_ads_table[AC_ADS_ENTRIES];

// Defines every entry for the current drawing (acedDefun with code i + 1) and binds its handler
// (acedRegFunc).
OV4_API void ac_register_ads_functions(void);

namespace ov4 {
// Handlers of the table that other parts reach too.
int ads_ov_control();     // C:OV, C:OV3, C:CONTROL: the control session
int ads_ov_metafile();    // C:OV_WMF, C:OV_EMF: the selection saved as an enhanced metafile
int ads_ov3_save_rt();    // (c:ov3_save_rt [file])
int ads_ov3_save_rad();   // (c:ov3_save_rad [file])
// The developer tools' filter tables: w(a) x w(b) x 256 for a, b = 0, 0.125 .. 1.
double mitchell_weight(double x);
double gauss_weight(double x);
}  // namespace ov4
