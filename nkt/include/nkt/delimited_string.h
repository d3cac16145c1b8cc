#pragma once
// Lists of short texts in one string, separated by one delimiter character: search paths, extension
// lists, lines of settings. The list is normalised before it is read or extended: leading
// delimiters and spaces go, and runs of delimiters inside become one, so no empty field remains
// inside the list; a delimiter at the very end stays and makes an empty last field.
//
// The forms that hand out a wide string fill CNKTString (a CString converts to and from one).
#include "nkt/variant.h"
#include "nkt/wide_string.h"

class CNKTDelimitedString {
 public:
  CNKTDelimitedString();
  explicit CNKTDelimitedString(const WCHAR* text);
  virtual ~CNKTDelimitedString();
  virtual WCHAR Delimiter() const = 0;

  void SetText(const WCHAR* text);
  CNKTString GetText();
  // 0 for an empty list, otherwise the number of delimiters + 1.
  int GetCount();
  // True when field index exists and is not empty; the output is then the field, otherwise empty.
  bool GetField(int index, CNKTString& field);
  CNKTString GetField(int index);
  // Buffers of MAX_PATH units or bytes; a longer field is cut and the buffer always terminated.
  // False, with the buffer untouched, when the field is missing or empty.
  bool GetField(int index, WCHAR* buffer);
  bool GetField(int index, char* buffer);  // the field's ANSI form
  // Appends a field; false for an empty text. With unique set, a field equal to the text without
  // regard to case and to one trailing backslash refuses it, which suits lists of folders.
  bool Add(const WCHAR* text, bool unique);
  bool Add(const char* text, bool unique);  // ANSI text
  // True when a field equals the text without regard to case.
  bool Contains(const WCHAR* text);

 private:
  void normalise();

  CNKTString m_text;
  bool m_normalised;
};

class CNKTTabDelimitedString : public CNKTDelimitedString {
 public:
  using CNKTDelimitedString::CNKTDelimitedString;
  ~CNKTTabDelimitedString() override = default;
  WCHAR Delimiter() const override { return u'\t'; }
};

class CNKTLFDelimitedString : public CNKTDelimitedString {
 public:
  using CNKTDelimitedString::CNKTDelimitedString;
  ~CNKTLFDelimitedString() override = default;
  WCHAR Delimiter() const override { return u'\n'; }
};

class CNKTSemicolonDelimitedString : public CNKTDelimitedString {
 public:
  using CNKTDelimitedString::CNKTDelimitedString;
  ~CNKTSemicolonDelimitedString() override = default;
  WCHAR Delimiter() const override { return u';'; }
};

class CNKTBackslashDelimitedString : public CNKTDelimitedString {
 public:
  using CNKTDelimitedString::CNKTDelimitedString;
  ~CNKTBackslashDelimitedString() override = default;
  WCHAR Delimiter() const override { return u'\\'; }
};

// The plug-in's own kind.
class COV4CommaDelimitedString : public CNKTDelimitedString {
 public:
  using CNKTDelimitedString::CNKTDelimitedString;
  ~COV4CommaDelimitedString() override = default;
  WCHAR Delimiter() const override { return u','; }
};

// Lines of name=value in a line-feed list. Setting a name appends a line, so the first line of a
// name wins when it is read.
class CNKTNamedValueString {
 public:
  explicit CNKTNamedValueString(int separator);
  CNKTNamedValueString(const CNKTString& text, int separator);
  virtual ~CNKTNamedValueString();

  // The text after the first '=' of the first line whose name equals the name without regard to
  // case (no trimming); an empty variant when no line has it.
  CNKTVariant GetValue(const CNKTString& name);
  void SetValue(const CNKTString& name, CNKTVariant value);
  CNKTString GetText();

 private:
  int m_separator;  // kept for its users; the lines are always line-feed separated
  CNKTLFDelimitedString m_lines;
};
