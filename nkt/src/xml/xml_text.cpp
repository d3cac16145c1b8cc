// The text form of the XML tree: the reader of the library's XML subset (with the repair of damaged
// tags), the writer, and whole-document files.
#include "nkt/unicode_text.h"
#include "nkt/xml.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads with character checking in progress, on any thread.
std::atomic<LONG> g_readInProgress{0};
// Values carry a type prefix ("int:5") in the text while this is set; nothing in the system sets it.
const BYTE g_typePrefixes = 0;

struct ReadCount {
  explicit ReadCount(bool on) : m_on(on) {
    if (m_on) ++g_readInProgress;
  }
  ~ReadCount() {
    if (m_on) --g_readInProgress;
  }
  ReadCount(const ReadCount&) = delete;
  ReadCount& operator=(const ReadCount&) = delete;
  bool m_on;
};

const WCHAR* find_text(const WCHAR* from, const WCHAR* what) {
  const size_t n = u16len(what);
  for (const WCHAR* p = from; *p; ++p)
    if (*p == what[0] && u16ncmp(p, what, n) == 0) return p;
  return nullptr;
}

bool starts_with(const WCHAR* p, const WCHAR* what) { return u16ncmp(p, what, u16len(what)) == 0; }

CNKTString stripped(const CNKTString& tagText) {
  const WCHAR* s = tagText.Wide();
  int first = 0, last = tagText.GetLength();
  while (first < last && (s[first] == u'<' || s[first] == u'/' || s[first] == u' ')) ++first;
  while (last > first && (s[last - 1] == u'>' || s[last - 1] == u'/' || s[last - 1] == u' ')) --last;
  return CNKTString(s + first, last - first);
}

// Makes an untyped text value, or with the type-prefix switch on, a value of the prefixed type.
CNKT_XMLProperty* make_value_property(const CNKTString& name, WCHAR* heapText) {
  CNKT_XMLProperty* property = new CNKT_XMLProperty();
  if (!name.IsEmpty()) property->SetName(name.Wide());
  const WCHAR* colon = g_typePrefixes ? u16chr(heapText, u':') : nullptr;
  if (colon && colon > heapText) {
    const UINT type = CNKTVariant::TypeFromName(CNKTString(heapText, int(colon - heapText)).Wide());
    property->GetValue().SetString(CNKTString(colon + 1));
    std::free(heapText);
    property->GetValue().SetUntyped(true);
    if (type != NKTVT_NULL) property->GetValue().ConvertIfUntyped(type);
    return property;
  }
  property->SetValueText(heapText);
  property->GetValue().SetUntyped(true);
  return property;
}

WCHAR* heap_copy(const WCHAR* text, size_t n) {
  WCHAR* copy = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
  if (!copy) AfxThrowMemoryException();
  std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  return copy;
}

void append_escaped(std::u16string& out, const CNKTString& text) {
  if (!text.NeedsXmlEncode(false)) {
    out.append(text.Wide(), size_t(text.GetLength()));
    return;
  }
  CNKTString escaped = text;
  escaped.XmlEncode(false);
  out.append(escaped.Wide(), size_t(escaped.GetLength()));
}

}  // namespace

bool nkt_xml_check_characters_now() { return g_readInProgress.load() > 0; }
bool NKTXmlReadInProgress() { return g_readInProgress.load() > 0; }

// ---- Reading ------------------------------------------------------------------------------------------

CNKTString CNKT_XMLNode::TagNameOf(const CNKTString& tagText) {
  CNKTString rest = stripped(tagText);
  const WCHAR* blank = u16chr(rest.Wide(), u' ');
  return blank ? CNKTString(rest.Wide(), int(blank - rest.Wide())) : rest;
}

void CNKT_XMLNode::ValidateTag(const CNKTString& tagText) {
  const WCHAR* s = tagText.Wide();
  if (tagText.Count(u'"') % 2 != 0 || tagText.Count(u'<') != tagText.Count(u'>')) throw CNKT_XMLException(1, s);
  for (const WCHAR* amp = u16chr(s, u'&'); amp; amp = u16chr(amp + 1, u'&')) {
    const WCHAR* semi = u16chr(amp, u';');
    if (!semi) throw CNKT_XMLException(1, s);
    const CNKTString entity(amp, int(semi - amp) + 1);
    if (!entity.IsXmlEntity()) throw CNKT_XMLException(1, s);
  }
}

