// A stored library name and item path (UTF-16, split at the first zero unit): whatever the names,
// one the checks accept never leads a library file out of its folder: the library name is one
// path component that is neither "." nor "..", and the item path's components are such names too.
#include <browser2/OV4ContentNames.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool one_component(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
  const size_t split = text.find(u'\0');
  const std::u16string library = text.substr(0, split);
  const std::u16string path = split == std::u16string::npos ? std::u16string() : text.substr(split + 1);
  if (library.find(u'\0') != std::u16string::npos) return 0;
  const std::u16string item = path.substr(0, path.find(u'\0'));

  if (OV4IsPlainLibraryName(library.c_str()) && !one_component(library)) abort();
  if (OV4IsPlainItemPath(item.c_str())) {
    size_t start = 0;
    for (;;) {
      const size_t end = item.find(u'\\', start);
      if (!one_component(item.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start))) abort();
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
  }
  return 0;
}
