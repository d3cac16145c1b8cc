// The 8-bit RGB of the CAD program's colour indices, from the host's own palette.
#include "ov4acad/materials.h"

#include "dbcolor.h"

int ac_aci_to_rgb(int index, BYTE* rgb) {
  // Outside 0-255 the host answers black, as for index 0.
  const unsigned long c = acedGetRGB(index);
  rgb[0] = BYTE(c), rgb[1] = BYTE(c >> 8), rgb[2] = BYTE(c >> 16);
  return 1;
}
