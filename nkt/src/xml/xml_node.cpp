// The XML tree: elements, their properties and children, paths, merging and hashes.
#include "nkt/xml.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// Decides whether AddProperty refuses line breaks in names and values.
bool nkt_xml_check_characters_now();  // xml_text.cpp

// ---- Properties ---------------------------------------------------------------------------------------

CNKT_XMLProperty::CNKT_XMLProperty() : m_next(nullptr), m_owner(nullptr) {}

// The property belongs to no list yet; the node's add methods set m_next and m_owner.
CNKT_XMLProperty::CNKT_XMLProperty(const WCHAR* name, const CNKTVariant& value)
    : m_value(value), m_name(name), m_next(nullptr), m_owner(nullptr) {
  m_name.TrimLeft();
  m_name.TrimRight();
}

CNKT_XMLProperty::CNKT_XMLProperty(const CNKTVariant& value) : m_value(value), m_next(nullptr), m_owner(nullptr) {}

// The links are copied too, so a fresh copy still points into the source's list. Whoever puts it
// into a node must overwrite m_next and m_owner, as AddPropertyNoCopy and AddPropertyCopy do.
CNKT_XMLProperty::CNKT_XMLProperty(const CNKT_XMLProperty& other)
    : m_value(other.m_value), m_name(other.m_name), m_next(other.m_next), m_owner(other.m_owner) {}

CNKT_XMLProperty& CNKT_XMLProperty::operator=(const CNKT_XMLProperty& other) {
  if (this == &other) return *this;
  m_value = other.m_value;
  m_name = other.m_name;
  m_next = other.m_next;
  m_owner = other.m_owner;
  return *this;
}

CNKT_XMLProperty::~CNKT_XMLProperty() = default;

void CNKT_XMLProperty::SetName(const WCHAR* name) {
  m_name = name;
  m_name.TrimLeft();
  m_name.TrimRight();
}

// Takes over the buffer; the caller must not free it or use it afterwards.
void CNKT_XMLProperty::SetValueText(WCHAR* heapBuffer) {
  CNKTString text;
  text.Attach(heapBuffer);
  // Makes the variant a string first, so that AsString below returns its own m_text and neither a
  // rendering of an older value nor the shared empty string.
  m_value.SetString(CNKTString());
  // The variant keeps its own string; hand the buffer over by swapping it in without a copy.
  CNKTString& held = const_cast<CNKTString&>(m_value.AsString());
  // Detach makes the local string give the buffer up, so that it has one owner when text is
  // destroyed.
  held.Attach(text.Detach());
}

// Properties without a name come before all named ones, and two of them count as equal. Sorting
// needs this: neither may be less than the other.
bool CNKT_XMLProperty::operator<(const CNKT_XMLProperty& other) const {
  if (other.m_name.IsEmpty()) return false;
  if (m_name.IsEmpty()) return true;
  return m_name.CompareNoCase(other.m_name.Wide()) < 0;
}

bool CNKT_XMLProperty::operator>(const CNKT_XMLProperty& other) const {
  if (m_name.IsEmpty()) return false;
  if (other.m_name.IsEmpty()) return true;
  return m_name.CompareNoCase(other.m_name.Wide()) > 0;
}

unsigned int CNKT_XMLProperty::Hash() { return m_value.Hash() ^ m_name.Hash(); }

// ---- Iterators ----------------------------------------------------------------------------------------

CNKT_XMLNode* CNKT_XMLChildIterator::Next() {
  CNKT_XMLNode* node = m_next;
  // Moves on before the node is handed out, so the caller may detach or delete that node, but not
  // the one after it.
  if (node) m_next = node->NextSibling();
  return node;
}

CNKT_XMLPropertyIterator::~CNKT_XMLPropertyIterator() { delete m_copies; }

// Unsorted, this hands out the node's own properties. Sorted, it hands out copies made at the
// first call: changes to them do not reach the node, and they live until the iterator is reset or
// destroyed.
CNKT_XMLProperty* CNKT_XMLPropertyIterator::Next() {
  if (!m_sorted) {
    CNKT_XMLProperty* p = m_next;
    if (p) m_next = p->Next();
    return p;
  }
  if (!m_copies) {
    m_copies = new CNKTArrayEx<CNKT_XMLProperty>;
    for (CNKT_XMLProperty* p = m_next; p; p = p->Next()) m_copies->Add(*p);
    m_copies->Sort(true);
    m_position = 0;
  }
  if (m_position >= m_copies->GetSize()) return nullptr;
  return &m_copies->ElementAt(m_position++);
}

