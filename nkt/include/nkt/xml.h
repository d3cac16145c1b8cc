#pragma once
// The library's XML document model: elements with a tag, children and named typed properties. An
// element's attributes and its text are both properties; the text is the property with the empty
// name (the default property), so every value is reached by name. Tag and property names compare
// without regard to case.
#include "nkt/exceptions.h"
#include "nkt/variant.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Sorts in place with the elements' own < and >; not stable.
template <class T>
void NKTQuickSort(T* elements, int count, bool ascending) {
  if (count < 2) return;
  int low = 0, high = count - 1;
  const T pivot = elements[(low + high) / 2];
  int i = low, j = high;
  while (i <= j) {
    if (ascending) {
      while (elements[i] < pivot) ++i;
      while (elements[j] > pivot) --j;
    } else {
      while (elements[i] > pivot) ++i;
      while (elements[j] < pivot) --j;
    }
    if (i <= j) {
      if (i != j) std::swap(elements[i], elements[j]);
      ++i;
      --j;
    }
  }
  if (j > low) NKTQuickSort(elements, j + 1, ascending);
  if (i < high) NKTQuickSort(elements + i, high - i + 1, ascending);
}

// A growing array that can sort itself.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CNKTArrayEx {
 public:
  CNKTArrayEx() = default;
  virtual ~CNKTArrayEx() = default;

  int GetSize() const { return int(m_items.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return m_items.empty(); }
  int Add(ARG_TYPE item) {
    m_items.push_back(item);
    return GetSize() - 1;
  }
  TYPE& operator[](int index) { return m_items[size_t(index)]; }
  const TYPE& operator[](int index) const { return m_items[size_t(index)]; }
  TYPE& ElementAt(int index) { return m_items[size_t(index)]; }
  const TYPE& GetAt(int index) const { return m_items[size_t(index)]; }
  void SetAt(int index, ARG_TYPE item) { m_items[size_t(index)] = item; }
  TYPE* GetData() { return m_items.data(); }
  void RemoveAll() { m_items.clear(); }
  void Sort(bool ascending = true) { NKTQuickSort(m_items.data(), GetSize(), ascending); }

 private:
  std::vector<TYPE> m_items;
};

class CNKT_XMLNode;

class CNKT_XMLProperty : public CNKTFixAlloc {
 public:
  CNKT_XMLProperty();
  CNKT_XMLProperty(const WCHAR* name, const CNKTVariant& value);
  explicit CNKT_XMLProperty(const CNKTVariant& value);
  CNKT_XMLProperty(const CNKT_XMLProperty& other);
  CNKT_XMLProperty& operator=(const CNKT_XMLProperty& other);
  virtual ~CNKT_XMLProperty();

  const CNKTString& Name() const { return m_name; }
  const char* NameAnsi() const { return m_name.AnsiArray(); }
  void SetName(const WCHAR* name);
  bool IsDefault() const { return m_name.IsEmpty(); }

  CNKTVariant& GetValue() { return m_value; }
  void SetValue(const CNKTVariant& value) { m_value = value; }
  // Takes over a buffer of the C run-time heap as the (string) value, without copying.
  void SetValueText(WCHAR* heapBuffer);

  bool operator<(const CNKT_XMLProperty& other) const;
  bool operator>(const CNKT_XMLProperty& other) const;
  unsigned int Hash();

  CNKT_XMLProperty* Next() const { return m_next; }
  CNKT_XMLNode* Owner() const { return m_owner; }

 private:
  friend class CNKT_XMLNode;
  CNKTVariant m_value;
  CNKTString m_name;
  CNKT_XMLProperty* m_next;
  CNKT_XMLNode* m_owner;
};

class CNKT_XMLChildIterator {
 public:
  CNKT_XMLChildIterator() = default;
  CNKT_XMLNode* Next();

 private:
  friend class CNKT_XMLNode;
  CNKT_XMLNode* m_next = nullptr;
};

