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

// Elements nest at most this deep in a text being read (the read's own element is level 1). The
// reader, the writers, copies and hashes all walk the tree by recursion; a bound here keeps every
// tree made from outside text within the stack, and no document of the system comes near it.
constexpr int kMostReadLevels = 256;
thread_local int t_readLevels = 0;  // of the elements being read on this thread

struct ReadLevel {
  ReadLevel() { ++t_readLevels; }
  ~ReadLevel() { --t_readLevels; }
  ReadLevel(const ReadLevel&) = delete;
  ReadLevel& operator=(const ReadLevel&) = delete;
};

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

// The reader and writer scan every character of a document: these stay inline rather than going
// through the text layer's calls.
inline const WCHAR* find_char(const WCHAR* p, WCHAR c) {
  for (; *p; ++p)
    if (*p == c) return p;
  return nullptr;
}

inline const WCHAR* find_char(const WCHAR* p, const WCHAR* end, WCHAR c) {
  for (; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
}

const WCHAR* find_text(const WCHAR* from, const WCHAR* what) {
  const size_t n = u16len(what);
  for (const WCHAR* p = from; *p; ++p)
    if (*p == what[0] && u16ncmp(p, what, n) == 0) return p;
  return nullptr;
}

bool starts_with(const WCHAR* p, const WCHAR* what) { return u16ncmp(p, what, u16len(what)) == 0; }

struct Entity {
  const WCHAR* text;
  int length;
  WCHAR ch;
};
const Entity kEntities[] = {
    {u"&quot;", 6, u'"'}, {u"&apos;", 6, u'\''}, {u"&lt;", 4, u'<'}, {u"&gt;", 4, u'>'}, {u"&amp;", 5, u'&'},
};

// The entity's character when the text at p (before end) begins with one, matched exactly, else 0.
inline WCHAR entity_at(const WCHAR* p, const WCHAR* end) {
  for (const Entity& e : kEntities)
    if (end - p >= e.length && std::memcmp(p, e.text, size_t(e.length) * sizeof(WCHAR)) == 0) return e.ch;
  return 0;
}

// A fresh heap copy of [s, end) with the five entities decoded. The entities cannot overlap and none
// decodes to a character that begins another, so one pass from the left gives what replacing each
// entity in turn ("&amp;" last) gives: '&amp;lt;' stays '&lt;'.
WCHAR* decoded_copy(const WCHAR* s, const WCHAR* end) {
  auto* out = static_cast<WCHAR*>(std::malloc((size_t(end - s) + 1) * sizeof(WCHAR)));
  if (!out) AfxThrowMemoryException();
  WCHAR* w = out;
  while (s < end) {
    if (*s == u'&') {
      if (const WCHAR ch = entity_at(s, end)) {
        *w++ = ch;
        s += ch == u'&' ? 5 : (ch == u'<' || ch == u'>') ? 4 : 6;
        continue;
      }
    }
    *w++ = *s++;
  }
  *w = 0;
  return out;
}

// The text is an entity, compared ignoring case.
bool is_entity_no_case(const WCHAR* s, int n) {
  for (const Entity& e : kEntities) {
    if (e.length != n) continue;
    int i = 0;
    while (i < n && (s[i] == e.text[i] || u16tolower(s[i]) == u16tolower(e.text[i]))) ++i;
    if (i == n) return true;
  }
  return false;
}

// The well-formedness a tag needs to be read: balanced quotes and angle brackets, and every '&' the
// start of one of the five entities.
bool tag_is_valid(const WCHAR* s, int n) {
  int quotes = 0, opens = 0, closes = 0;
  for (int i = 0; i < n; ++i) {
    quotes += s[i] == u'"';
    opens += s[i] == u'<';
    closes += s[i] == u'>';
  }
  if (quotes % 2 != 0 || opens != closes) return false;
  const WCHAR* end = s + n;
  for (const WCHAR* amp = find_char(s, end, u'&'); amp; amp = find_char(amp + 1, end, u'&')) {
    const WCHAR* semi = find_char(amp, end, u';');
    if (!semi || !is_entity_no_case(amp, int(semi - amp) + 1)) return false;
  }
  return true;
}

// The tag text without leading '<', '/' and blanks and trailing '>', '/' and blanks.
void strip_tag(const WCHAR* s, int n, const WCHAR*& first, const WCHAR*& last) {
  first = s;
  last = s + n;
  while (first < last && (*first == u'<' || *first == u'/' || *first == u' ')) ++first;
  while (last > first && (last[-1] == u'>' || last[-1] == u'/' || last[-1] == u' ')) --last;
}

// The tag name: the stripped text up to its first blank.
void tag_name(const WCHAR* s, int n, const WCHAR*& name, int& length) {
  const WCHAR *first, *last;
  strip_tag(s, n, first, last);
  const WCHAR* blank = find_char(first, last, u' ');
  name = first;
  length = int((blank ? blank : last) - first);
}

bool equals_no_case(const WCHAR* a, int n, const CNKTString& b) {
  if (b.GetLength() != n) return false;
  const WCHAR* s = b.Wide();
  for (int i = 0; i < n; ++i)
    if (a[i] != s[i] && u16tolower(a[i]) != u16tolower(s[i])) return false;
  return true;
}

// Makes an untyped text value, or with the type-prefix switch on, a value of the prefixed type.
CNKT_XMLProperty* make_value_property(WCHAR* heapText) {
  CNKT_XMLProperty* property = new CNKT_XMLProperty();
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

// Names and tags of a document read are kept in buffers of their own size: a large document holds
// hundreds of thousands of them, and they are seldom edited afterwards.
void keep_trimmed(CNKTString& out, const WCHAR* first, const WCHAR* last) {
  out.Attach(heap_copy(first, size_t(last - first)));
  out.TrimLeft();
  out.TrimRight();
}

// The text escaped as XmlEncode without high characters escapes it: each of the five characters by
// its entity, everything else as it is.
void append_escaped(std::u16string& out, const CNKTString& text) {
  const WCHAR* s = text.Wide();
  const WCHAR* end = s + text.GetLength();
  const WCHAR* run = s;
  for (; s < end; ++s) {
    const WCHAR* entity;
    switch (*s) {
      case u'&': entity = u"&amp;"; break;
      case u'"': entity = u"&quot;"; break;
      case u'\'': entity = u"&apos;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      default: continue;
    }
    out.append(run, size_t(s - run));
    out += entity;
    run = s + 1;
  }
  out.append(run, size_t(end - run));
}

}  // namespace

bool nkt_xml_check_characters_now() { return g_readInProgress.load() > 0; }
bool NKTXmlReadInProgress() { return g_readInProgress.load() > 0; }

// ---- Reading ------------------------------------------------------------------------------------------

CNKTString CNKT_XMLNode::TagNameOf(const CNKTString& tagText) {
  const WCHAR* name;
  int length;
  tag_name(tagText.Wide(), tagText.GetLength(), name, length);
  return CNKTString(name, length);
}

void CNKT_XMLNode::ValidateTag(const CNKTString& tagText) {
  if (!tag_is_valid(tagText.Wide(), tagText.GetLength())) throw CNKT_XMLException(1, tagText.Wide());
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

// The tag stays where it lies in the text; only a tag that had to be mended is copied.
void CNKT_XMLNode::read_tag(const WCHAR*& position, bool repair, TagText& tag) const {
  const WCHAR* start = position;
  const WCHAR* p = find_char(position, u'<');
  if (!p) throw CNKT_XMLException(2, start);
  while (p[1] == u'?') {
    const WCHAR* end = find_text(p, u"?>");
    if (!end) throw CNKT_XMLException(3, start);
    p = find_char(end + 2, u'<');
    if (!p) throw CNKT_XMLException(2, start);
  }
  while (starts_with(p, u"<!--")) {
    const WCHAR* end = find_text(p, u"-->");
    if (!end) throw CNKT_XMLException(3, start);
    p = find_char(end + 3, u'<');
    if (!p) throw CNKT_XMLException(2, start);
  }
  const WCHAR* close = find_char(p, u'>');
  if (!close) throw CNKT_XMLException(3, start);
  tag.text = p;
  tag.length = int(close - p) + 1;
  position = close + 1;
  if (!repair || tag_is_valid(tag.text, tag.length)) return;
  tag.repaired = RepairTag(CNKTString(tag.text, tag.length));
  tag.text = tag.repaired.Wide();
  tag.length = tag.repaired.GetLength();
  ValidateTag(tag.repaired);
}

void CNKT_XMLNode::parse_start_tag(const TagText& tag) {
  const WCHAR *first, *last;
  strip_tag(tag.text, tag.length, first, last);
  const WCHAR* blank = find_char(first, last, u' ');
  keep_trimmed(m_tag, first, blank ? blank : last);
  if (!blank) return;
  const auto malformed = [&tag]() { return CNKT_XMLException(1, CNKTString(tag.text, tag.length).Wide()); };
  for (const WCHAR* s = blank + 1; s < last;) {
    const WCHAR* eq = find_char(s, last, u'=');
    if (!eq) throw malformed();
    const WCHAR* open = find_char(eq, last, u'"');
    const WCHAR* close = open ? find_char(open + 1, last, u'"') : nullptr;
    if (!close) throw malformed();
    CNKT_XMLProperty* property = make_value_property(decoded_copy(open + 1, close));
    if (eq > s) keep_trimmed(property->m_name, s, eq);
    AddPropertyNoCopy(property);
    s = close + 1;
    while (s < last && u16isspace(*s)) ++s;
  }
}

int CNKT_XMLNode::ReadElement(const WCHAR* text, bool checkCharacters, bool repair) {
  const int consumed = read_element_body(text, checkCharacters, repair, nullptr, nullptr);
  // The count is already back down here: the outermost element is reported as read, not in reading.
  Root()->OnNodeRead(this);
  return consumed;
}

// startTag, when given, is the element's start tag already read (and checked) by the parent, and
// afterStartTag where the text goes on behind it.
int CNKT_XMLNode::read_element_body(const WCHAR* text, bool checkCharacters, bool repair, TagText* startTag,
                                    const WCHAR* afterStartTag) {
  ReadCount count(checkCharacters);
  ReadLevel level;
  // Children are made fresh for each element read: no need to clear them again.
  if (!is_cleared()) Clear();
  const WCHAR* position = text;
  TagText tag;
  if (startTag) position = afterStartTag;
  else read_tag(position, repair, tag);
  const TagText& start = startTag ? *startTag : tag;
  SetSourcePosition(text);
  parse_start_tag(start);
  if (start.length >= 2 && start.text[start.length - 2] == u'/') return int(position - text);
  std::u16string collected;  // the element's text pieces, joined
  for (;;) {
    const WCHAR* passStart = position;
    if (const WCHAR* lt = find_char(position, u'<')) {
      // Leading white space would be trimmed from the joined text anyway.
      if (collected.empty())
        while (position < lt && u16isspace(*position)) ++position;
      collected.append(position, size_t(lt - position));
    }
    read_tag(position, repair, tag);
    if (tag.length > 1 && tag.text[1] == u'/') {
      const WCHAR* name;
      int length;
      tag_name(tag.text, tag.length, name, length);
      if (equals_no_case(name, length, m_tag)) break;
    }
    // A text nested deeper than the bound is refused as a malformed tag, the tag that went too deep.
    if (t_readLevels >= kMostReadLevels)
      throw CNKT_XMLException(1, std::u16string(tag.text, size_t(tag.length)).c_str());
    CNKT_XMLNode* child = AddChild(new CNKT_XMLNode(u""));
    // Children always read with repair on: a tag read here without it has not been checked yet, so
    // the child reads it again itself.
    const int used = repair ? child->read_element_body(passStart, checkCharacters, true, &tag, position)
                            : child->read_element_body(passStart, checkCharacters, true, nullptr, nullptr);
    child->Root()->OnNodeRead(child);
    position = passStart + used;
  }
  size_t n = collected.size();
  while (n > 0 && u16isspace(collected[n - 1])) --n;
  if (n > 0) AddPropertyNoCopy(make_value_property(decoded_copy(collected.data(), collected.data() + n)));
  return int(position - text);
}

// ---- Writing ------------------------------------------------------------------------------------------

bool CNKT_XMLNode::start_tag(std::u16string& out, int level, bool indented, bool forced, bool sorted) {
  if (indented) out.append(size_t(level), u'\t');
  out += u'<';
  out.append(m_tag.Wide(), size_t(m_tag.GetLength()));
  const auto attribute = [&out](CNKT_XMLProperty* p) {
    if (p->IsDefault()) return;
    out += u' ';
    out.append(p->Name().Wide(), size_t(p->Name().GetLength()));
    out += u"=\"";
    if (g_typePrefixes) {
      out += CNKTVariant::TypeName(p->GetValue().Type());
      out += u':';
    }
    append_escaped(out, p->GetValue().AsString());
    out += u'"';
  };
  if (sorted) {
    for (CNKT_XMLProperty* p : ordered_properties(true)) attribute(p);
  } else {
    for (CNKT_XMLProperty* p = m_firstProperty; p; p = p->Next()) attribute(p);
  }
  CNKT_XMLProperty* def = nullptr;
  for (CNKT_XMLProperty* p = m_firstProperty; p && !def; p = p->Next())
    if (p->IsDefault()) def = p;
  const CNKTString* text = def ? &def->GetValue().AsString() : nullptr;
  const bool hasText = text && !text->IsEmpty();
  const bool open = hasText || m_firstChild || forced;
  if (open) {
    out += u'>';
    if (hasText) {
      if (g_typePrefixes) {
        out += CNKTVariant::TypeName(def->GetValue().Type());
        out += u':';
      }
      append_escaped(out, *text);
    }
    if (indented && m_firstChild) out += u"\r\n";
  }
  return open;
}

void CNKT_XMLNode::end_tag(std::u16string& out, int level, bool open, bool indented) {
  if (open) {
    if (indented && m_firstChild) out.append(size_t(level), u'\t');
    out += u"</";
    out.append(m_tag.Wide(), size_t(m_tag.GetLength()));
    out += u'>';
  } else {
    out += u"/>";
  }
  if (indented) out += u"\r\n";
}

void CNKT_XMLNode::write_all(std::u16string& out, int level, bool indented, bool forced, bool sorted) {
  const bool open = start_tag(out, level, indented, forced, sorted);
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) c->write_all(out, level + 1, indented, forced, sorted);
  end_tag(out, level, open, indented);
}

int CNKT_XMLNode::WriteElement(WCHAR* buffer, int capacity, bool indented, bool forced, bool sorted) {
  std::u16string text;
  write_all(text, Level(), indented, forced, sorted);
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
  write_all(text, Level(), indented, forced, sorted);
  CNKTString result;
  result.Attach(heap_copy(text.data(), text.size()));
  return result;
}

void CNKT_XMLNode::write_pieces(CNKTTextPieces& pieces, std::u16string& scratch, int level, bool indented,
                                bool forced, bool sorted) {
  scratch.clear();
  const bool open = start_tag(scratch, level, indented, forced, sorted);
  pieces.Add(heap_copy(scratch.data(), scratch.size()));
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling)
    c->write_pieces(pieces, scratch, level + 1, indented, forced, sorted);
  scratch.clear();
  end_tag(scratch, level, open, indented);
  pieces.Add(heap_copy(scratch.data(), scratch.size()));
}

