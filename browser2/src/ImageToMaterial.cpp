// Making a material from an image file: the shell support library runs the content-library
// namespace extension's image handler.
#include <browser2/OV4.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>

BOOL ConvertImageToMaterial(const WCHAR* imageFile, HWND owner, WCHAR* materialOut) {
  OV4_TRACE();
  return COV4ShellUtilities::ConvertImageToMaterial(imageFile, owner, materialOut);
}