void CNKT_XMLNode::PropertyIterator(CNKT_XMLPropertyIterator& iterator, bool sorted) const {
  // Drops the copies of an earlier run, so one iterator can be used for several nodes in turn.
  delete iterator.m_copies;
  iterator.m_copies = nullptr;
  iterator.m_position = 0;
  iterator.m_node = this;
  iterator.m_next = m_firstProperty;
  // With fewer than two properties there is nothing to sort, so no copies are made and the caller
  // gets the node's own property.
  iterator.m_sorted = sorted && PropertyCount() >= 2;
}

// ---- Nodes --------------------------------------------------------------------------------------------

CNKT_XMLNode::CNKT_XMLNode(const WCHAR* tag)
    : m_documentText(nullptr),
      m_tag(tag),
      m_nextSibling(nullptr),
      m_parent(nullptr),
      m_firstChild(nullptr),
      m_lastChild(nullptr),
      m_firstProperty(nullptr),
      m_sourcePosition(nullptr) {
  m_tag.TrimLeft();
  m_tag.TrimRight();
  AddDefaultProperty();
}

// The delegated constructor sets the pointers first, since Copy begins by freeing the lists they
// lead to.
CNKT_XMLNode::CNKT_XMLNode(const CNKT_XMLNode& other) : CNKT_XMLNode(u"") { Copy(other); }

CNKT_XMLNode& CNKT_XMLNode::operator=(const CNKT_XMLNode& other) {
  Copy(other);
  return *this;
}

CNKT_XMLNode::~CNKT_XMLNode() {
  // True, as a dying node must not be given a new default property.
  RemoveAllProperties(true);
  RemoveAllChildren();
}

void CNKT_XMLNode::OnNodeRead(CNKT_XMLNode*) {}

// Replaces tag, properties and children; this node's own parent and sibling links stay.
void CNKT_XMLNode::Copy(const CNKT_XMLNode& other) {
  if (this == &other) return;
  RemoveAllProperties(true);
  RemoveAllChildren();
  m_tag = other.m_tag;
  // The source's default property comes along as one of the list, so none is made here. Each copy
  // goes to the front, which reverses the order; Hash does not depend on it.
  for (CNKT_XMLProperty* p = other.m_firstProperty; p; p = p->m_next) AddPropertyCopy(p);
  for (CNKT_XMLNode* c = other.m_firstChild; c; c = c->m_nextSibling) AddChild(new CNKT_XMLNode(*c));
}

// Recognises the state that Clear(false) leaves: no tag, no children and a single default property
// holding empty, typed text.
bool CNKT_XMLNode::is_cleared() const {
  if (!m_tag.IsEmpty() || m_firstChild || !m_firstProperty || m_firstProperty->m_next) return false;
  CNKTVariant& value = m_firstProperty->m_value;
  // IsUntyped is asked before AsString, which would end the untyped state. An untyped value is
  // thus refused without being changed.
  return m_firstProperty->IsDefault() && value.Type() == NKTVT_STRING && !value.IsUntyped() &&
         value.AsString().IsEmpty();
}

void CNKT_XMLNode::Clear(bool noDefault) {
  m_tag.Empty();
  RemoveAllProperties(noDefault);
  RemoveAllChildren();
}

// Properties of the other node replace those of the same name here, and children are matched by
// tag and merged in turn. Differing tags change nothing and give false.
bool CNKT_XMLNode::Merge(const CNKT_XMLNode& other) {
  if (m_tag.CompareNoCase(other.m_tag.Wide()) != 0) return false;
  // A node merged into itself already holds all it would add; walking its own lists while adding to
  // them would free what the walk stands on.
  if (&other == this) return true;
  for (CNKT_XMLProperty* p = other.m_firstProperty; p; p = p->m_next) AddProperty(p);
  // Noted before the loop adds any. If this node had no children, two children <a> of the other
  // stay two; if it had some, the second <a> is merged into the first one found.
  const bool hadChildren = m_firstChild != nullptr;
  for (CNKT_XMLNode* c = other.m_firstChild; c; c = c->m_nextSibling) {
    CNKT_XMLNode* own = hadChildren ? GetNodeAtPath(c->m_tag.Wide(), false) : nullptr;
    if (own) own->Merge(*c);
    else AddChild(new CNKT_XMLNode(*c));
  }
  return true;
}

void CNKT_XMLNode::SetTag(const WCHAR* tag) {
  m_tag = tag;
  m_tag.TrimLeft();
  m_tag.TrimRight();
}

