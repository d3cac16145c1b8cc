// What a colour button reads of a drop from another program: the private format's block (offset,
// text, the document and its colour) and a shell drop's block (the first file name).
#include "fuzz_input.h"

#include "nkt/color_button.h"
#include "nkt/xml.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CNKTString text;
  if (CNKTColorButtonDropTargetBase::TextOfBlock(data, size, text) && !text.IsEmpty()) {
    CNKT_XMLRootNode document;
    COLORREF color;
    if (document.ReadFromStream(text.Wide(), false, true) != -1) (void)CNKTColorButtonDropTargetBase::ReadColor(document, color);
  }
  CNKTString path;
  (void)CNKTColorButtonDropTargetBase::FirstFileOfBlock(data, size, path);
  return 0;
}