class CNKT_XMLPropertyIterator {
 public:
  CNKT_XMLPropertyIterator() = default;
  CNKT_XMLPropertyIterator(const CNKT_XMLPropertyIterator&) = delete;
  CNKT_XMLPropertyIterator& operator=(const CNKT_XMLPropertyIterator&) = delete;
  ~CNKT_XMLPropertyIterator();
  CNKT_XMLProperty* Next();

 private:
  friend class CNKT_XMLNode;
  bool m_sorted = false;
  CNKT_XMLProperty* m_next = nullptr;
  const CNKT_XMLNode* m_node = nullptr;
  CNKTArrayEx<CNKT_XMLProperty>* m_copies = nullptr;
  int m_position = 0;
};

// Pieces of written XML text: separately allocated, terminated wide texts.
using CNKTTextPieces = CNKTArrayEx<WCHAR*, WCHAR*>;
void NKTFreeTextPieces(CNKTTextPieces& pieces);

// True while a read with character checking runs on any thread.
bool NKTXmlReadInProgress();
// Lower-cased, blanks and tabs as '.', "\n"-ended lines sorted and joined: the form HashText hashes.
CNKTString NKTNormalizeXmlForHash(const CNKTString& xml);

using NKTXmlNodeCallback = bool (*)(CNKT_XMLNode* node, void* userData);

class CNKT_XMLNode : public CNKTFixAlloc {
 public:
  explicit CNKT_XMLNode(const WCHAR* tag = u"");
  CNKT_XMLNode(const CNKT_XMLNode& other);
  CNKT_XMLNode& operator=(const CNKT_XMLNode& other);
  virtual ~CNKT_XMLNode();
  // Called on the topmost ancestor after each element has been read, children before parents.
  virtual void OnNodeRead(CNKT_XMLNode* node);

  void Copy(const CNKT_XMLNode& other);
  void Clear(bool noDefault = false);
  bool Merge(const CNKT_XMLNode& other);

  // ---- Tag ----
  const CNKTString& Tag() const { return m_tag; }
  const char* TagAnsi() const { return m_tag.AnsiArray(); }
  void SetTag(const WCHAR* tag);
  static bool IsValidTagName(const WCHAR* name);

  // ---- Tree ----
  CNKT_XMLNode* Parent() const { return m_parent; }
  CNKT_XMLNode* NextSibling() const { return m_nextSibling; }
  CNKT_XMLNode* PreviousSibling() const;
  CNKT_XMLNode* Root();
  int Level() const;
  CNKT_XMLNode* AddChild(CNKT_XMLNode* node);
  CNKT_XMLNode* DetachChild(CNKT_XMLNode* node);
  bool RemoveChild(CNKT_XMLNode* node);
  void RemoveAllChildren();
  void MoveBefore(CNKT_XMLNode* sibling);
  void MoveAfter(CNKT_XMLNode* sibling);
  int ChildCount() const;
  CNKT_XMLNode* GetChild(const WCHAR* tag) const;
  CNKT_XMLNode* GetNodeAtPath(const WCHAR* path, bool create);
  CNKTString GetPath() const;
  bool ForEachDescendant(NKTXmlNodeCallback callback, void* userData);
  void ChildIterator(CNKT_XMLChildIterator& iterator) const { iterator.m_next = m_firstChild; }
  CNKT_XMLNode* FirstChild() const { return m_firstChild; }
  CNKT_XMLNode* LastChild() const { return m_lastChild; }
  const WCHAR* SourcePosition() const { return m_sourcePosition; }
  void SetSourcePosition(const WCHAR* position) { m_sourcePosition = position; }

  // ---- Properties ----
  CNKT_XMLProperty* AddProperty(const CNKT_XMLProperty* property);
  CNKT_XMLProperty* AddPropertyNoCopy(CNKT_XMLProperty* property);
  CNKT_XMLProperty* AddPropertyCopy(const CNKT_XMLProperty* property);
  CNKT_XMLProperty* AddDefaultProperty();
  bool RemoveProperty(const WCHAR* name);
  void RemoveAllProperties(bool noDefault = false);
  CNKT_XMLProperty* GetNamedProperty(const WCHAR* name) const;
  CNKT_XMLProperty* GetDefaultProperty() const { return GetNamedProperty(u""); }
  int PropertyCount() const;
  void PropertyIterator(CNKT_XMLPropertyIterator& iterator, bool sorted) const;

