#pragma once
// The one-line XML records of network rendering: "<XML><" name = "value" ... "/></XML>", one
// anonymous element of attributes between outer tags, names compared without regard to case.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CNRXMLLine {
 public:
  // A duplicate name is shown to the user in a message box ("String already assigned") unless a
  // trace is set: text from the network goes to the trace instead, so a sender cannot raise boxes.
  using DuplicateTrace = std::function<void(const std::string& name)>;

  // No record holds more attributes than this (a job description has about twenty): a line with
  // more is refused whole, and AddValue refuses the one past it.
  static constexpr size_t kMaxAttributes = size_t(1) << 17;

  CNRXMLLine() = default;
  virtual ~CNRXMLLine() = default;

  void Clear();
  // Parses text into the attribute list (replacing it); true when at least one attribute was taken.
  // A line of more than kMaxAttributes attributes leaves the list empty and answers false.
  bool Read(const char* text);
  bool GetValue(const char* name, std::string& value) const;
  bool SetValue(const char* name, const char* value);
  bool AddValue(const char* name, const char* value);
  bool Write(std::string& out);

  void SetDuplicateTrace(DuplicateTrace trace) { m_duplicateTrace = std::move(trace); }
  const std::vector<std::pair<std::string, std::string>>& Attributes() const { return m_attributes; }
  const std::string& LastRead() const { return m_read; }

 private:
  std::vector<std::pair<std::string, std::string>> m_attributes;
  // Each attribute's place in the list by its name folded to lower case: a name is looked up, not
  // compared with every one before it (a line from the network may carry many thousands).
  std::unordered_map<std::string, size_t> m_places;
  std::string m_read;
  std::string m_written;
  bool m_valid = false;
  DuplicateTrace m_duplicateTrace;
};
