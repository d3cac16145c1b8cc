// Reader and writer of the one-line XML records.
#include <netrender/xml_line.h>

#include <win32/messagebox.h>


namespace {

// Reads and writes records of one element inside an XML wrapper, by plain text search and not with
// a general parser. Values sit in m_attributes in the order they were added, and m_places maps the
// case-folded name to the index there, so the two must change together. Read strips the wrapper
// and passes name and value pairs to AddValue, the same way in that a writer uses before Write.
// m_valid guards lookups and writing until something has been offered.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names compare without regard to case as the C library's ASCII folding does.
std::string folded(const char* name) {
  std::string f(name);
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return f;
}

}  // namespace

void CNRXMLLine::Clear() {
  m_valid = false;
  m_read.clear();
  m_written.clear();
  m_attributes.clear();
  m_places.clear();
}

bool CNRXMLLine::Read(const char* text) {
  m_attributes.clear();
  m_places.clear();
  m_valid = false;
  if (!text || !*text) return false;
  m_read = text;

  std::string s = trim(m_read);
  size_t open = s.find("<XML>");
  if (open == std::string::npos) open = s.find("<xml>");
  if (open == std::string::npos) return false;
  // Either spelling of the opening tag is 5 characters long.
  s = s.substr(open + 5);
  size_t close = s.find("</XML>");
  if (close == std::string::npos) close = s.find("</xml>");
  if (close == std::string::npos) return false;
  s = trim(s.substr(0, close));

  const size_t lt = s.find('<');
  if (lt == std::string::npos) return false;
  s = s.substr(lt + 1);
  const size_t gt = s.rfind('>');
  if (gt == std::string::npos) return false;
  s = trim(s.substr(0, gt));
  // The last slash is taken as the element's own end, so one inside a value survives: a = "x/y" /
  // is cut to a = "x/y".
  const size_t slash = s.rfind('/');
  if (slash == std::string::npos) return false;
  s = trim(s.substr(0, slash));
  if (s.empty()) return false;

  size_t pos = 0;
  while (pos < s.size()) {
    const size_t eq = s.find('=', pos);
    if (eq == std::string::npos) break;
    const std::string name = trim(s.substr(pos, eq - pos));
    const size_t q1 = s.find('"', eq);
    if (q1 == std::string::npos) break;
    const size_t q2 = s.find('"', q1 + 1);
    if (q2 == std::string::npos) break;
    const std::string value = trim(s.substr(q1 + 1, q2 - q1 - 1));
    if (m_attributes.size() == kMaxAttributes) {
      // No record is this long: nothing of it is kept rather than a part taken for the whole.
      m_attributes.clear();
      m_places.clear();
      m_valid = false;
      return false;
    }
    m_valid = true;  // offered for adding: the read counts even when the name is refused
    // A repeated name ends the reading here, yet Read still succeeds with the pairs before it.
    if (!AddValue(name.c_str(), value.c_str())) break;
    pos = q2 + 1;
  }
  return m_valid;
}

bool CNRXMLLine::GetValue(const char* name, std::string& value) const {
  if (!m_valid || !name) return false;
  const auto at = m_places.find(folded(name));
  if (at == m_places.end()) return false;
  value = m_attributes[at->second].second;
  return true;
}

// Changes a value that is already there and does not add one; a null value is stored as empty
// text.
bool CNRXMLLine::SetValue(const char* name, const char* value) {
  if (!name) return false;
  const auto at = m_places.find(folded(name));
  if (at == m_places.end()) return false;
  m_attributes[at->second].second = value ? value : "";
  return true;
}

bool CNRXMLLine::AddValue(const char* name, const char* value) {
  if (!name || m_attributes.size() >= kMaxAttributes) return false;
  // The index is the place the new pair will take. emplace does not overwrite, so for a repeated
  // name, in whatever case, the first value stands and the entry found leads to the stored
  // spelling.
  const auto [at, added] = m_places.emplace(folded(name), m_attributes.size());
  if (!added) {
    const std::string& stored = m_attributes[at->second].first;
    // Without a trace function the message box holds up the calling thread until someone closes
    // it.
    if (m_duplicateTrace)
      m_duplicateTrace(stored);
    else
      MessageBoxA(nullptr, stored.c_str(), "String already assigned", MB_OK);
    return false;
  }
  m_attributes.emplace_back(name, value ? value : "");
  m_valid = true;
  return true;
}

// Pairs with an empty name or value are skipped. With nothing added, out is left as it was and
// false comes back.
bool CNRXMLLine::Write(std::string& out) {
  if (!m_valid || m_attributes.empty()) return false;
  m_written = "<XML><";
  for (const auto& [n, v] : m_attributes)
    if (!n.empty() && !v.empty()) m_written += n + " = \"" + v + "\" ";
  m_written += "/></XML>";
  out = m_written;
  return true;
}