  // ---- Hashes ----
  unsigned int Hash();
  unsigned int HashText();

  // ---- Text ----
  // Reads one element and everything inside it; returns the characters consumed from text.
  int ReadElement(const WCHAR* text, bool checkCharacters, bool repair);
  CNKTString GetXml();
  CNKTString GetXml(bool indented, bool forced, bool sorted);
  // Writes at most capacity - 1 characters and a terminator; capacity 0 only measures.
  int WriteElement(WCHAR* buffer, int capacity, bool indented, bool forced, bool sorted);
  void WriteToArray(CNKTTextPieces& pieces, bool indented, bool forced, bool sorted);

  // Pieces of the reader, public for the tests of damaged text.
  static CNKTString TagNameOf(const CNKTString& tagText);
  static void ValidateTag(const CNKTString& tagText);  // raises code 1
  static CNKTString RepairTag(const CNKTString& tagText);

 protected:
  const WCHAR* m_documentText;  // used by CNKT_XMLRootNode only
  // Hands the pieces of WriteToArray (not forced) to the sink's piece() one by one as they are made.
  template <class Sink>
  void write_through(Sink& sink, std::u16string& scratch, int level, bool indented, bool sorted);

 private:
  // A tag as read: a stretch of the text being read, or of the repaired copy when it had to be mended.
  struct TagText {
    const WCHAR* text = nullptr;
    int length = 0;
    CNKTString repaired;
  };
  void read_tag(const WCHAR*& position, bool repair, TagText& tag) const;
  void parse_start_tag(const TagText& tag);
  bool is_cleared() const;  // as Clear() leaves a node
  int read_element_body(const WCHAR* text, bool checkCharacters, bool repair, TagText* startTag,
                        const WCHAR* afterStartTag);
  // Both return whether the element is written open (text, children or forced) with a separate end tag.
  bool start_tag(std::u16string& out, int level, bool indented, bool forced, bool sorted);
  void end_tag(std::u16string& out, int level, bool open, bool indented);
  void write_all(std::u16string& out, int level, bool indented, bool forced, bool sorted);
  void write_pieces(CNKTTextPieces& pieces, std::u16string& scratch, int level, bool indented, bool forced,
                    bool sorted);
  std::vector<CNKT_XMLProperty*> ordered_properties(bool sorted) const;

  CNKTString m_tag;
  CNKT_XMLNode* m_nextSibling;
  CNKT_XMLNode* m_parent;
  CNKT_XMLNode* m_firstChild;
  CNKT_XMLNode* m_lastChild;
  CNKT_XMLProperty* m_firstProperty;
  const WCHAR* m_sourcePosition;
};

class CNKT_XMLRootNode : public CNKT_XMLNode {
 public:
  CNKT_XMLRootNode();
  explicit CNKT_XMLRootNode(const CNKT_XMLNode& node);
  CNKT_XMLRootNode(const CNKT_XMLRootNode& other);
  CNKT_XMLRootNode& operator=(const CNKT_XMLNode& node);
  CNKT_XMLRootNode& operator=(const CNKT_XMLRootNode& other);
  ~CNKT_XMLRootNode() override;

  // The characters consumed, or -1 when the read raised anything.
  int ReadFromStream(const WCHAR* text, bool checkCharacters, bool repair);
  // Raises CNKT_XMLException on failure.
  void ReadFromFile(const WCHAR* path, bool checkCharacters, bool repair);
  void ReadFromFile(const char* path, bool checkCharacters, bool repair);
  // False when the file cannot be created (or a text cannot be encoded).
  bool WriteToFile(const WCHAR* path, bool indented, bool utf8, bool sorted);
  bool WriteToFile(const char* path, bool indented, bool utf8, bool sorted);

  const WCHAR* DocumentText() const { return m_documentText; }

 private:
  void free_document_text();
};
