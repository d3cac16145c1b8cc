// A prefix, an item's text and a file name of the folder (UTF-16, split at zero units): a shortcut
// name made from the text stays one file name inside the folder and is recognised as the folder's
// own; a file the refresh would delete always carries the prefix and ends in ".lnk".
#include <browser2/OV4ContentNames.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::u16string next_part(const std::u16string& text, size_t& at) {
  if (at > text.size()) return u"";
  const size_t end = text.find(u'\0', at);
  const std::u16string part = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
  at = end == std::u16string::npos ? text.size() + 1 : end + 1;
  return part;
}

bool lower_lnk(const std::u16string& s) {
  if (s.size() < 4) return false;
  std::u16string tail = s.substr(s.size() - 4);
  for (char16_t& c : tail)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return tail == u".lnk";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
  size_t at = 0;
  const std::u16string prefix = next_part(text, at), item = next_part(text, at), file = next_part(text, at);

  std::u16string name;
  if (OV4ContentShortcutName(prefix.c_str(), item.c_str(), name)) {
    if (name.find_first_of(u"\\/:") != std::u16string::npos || name == u"." || name == u"..") abort();
    if (!OV4IsContentShortcutName(name.c_str(), prefix.c_str())) abort();
  }
  if (OV4IsContentShortcutName(file.c_str(), prefix.c_str())) {
    if (file.compare(0, prefix.size() + 1, prefix + u" ") != 0 || !lower_lnk(file)) abort();
  }
  return 0;
}
