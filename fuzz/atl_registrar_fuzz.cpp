// The registrar's reader of scripts (UTF-8 or UTF-16 with its mark), and the replacements and data
// checks made before a script may touch the registry.
#include <atlbase.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovatl::Script script;
  if (ovatl::parse_script(ovatl::script_text(data, size), script))
    ovatl::resolve_script(script, {{u"MODULE", u"C:\\Orvista\\ov4_nse3.dll"}});
  return 0;
}
