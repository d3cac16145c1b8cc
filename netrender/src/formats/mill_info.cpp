// The queue manager's information answer.
#include <netrender/mill_info.h>

#include <nkt/xml.h>
#include <win32/text.h>

#include <cstring>

// Splits the answer at its first zero byte and reads the XML text behind it, up to a second zero
// or the end of the data. Without a zero the answer stays as constructed; with one it is at least
// NoInfo, and it becomes Info only when the document parses and holds the expected element.
NRMillInfoAnswer NRReadMillInfoAnswer(const char* bytes, size_t size) {
  NRMillInfoAnswer answer;
  if (!bytes || size == 0) return answer;
  const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
  if (!nul) return answer;
  answer.kind = NRMillInfoKind::NoInfo;
  const char* text = nul + 1;
  const size_t rest = size - size_t(text - bytes);
  const char* end = static_cast<const char*>(std::memchr(text, 0, rest));
  size_t length = end ? size_t(end - text) : rest;
  if (length > kNRMillInfoMaxText) length = kNRMillInfoMaxText;
  if (length == 0) return answer;
  const std::u16string document = ansi_to_utf16(std::string(text, length));
  CNKT_XMLRootNode root;
  if (root.ReadFromStream(document.c_str(), false, false) < 0) return answer;
  CNKT_XMLNode* element = root.GetChild(u"TheMillInfo");
  if (!element) return answer;
  answer.kind = NRMillInfoKind::Info;
  // The texts come out in this order, one to a line; an absent property adds no empty line.
  for (const char16_t* name : {u"ComputerName", u"IP", u"UserName"}) {
    if (CNKT_XMLProperty* p = element->GetNamedProperty(name)) answer.text += std::string(p->GetValue().AsString().AnsiArray()) + "\n";
  }
  return answer;
}
