// Reading the queue manager's announcement.
#include <browser2/OV4QueueAnnouncement.h>

#include <nkt/values.h>
#include <nkt/xml.h>

#include <win32/text.h>

#include <cstring>
#include <string>

// Turns the queue manager's raw message into label and text pairs for display. The buffer holds a
// folder string, a zero byte, then XML up to the next zero byte or the end of the buffer. The
// return value is 0, or the message id 50851 when any stage fails; by then the caller's list is
// already empty.
int OV4ReadQueueAnnouncement(const char* bytes, size_t size, std::vector<std::pair<int, CNKTString>>& lines) {
  lines.clear();
  if (!bytes || size == 0) return 50851;
  const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
  if (!nul || nul + 1 >= bytes + size) return 50851;  // the queue folder only
  const char* part = nul + 1;
  const size_t left = size - size_t(part - bytes);
  const char* end = static_cast<const char*>(std::memchr(part, 0, left));
  const std::string xml(part, end ? end : part + left);
  // From the ANSI code page, as the manager writes it.
  const int wideSize = MultiByteToWideChar(CP_ACP, 0, xml.data(), int(xml.size()), nullptr, 0);
  std::u16string text(size_t(wideSize > 0 ? wideSize : 0), u'\0');
  if (wideSize > 0) MultiByteToWideChar(CP_ACP, 0, xml.data(), int(xml.size()), text.data(), wideSize);
  CNKT_XMLRootNode root;
  if (root.ReadFromStream(text.c_str(), false, true) < 0) return 50851;
  CNKT_XMLNode* info = root.GetNodeAtPath(u"TheMillInfo", false);
  if (!info) return 50851;
  const std::pair<const WCHAR*, int> properties[] = {{u"ComputerName", 50853}, {u"IP", 50855}, {u"UserName", 50854}};
  // The pairs come out in table order, and an absent property is skipped, so a successful read may
  // still give no lines.
  for (const auto& [name, label] : properties)
    if (CNKT_XMLProperty* property = info->GetNamedProperty(name)) lines.emplace_back(label, property->GetValue().AsString());
  return 0;
}