// Accepts a to z in either case and the underscore, and after the first character also digits and
// hyphens: "a-2" passes, "2a" does not. An empty name passes, as there is no character to refuse.
bool CNKT_XMLNode::IsValidTagName(const WCHAR* name) {
  CNKTString lower(name);
  lower.MakeLower();
  const char* ansi = lower.AnsiArray();
  for (int i = 0; ansi[i]; ++i) {
    const char c = ansi[i];
    const bool ok = (c >= 'a' && c <= 'z') || c == '_' || (i > 0 && (c == '-' || (c >= '0' && c <= '9')));
    if (!ok) {
      OutputDebugStringW((CNKTString(u"Invalid XML tag syntax - ") + name + u"\n").Wide());
      return false;
    }
  }
  return true;
}

// Nodes link forward only, so this walks from the parent's first child. It gives null for the
// first child and for a node without a parent.
CNKT_XMLNode* CNKT_XMLNode::PreviousSibling() const {
  if (!m_parent) return nullptr;
  for (CNKT_XMLNode* c = m_parent->m_firstChild; c; c = c->m_nextSibling)
    if (c->m_nextSibling == this) return c;
  return nullptr;
}

CNKT_XMLNode* CNKT_XMLNode::Root() {
  CNKT_XMLNode* node = this;
  while (node->m_parent) node = node->m_parent;
  return node;
}

int CNKT_XMLNode::Level() const {
  int level = 0;
  for (const CNKT_XMLNode* n = m_parent; n; n = n->m_parent) ++level;
  return level;
}

// The parent now owns the node and deletes it with its other children. Only the node's own links
// are rewritten, so one that sits under another parent must be detached there first.
CNKT_XMLNode* CNKT_XMLNode::AddChild(CNKT_XMLNode* node) {
  if (!node) return nullptr;
  node->m_parent = this;
  node->m_nextSibling = nullptr;
  if (m_lastChild) m_lastChild->m_nextSibling = node;
  else m_firstChild = node;
  m_lastChild = node;
  return node;
}

// Hands ownership back to the caller. A node that is not a child of this one is left alone and
// gives null.
CNKT_XMLNode* CNKT_XMLNode::DetachChild(CNKT_XMLNode* node) {
  if (!node || node->m_parent != this) return nullptr;
  // Must be found while the node is still linked, since the search runs through the parent's list.
  CNKT_XMLNode* previous = node->PreviousSibling();
  if (previous) previous->m_nextSibling = node->m_nextSibling;
  else m_firstChild = node->m_nextSibling;
  // For an only child previous is null, so first and last both become null.
  if (m_lastChild == node) m_lastChild = previous;
  node->m_parent = nullptr;
  return node;
}

bool CNKT_XMLNode::RemoveChild(CNKT_XMLNode* node) {
  CNKT_XMLNode* detached = DetachChild(node);
  // For a node that is not a child here this is null, and deleting null does nothing.
  delete detached;
  return detached != nullptr;
}

void CNKT_XMLNode::RemoveAllChildren() {
  for (CNKT_XMLNode* c = m_firstChild; c;) {
    // Read before the delete, as the link goes with the node. A child's destructor does not touch
    // the parent's list, so the ends are reset after the loop.
    CNKT_XMLNode* next = c->m_nextSibling;
    delete c;
    c = next;
  }
  m_firstChild = m_lastChild = nullptr;
}

void CNKT_XMLNode::MoveBefore(CNKT_XMLNode* sibling) {
  CNKT_XMLNode* parent = m_parent;
  if (!parent || !sibling || sibling == this || sibling->m_parent != parent) return;
  if (m_nextSibling == sibling) return;
  parent->DetachChild(this);
  // DetachChild has cleared m_parent, so it is set again from the saved pointer.
  m_parent = parent;
  CNKT_XMLNode* previous = sibling->PreviousSibling();
  m_nextSibling = sibling;
  // m_lastChild needs no care here, as sibling still follows. With a, b, c, moving c before a
  // makes DetachChild set it to b, and the order becomes c, a, b.
  if (previous) previous->m_nextSibling = this;
  else parent->m_firstChild = this;
}

void CNKT_XMLNode::MoveAfter(CNKT_XMLNode* sibling) {
  CNKT_XMLNode* parent = m_parent;
  if (!parent || !sibling || sibling == this || sibling->m_parent != parent) return;
  if (sibling->m_nextSibling == this) return;
  parent->DetachChild(this);
  m_parent = parent;
  m_nextSibling = sibling->m_nextSibling;
  sibling->m_nextSibling = this;
  // Here the moved node can become the last one, and AddChild would append in the wrong place if
  // m_lastChild still named sibling.
  if (parent->m_lastChild == sibling) parent->m_lastChild = this;
}

