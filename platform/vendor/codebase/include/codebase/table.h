#pragma once
// The xBase database kit the render host reads the previous generation's material tables with:
// dBASE III and IV tables (".dbf" layout) opened read-only, orders built in memory from tags (a key
// of fields joined with "+" and a filter of ".NOT.DELETED()" and FIELD='text' terms joined with
// ".AND."), and the rows read through the selected order. No index file is written or read. Every
// count, length and offset of a table is checked against the file before a row is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace codebase {

// The kit's start; its options are the three the render host sets to 0 (read-only opening, no
// automatic index, no locking), kept for what a caller asks.
struct Kit {
  int read_only = 0;
  int auto_open_index = 0;
  int lock_attempts = 0;
};
void kit_init(Kit* kit);

struct Field {
  std::string name;  // upper case as stored
  char type = 'C';   // C, N, F, L, D, M
  int length = 0;
  int decimals = 0;
  int offset = 0;    // within the row, after the deletion flag
};

struct TagSpec {
  std::string name;
  std::string key;     // "NAME+ID"
  std::string filter;  // ".NOT.DELETED()" etc.; empty keeps every row
  int unique = 0;      // the kit's unique code; rows of equal keys are all kept
  int descending = 0;
};

class Table {
 public:
  // The table at the host path, or null with *error saying why (a missing file, a header that is
  // cut or whose counts disagree with its fields or with the file).
  static std::unique_ptr<Table> open(const std::string& path, std::string* error = nullptr);
  static std::unique_ptr<Table> from_bytes(std::vector<uint8_t> bytes, std::string* error = nullptr);

  // Builds the tags' orders; false when a tag names a field the table lacks or a filter it cannot
  // read. The first order is selected.
  bool index(const std::vector<TagSpec>& tags);
  bool select_tag(const std::string& name);
  // The first row of the selected order (or of the table without one); false when there is none.
  bool top();
  // One row on; false at the end (the position then stays at the end).
  bool skip();
  bool at_end() const { return row_ < 0; }

  int row_count() const { return rows_; }
  const std::vector<Field>& fields() const { return fields_; }
  // The field of that name (case ignored), or null.
  const Field* field(const std::string& name) const;
  // The current row's field as its stored bytes (length bytes), or null without a current row.
  const uint8_t* raw(const Field* f) const;
  // The field's text read as a number: its integer part (held to the integer's range), or its
  // value; 0 for no number.
  long integer(const Field* f) const;
  double real(const Field* f) const;
  // The field's text copied into a buffer of size bytes, cut to size - 1 and ended with 0.
  void text(const Field* f, char* buffer, size_t size) const;
  bool deleted() const;

 private:
  struct Order {
    std::string name;
    std::vector<int> rows;
  };
  bool build(const TagSpec& tag, Order* out) const;
  std::string text_of(int row, const Field* f) const;
  const uint8_t* row_bytes(int row) const;

  std::vector<uint8_t> bytes_;
  std::vector<Field> fields_;
  int rows_ = 0;
  int header_ = 0;
  int record_ = 0;
  std::vector<Order> orders_;
  int selected_ = -1;  // index into orders_, or -1 for the table's own order
  int position_ = -1;  // within the order
  int row_ = -1;       // the current row, -1 at the end
};

}  // namespace codebase
