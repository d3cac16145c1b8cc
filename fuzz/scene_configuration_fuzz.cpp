// The scene document's reader of settings files on any bytes: the first byte chooses the sections
// and whether a view is given, the rest is the file, read into one drawing again and again (the
// reader's kept values carry over from input to input, as they do between a user's reads).
#include "acdocman.h"
#include "fuzz_input.h"
#include "ov4acad/lifecycle.h"
#include "ov4acobjects/document.h"
#include "ov4acobjects/toolkit.h"
#include "ov4acobjects/view.h"

namespace {
COv4AcToolkit* g_toolkit = nullptr;
COv4AcDoc* g_doc = nullptr;
COv4AcView* g_view = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  if (acDocManagerPtr()->appContextNewDocument(nullptr) != Acad::eOk) std::abort();
  if (!ov4::add_render_document(true)) std::abort();
  g_toolkit = new COv4AcToolkit();
  g_toolkit->AcInit();
  g_doc = g_toolkit->CurrentAcadDoc(nullptr);
  if (!g_doc) std::abort();
  g_view = new COv4AcView(g_doc, u"fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!size) return 0;
  const std::u16string path = ovfuzz::write_input("settings.sc", data + 1, size - 1);
  g_doc->ReadOv3ConfigurationFile(path.c_str(), data[0] & 0x1f, (data[0] & 0x20) ? g_view : nullptr);
  return 0;
}