int CNKT_XMLNode::ChildCount() const {
  int n = 0;
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) ++n;
  return n;
}

CNKT_XMLNode* CNKT_XMLNode::GetChild(const WCHAR* tag) const {
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling)
    if (c->m_tag.CompareNoCase(tag) == 0) return c;
  return nullptr;
}

// Steps are tags below this node, and the first child with a matching tag is taken. An empty path
// gives this node, and a trailing slash is ignored. With create, missing steps are added on the
// way, so "x/y" can add two nodes.
CNKT_XMLNode* CNKT_XMLNode::GetNodeAtPath(const WCHAR* path, bool create) {
  CNKTString rest(path);
  rest.TrimLeft();
  rest.TrimRight();
  rest.TrimRight(u'/');
  CNKT_XMLNode* node = this;
  while (!rest.IsEmpty()) {
    const WCHAR* slash = u16chr(rest.Wide(), u'/');
    CNKTString step = slash ? CNKTString(rest.Wide(), int(slash - rest.Wide())) : rest;
    rest = slash ? CNKTString(slash + 1) : CNKTString();
    CNKT_XMLNode* child = node->GetChild(step.Wide());
    if (!child) {
      if (!create) return nullptr;
      child = node->AddChild(new CNKT_XMLNode(step.Wide()));
    }
    node = child;
  }
  return node;
}

// The root's tag is left out unless the node is the root itself: b under a under the root gives
// "a/b", a path that starts from the root.
CNKTString CNKT_XMLNode::GetPath() const {
  if (!m_parent) return m_tag;
  CNKTString path = m_tag;
  for (const CNKT_XMLNode* n = m_parent; n->m_parent; n = n->m_parent) path = n->m_tag + u"/" + path;
  return path;
}

// Visits a node before its children, and a false from the callback ends the whole walk. The
// callback must not delete the node it is given, because its children and next sibling are read
// afterwards.
bool CNKT_XMLNode::ForEachDescendant(NKTXmlNodeCallback callback, void* userData) {
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) {
    if (!callback(c, userData)) return false;
    if (!c->ForEachDescendant(callback, userData)) return false;
  }
  return true;
}

// ---- Property list ------------------------------------------------------------------------------------

CNKT_XMLProperty* CNKT_XMLNode::AddProperty(const CNKT_XMLProperty* property) {
  if (!property) return nullptr;
  if (nkt_xml_check_characters_now()) {
    // AsString ends the untyped state and may rewrite the text, so it runs on a copy and the
    // property given stays as it was.
    CNKT_XMLProperty probe(*property);
    const CNKTString& value = probe.GetValue().AsString();
    for (const CNKTString* text : {&property->Name(), &value})
      if (u16chr(text->Wide(), u'\n') || u16chr(text->Wide(), u'\r')) throw CNKT_XMLException(9, text->Wide());
  }
  // The copy is made before the property of that name goes: the property given may be that one.
  return AddPropertyNoCopy(new CNKT_XMLProperty(*property));
}

// The node takes ownership and keeps one property per name by removing an older one first. The
// property must not already be in this node, or that removal would delete it.
CNKT_XMLProperty* CNKT_XMLNode::AddPropertyNoCopy(CNKT_XMLProperty* property) {
  if (!property) return nullptr;
  RemoveProperty(property->Name().Wide());
  property->m_next = m_firstProperty;
  property->m_owner = this;
  m_firstProperty = property;
  return property;
}

// Looks neither for a property of the same name nor for line breaks. It suits Copy, which fills an
// emptied node from a list that already exists.
CNKT_XMLProperty* CNKT_XMLNode::AddPropertyCopy(const CNKT_XMLProperty* property) {
  if (!property) return nullptr;
  CNKT_XMLProperty* copy = new CNKT_XMLProperty(*property);
  copy->m_next = m_firstProperty;
  copy->m_owner = this;
  m_firstProperty = copy;
  return copy;
}

CNKT_XMLProperty* CNKT_XMLNode::AddDefaultProperty() {
  // An empty name and an empty text hold no line break, so the checked add has nothing to refuse;
  // every element gets one, so it is made in place rather than copied.
  CNKT_XMLProperty* property = new CNKT_XMLProperty();
  property->GetValue().SetString(CNKTString());
  return AddPropertyNoCopy(property);
}

