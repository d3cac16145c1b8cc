#pragma once
// The registry's keys in memory and the one file they live in (see win32/registry.h).
#include "win32/types.h"

#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovw::reg {

// Names are compared by their upper-case form, unit by unit, as the platform compares them.
std::u16string fold(std::u16string_view name);

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::string data;
};

struct Key {
  std::u16string name;
  std::map<std::u16string, std::unique_ptr<Key>> children;  // by folded name, so listed in that order
  std::vector<Value> values;                                // in the order they were created

  Key* child(std::u16string_view name) const;
  Key& add_child(std::u16string_view name);  // the existing one, or a new one with this spelling
  Value* value(std::u16string_view name);
};

enum Root { kMachine = 0, kUser = 1, kRootCount = 2 };
extern const char* const kRootNames[kRootCount];

// The file's text form: a header line, then one "[ROOT\path]" section a key with its values as
// "name"=type:data lines. Exposed for tests of the format.
std::string serialize(const Key (&roots)[kRootCount]);
void parse(std::string_view text, Key (&roots)[kRootCount]);

// The process's view of the registry file. read() gives the latest tree; write() runs a change on
// the latest tree under the file lock and stores the result when the change says it changed
// anything. Both return what the function returns, or ERROR_CANTWRITE when the file could not be
// written (the change is then undone).
class Store {
 public:
  using Reader = std::function<LONG(Key (&roots)[kRootCount])>;
  using Writer = std::function<LONG(Key (&roots)[kRootCount], bool& changed)>;
  static Store& instance();
  LONG read(const Reader& fn);
  LONG write(const Writer& fn);

 private:
  Store();
  void refresh();
  void reload();
  bool changed_on_disk() const;

  std::mutex mu_;
  std::string path_;
  Key roots_[kRootCount];
  int fd_ = -1;  // the file the tree was read from, held so that its identity cannot be reused
  bool loaded_ = false;
  bool stale_ = false;
};

}  // namespace ovw::reg