CNKTString CNKT_XMLNode::RepairTag(const CNKTString& tagText) {
  const CNKTString name = TagNameOf(tagText);
  if (name.IsEmpty()) return tagText;
  const WCHAR* s = tagText.Wide();
  const int n = tagText.GetLength();
  const bool selfClosing = tagText.EndsWith(CNKTString(u"/>"));
  CNKTString rebuilt = CNKTString(u"<") + name;
  for (int eq = 0; eq < n; ++eq) {
    if (s[eq] != u'=') continue;
    int start = eq;
    while (start > 1 && s[start - 1] != u' ') --start;
    const CNKTString attribute(s + start, eq - start);
    if (attribute.IsEmpty() || !IsValidTagName(attribute.Wide())) continue;
    if (eq + 2 >= n || s[eq + 1] != u'"') continue;
    const WCHAR* close = u16chr(s + eq + 2, u'"');
    if (!close) continue;
    // The value may hold entities that were right beside a damaged one: decoding before encoding
    // keeps them from being escaped twice, so the repaired text reads back as written, once.
    CNKTString value(s + eq + 2, int(close - (s + eq + 2)));
    value.XmlDecode();
    value.XmlEncode(false);
    rebuilt += u" ";
    rebuilt += attribute;
    rebuilt += u"=\"";
    rebuilt += value;
    rebuilt += u"\"";
  }
  rebuilt += selfClosing ? u"/>" : u">";
  return rebuilt;
}

void CNKT_XMLNode::read_tag(const WCHAR*& position, bool repair, CNKTString& tagText) const {
  const WCHAR* start = position;
  const WCHAR* p = u16chr(position, u'<');
  if (!p) throw CNKT_XMLException(2, start);
  while (starts_with(p, u"<?")) {
    const WCHAR* end = find_text(p, u"?>");
    if (!end) throw CNKT_XMLException(3, start);
    p = u16chr(end + 2, u'<');
    if (!p) throw CNKT_XMLException(2, start);
  }
  while (starts_with(p, u"<!--")) {
    const WCHAR* end = find_text(p, u"-->");
    if (!end) throw CNKT_XMLException(3, start);
    p = u16chr(end + 3, u'<');
    if (!p) throw CNKT_XMLException(2, start);
  }
  const WCHAR* close = u16chr(p, u'>');
  if (!close) throw CNKT_XMLException(3, start);
  tagText.Set(p, int(close - p) + 1);
  position = close + 1;
  if (!repair) return;
  try {
    ValidateTag(tagText);
  } catch (const CNKT_XMLException&) {
    tagText = RepairTag(tagText);
    ValidateTag(tagText);
  }
}

void CNKT_XMLNode::parse_start_tag(const CNKTString& tagText) {
  SetTag(TagNameOf(tagText).Wide());
  const CNKTString body = stripped(tagText);
  const WCHAR* blank = u16chr(body.Wide(), u' ');
  if (!blank) return;
  for (const WCHAR* s = blank + 1; *s;) {
    const WCHAR* eq = u16chr(s, u'=');
    if (!eq) throw CNKT_XMLException(1, tagText.Wide());
    const WCHAR* open = u16chr(eq, u'"');
    const WCHAR* close = open ? u16chr(open + 1, u'"') : nullptr;
    if (!close) throw CNKT_XMLException(1, tagText.Wide());
    CNKTString value(open + 1, int(close - open - 1));
    value.XmlDecode();
    const CNKTString name(s, int(eq - s));
    AddPropertyNoCopy(make_value_property(name, value.Detach()));
    s = close + 1;
    while (*s && u16isspace(*s)) ++s;
  }
}

int CNKT_XMLNode::ReadElement(const WCHAR* text, bool checkCharacters, bool repair) {
  const int consumed = read_element_body(text, checkCharacters, repair);
  // The count is already back down here: the outermost element is reported as read, not in reading.
  Root()->OnNodeRead(this);
  return consumed;
}