bool CNKT_XMLNode::RemoveProperty(const WCHAR* name) {
  // Walks the links instead of the properties, so removing the first one changes m_firstProperty
  // without a special case.
  for (CNKT_XMLProperty** link = &m_firstProperty; *link; link = &(*link)->m_next) {
    if ((*link)->m_name.CompareNoCase(name) == 0) {
      CNKT_XMLProperty* gone = *link;
      *link = gone->m_next;
      delete gone;
      return true;
    }
  }
  return false;
}

void CNKT_XMLNode::RemoveAllProperties(bool noDefault) {
  for (CNKT_XMLProperty* p = m_firstProperty; p;) {
    CNKT_XMLProperty* next = p->m_next;
    delete p;
    p = next;
  }
  m_firstProperty = nullptr;
  if (!noDefault) AddDefaultProperty();
}

// An empty name finds the default property, which is stored without one.
CNKT_XMLProperty* CNKT_XMLNode::GetNamedProperty(const WCHAR* name) const {
  for (CNKT_XMLProperty* p = m_firstProperty; p; p = p->m_next)
    if (p->m_name.CompareNoCase(name) == 0) return p;
  return nullptr;
}

int CNKT_XMLNode::PropertyCount() const {
  int n = 0;
  for (CNKT_XMLProperty* p = m_firstProperty; p; p = p->m_next) ++n;
  return n;
}

// The pointers lead to the node's own properties and hold only until one of them is removed.
// Properties whose names compare equal keep their list order.
std::vector<CNKT_XMLProperty*> CNKT_XMLNode::ordered_properties(bool sorted) const {
  std::vector<CNKT_XMLProperty*> list;
  for (CNKT_XMLProperty* p = m_firstProperty; p; p = p->m_next) list.push_back(p);
  // Sorting pointers leaves the node's own order alone, as sorting copies would.
  if (sorted && list.size() >= 2)
    std::stable_sort(list.begin(), list.end(), [](const CNKT_XMLProperty* a, const CNKT_XMLProperty* b) { return *a < *b; });
  return list;
}

// ---- Hashes -------------------------------------------------------------------------------------------

unsigned int CNKT_XMLNode::Hash() {
  unsigned int result = m_tag.Hash();
  std::vector<int> props, children;
  for (CNKT_XMLProperty* p = m_firstProperty; p; p = p->m_next) props.push_back(int(p->Hash()));
  for (CNKT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) children.push_back(int(c->Hash()));
  // Sorted hashes make the result independent of the order of properties and children. They are
  // sorted as signed numbers; an unsigned sort would order them differently and so change the
  // hash.
  std::sort(props.begin(), props.end());
  std::sort(children.begin(), children.end());
  unsigned int k = 0;
  for (const std::vector<int>* list : {&props, &children}) {
    for (int v : *list) {
      const unsigned int u = unsigned(v), r = k % 32;
      // Each value is rotated left by its position, so two equal ones do not simply cancel out:
      // 0x80000001 at position 1 becomes 3. Position 0 is taken separately, as shifting by 32 bits
      // is undefined.
      result ^= r ? (u << r) | (u >> (32 - r)) : u;
      ++k;
    }
  }
  return result;
}

// Makes texts that differ in case, in space against tab or in the order of lines come out alike.
// "B x" and "a", each ended by a newline, give "ab.x".
CNKTString NKTNormalizeXmlForHash(const CNKTString& xml) {
  CNKTString lower = xml;
  lower.MakeLower();
  std::u16string text(lower.Wide());
  for (WCHAR& c : text)
    if (c == u' ' || c == u'\t') c = u'.';
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t nl = text.find(u'\n'); nl != std::u16string::npos; nl = text.find(u'\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::u16string joined;
  for (const auto& line : lines) joined += line;
  return CNKTString(joined.c_str());
}

unsigned int CNKT_XMLNode::HashText() {
  const CNKTString normal = NKTNormalizeXmlForHash(GetXml(true, false, true));
  // The CRC runs over bytes, so the length in characters is multiplied by their size.
  return NKTCrc32(normal.Wide(), unsigned(normal.GetLength()) * sizeof(WCHAR));
}

void NKTFreeTextPieces(CNKTTextPieces& pieces) {
  // The pieces must come from malloc, as free releases them. Emptying the array afterwards leaves
  // no dangling pointers, and a second call does nothing.
  for (int i = 0; i < pieces.GetSize(); ++i) std::free(pieces[i]);
  pieces.RemoveAll();
}