void CNKT_XMLNode::WriteToArray(CNKTTextPieces& pieces, bool indented, bool forced, bool sorted) {
  std::u16string scratch;
  write_pieces(pieces, scratch, Level(), indented, forced, sorted);
}

// The pieces of WriteToArray, handed to a sink one by one as they are made.
template <class Sink>
void CNKT_XMLNode::write_through(Sink& sink, std::u16string& scratch, int level, bool indented, bool sorted) {
  scratch.clear();
  const bool open = start_tag(scratch, level, indented, false, sorted);
  sink.piece(scratch);
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) c->write_through(sink, scratch, level + 1, indented, sorted);
  scratch.clear();
  end_tag(scratch, level, open, indented);
  sink.piece(scratch);
}

namespace {

// Gathers encoded pieces and writes them in blocks: a large document is many thousands of pieces,
// and never needs to be held whole.
class PieceFileSink {
 public:
  PieceFileSink(CNKTUnicodeTextFile& file, bool utf8) : m_file(file), m_utf8(utf8) {}
  void piece(const std::u16string& text) {
    // A piece ends at its first zero character, as a terminated piece of WriteToArray does.
    const size_t n = std::char_traits<char16_t>::length(text.c_str());
    if (m_utf8) {
      CNKT_UTF utf;
      utf.SetUTF16(text.c_str());
      if (const char* bytes = utf.GetUTF8()) m_bytes += bytes;
      else m_encoded = false;  // a broken surrogate pair has no UTF-8 form
    } else {
      m_bytes.append(reinterpret_cast<const char*>(text.data()), n * sizeof(WCHAR));
    }
    if (m_bytes.size() >= kBlock) flush();
  }
  void flush() {
    if (!m_bytes.empty()) m_file.Write(m_bytes.data(), UINT(m_bytes.size()));
    m_bytes.clear();
  }
  bool encoded() const { return m_encoded; }

 private:
  static constexpr size_t kBlock = 256 * 1024;
  CNKTUnicodeTextFile& m_file;
  bool m_utf8;
  bool m_encoded = true;
  std::string m_bytes;
};

}  // namespace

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
  // The text read is a fresh buffer of its own: it becomes the document text as it is.
  m_documentText = text.Detach();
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
  PieceFileSink sink(file, utf8);
  std::u16string scratch;
  write_through(sink, scratch, Level(), indented, sorted);
  sink.flush();
  file.Close();
  return sink.encoded();
}

bool CNKT_XMLRootNode::WriteToFile(const char* path, bool indented, bool utf8, bool sorted) {
  return WriteToFile(CNKTString(path).Wide(), indented, utf8, sorted);
}
