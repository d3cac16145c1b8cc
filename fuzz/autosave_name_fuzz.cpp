// The image name the drawing keeps for the automatic save, as another program may have written it:
// the input is taken as UTF-16 units. The folder and the base name put back together never exceed
// the name, the base holds no separator, and the folder, when there is one, ends the name's folder
// part; the rejection check answers for every text.
#include "rt_driver.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  const ov4::AutosavePath split = ov4::split_autosave_path(text);
  if (split.base.find_first_of(u"\\/") != std::u16string::npos) std::abort();
  if (split.folder.size() + split.base.size() > text.size()) std::abort();
  if (split.has_folder && text.compare(0, split.folder.size(), split.folder) != 0) std::abort();
  if (!split.has_folder && !split.folder.empty()) std::abort();
  (void)ov4::name_rejected(text);
  return 0;
}