int CNKT_XMLNode::read_element_body(const WCHAR* text, bool checkCharacters, bool repair) {
  ReadCount count(checkCharacters);
  // Children are made fresh for each element read: no need to clear them again.
  if (!is_cleared()) Clear();
  const WCHAR* position = text;
  CNKTString tagText;
  read_tag(position, repair, tagText);
  SetSourcePosition(text);
  parse_start_tag(tagText);
  const int n = tagText.GetLength();
  if (!(n >= 2 && tagText[n - 2] == u'/')) {
    std::u16string collected;
    for (;;) {
      const WCHAR* passStart = position;
      const WCHAR* lt = u16chr(position, u'<');
      collected.append(position, lt ? size_t(lt - position) : u16len(position));
      read_tag(position, repair, tagText);
      if (tagText.GetLength() > 1 && tagText[1] == u'/' && TagNameOf(tagText).CompareNoCase(m_tag.Wide()) == 0) break;
      CNKT_XMLNode* child = AddChild(new CNKT_XMLNode(u""));
      position = passStart + child->ReadElement(passStart, checkCharacters, true);
    }
    CNKTString body;
    body.Attach(heap_copy(collected.data(), collected.size()));
    body.TrimLeft();
    body.TrimRight();
    body.XmlDecode();
    if (!body.IsEmpty()) AddPropertyNoCopy(make_value_property(CNKTString(), body.Detach()));
  }
  return int(position - text);
}

// ---- Writing ------------------------------------------------------------------------------------------

std::u16string CNKT_XMLNode::start_tag(bool indented, bool forced, bool sorted) {
  std::u16string out;
  if (indented) out.append(size_t(Level()), u'\t');
  out += u'<';
  out.append(m_tag.Wide(), size_t(m_tag.GetLength()));
  for (CNKT_XMLProperty* p : ordered_properties(sorted)) {
    if (p->IsDefault()) continue;
    out += u' ';
    out.append(p->Name().Wide(), size_t(p->Name().GetLength()));
    out += u"=\"";
    if (g_typePrefixes) {
      out += CNKTVariant::TypeName(p->GetValue().Type());
      out += u':';
    }
    append_escaped(out, p->GetValue().AsString());
    out += u'"';
  }
  CNKT_XMLProperty* def = GetDefaultProperty();
  const CNKTString text = def ? def->GetValue().AsString() : CNKTString();
  if (!text.IsEmpty() || m_firstChild || forced) {
    out += u'>';
    if (g_typePrefixes && !text.IsEmpty()) {
      out += CNKTVariant::TypeName(def->GetValue().Type());
      out += u':';
    }
    append_escaped(out, text);
    if (indented && m_firstChild) out += u"\r\n";
  }
  return out;
}

std::u16string CNKT_XMLNode::end_tag(bool indented, bool forced) {
  CNKT_XMLProperty* def = GetDefaultProperty();
  const bool hasText = def && !def->GetValue().AsString().IsEmpty();
  std::u16string out;
  if (hasText || m_firstChild || forced) {
    if (indented && m_firstChild) out.append(size_t(Level()), u'\t');
    out += u"</";
    out.append(m_tag.Wide(), size_t(m_tag.GetLength()));
    out += u'>';
  } else {
    out += u"/>";
  }
  if (indented) out += u"\r\n";
  return out;
}

void CNKT_XMLNode::write_all(std::u16string& out, bool indented, bool forced, bool sorted) {
  out += start_tag(indented, forced, sorted);
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) c->write_all(out, indented, forced, sorted);
  out += end_tag(indented, forced);
}

int CNKT_XMLNode::WriteElement(WCHAR* buffer, int capacity, bool indented, bool forced, bool sorted) {
  std::u16string text;
  write_all(text, indented, forced, sorted);
  if (capacity > 0 && buffer) {
    const size_t n = std::min(text.size(), size_t(capacity - 1));
    std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
  }
  return int(text.size());
}

CNKTString CNKT_XMLNode::GetXml() { return GetXml(true, false, false); }

CNKTString CNKT_XMLNode::GetXml(bool indented, bool forced, bool sorted) {
  std::u16string text;
  write_all(text, indented, forced, sorted);
  CNKTString result;
  result.Attach(heap_copy(text.data(), text.size()));
  return result;
}

