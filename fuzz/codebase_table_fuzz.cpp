// A dBASE table from the fuzzer's bytes: opened, ordered by the material import's tags, and every
// field of every row read in every form.
#include "codebase/table.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<codebase::Table> t = codebase::Table::from_bytes(std::vector<uint8_t>(data, data + size));
  if (!t) return 0;
  const std::vector<codebase::TagSpec> tags = {{"NAME_TAG", "NAME+ID", ".NOT.DELETED()", 25, 0},
                                               {"PRIMARY", "NAME", ".NOT.DELETED().AND.ID='", 25, 0}};
  if (t->index(tags)) t->select_tag("NAME_TAG");
  unsigned sum = 0;
  for (bool more = t->top(); more; more = t->skip()) {
    for (const codebase::Field& f : t->fields()) {
      const uint8_t* raw = t->raw(&f);
      for (int i = 0; raw && i < f.length; ++i) sum += raw[i];
      sum += unsigned(t->integer(&f)) + unsigned(t->real(&f) != 0);
      char text[32];
      t->text(&f, text, sizeof text);
      sum += unsigned(text[0]);
    }
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