void CNKT_XMLNode::WriteToArray(CNKTTextPieces& pieces, bool indented, bool forced, bool sorted) {
  const std::u16string start = start_tag(indented, forced, sorted);
  pieces.Add(heap_copy(start.data(), start.size()));
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) c->WriteToArray(pieces, indented, forced, sorted);
  const std::u16string end = end_tag(indented, forced);
  pieces.Add(heap_copy(end.data(), end.size()));
}

// ---- Documents ----------------------------------------------------------------------------------------

CNKT_XMLRootNode::CNKT_XMLRootNode() : CNKT_XMLNode(u"xml") {}

CNKT_XMLRootNode::CNKT_XMLRootNode(const CNKT_XMLNode& node) : CNKT_XMLNode(u"xml") { Copy(node); }

CNKT_XMLRootNode::CNKT_XMLRootNode(const CNKT_XMLRootNode& other) : CNKT_XMLNode(u"xml") { Copy(other); }

CNKT_XMLRootNode& CNKT_XMLRootNode::operator=(const CNKT_XMLNode& node) {
  Copy(node);
  return *this;
}

CNKT_XMLRootNode& CNKT_XMLRootNode::operator=(const CNKT_XMLRootNode& other) {
  Copy(other);
  return *this;
}

CNKT_XMLRootNode::~CNKT_XMLRootNode() {
  // The elements point into the document text; they go first.
  RemoveAllChildren();
  free_document_text();
}

void CNKT_XMLRootNode::free_document_text() {
  std::free(const_cast<WCHAR*>(m_documentText));
  m_documentText = nullptr;
}

int CNKT_XMLRootNode::ReadFromStream(const WCHAR* text, bool checkCharacters, bool repair) {
  try {
    return ReadElement(text, checkCharacters, repair);
  } catch (CException* e) {
    e->Delete();  // the class library's exceptions come by pointer
    return -1;
  } catch (...) {
    return -1;
  }
}

void CNKT_XMLRootNode::ReadFromFile(const WCHAR* path, bool checkCharacters, bool repair) {
  ReadCount count(checkCharacters);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw CNKT_XMLException(5, u"The file was not found");
  CNKTString text;
  {
    CNKTUnicodeTextFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
      throw CNKT_XMLException(4, u"The file could not be read or was not Unicode");
    if (!file.ReadAll(text) || text.IsEmpty()) throw CNKT_XMLException(4, u"The file could not be read");
  }
  free_document_text();
  m_documentText = heap_copy(text.Wide(), size_t(text.GetLength()));
  int consumed = 0;
  try {
    consumed = ReadElement(m_documentText, checkCharacters, repair);
  } catch (const CNKT_XMLException&) {
    free_document_text();
    throw;
  }
  if (consumed == 0) throw CNKT_XMLException(7, u"No valid XML was read from the file");
}

void CNKT_XMLRootNode::ReadFromFile(const char* path, bool checkCharacters, bool repair) {
  ReadFromFile(CNKTString(path).Wide(), checkCharacters, repair);
}

bool CNKT_XMLRootNode::WriteToFile(const WCHAR* path, bool indented, bool utf8, bool sorted) {
  CNKTUnicodeTextFile file(utf8 ? TRUE : FALSE);
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  CNKTTextPieces pieces;
  WriteToArray(pieces, indented, false, sorted);
  // Gathered into one write: a large document is thousands of pieces.
  std::string bytes;
  bool encoded = true;
  for (int i = 0; i < pieces.GetSize(); ++i) {
    if (utf8) {
      CNKT_UTF utf;
      utf.SetUTF16(pieces[i]);
      const char* piece = utf.GetUTF8();
      if (piece) bytes += piece;
      else encoded = false;  // a broken surrogate pair has no UTF-8 form
    } else {
      bytes.append(reinterpret_cast<const char*>(pieces[i]), u16len(pieces[i]) * sizeof(WCHAR));
    }
  }
  NKTFreeTextPieces(pieces);
  file.Write(bytes.data(), UINT(bytes.size()));
  file.Close();
  return encoded;
}

bool CNKT_XMLRootNode::WriteToFile(const char* path, bool indented, bool utf8, bool sorted) {
  return WriteToFile(CNKTString(path).Wide(), indented, utf8, sorted);
}
