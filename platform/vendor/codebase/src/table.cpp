// dBASE tables read whole into memory, their header and field descriptors checked against the
// file, and orders of rows built from tag keys and filters.
#include "codebase/table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace codebase {

namespace {

constexpr size_t kHeader = 32;
constexpr size_t kDescriptor = 32;
constexpr uint8_t kEndOfFields = 0x0D;

// Each byte is widened before it is shifted, so a top byte of 0x80 or more cannot overflow a
// signed int, and the result does not depend on the host's byte order or alignment.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Strips blanks and zero bytes from both ends; text made only of these comes back empty.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\0')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\0')) --b;
  return s.substr(a, b - a);
}

// Splits at every occurrence of the separator (case ignored).
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  // Positions are found in an upper-case copy of the same length and the parts cut from the
  // original, so quoted text keeps its case. The separator itself must be given in upper case.
  const std::string u = upper(text);
  size_t start = 0;
  for (size_t at = u.find(separator); at != std::string::npos; at = u.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // The rest is added even when empty, so empty text gives one empty part, never none.
  parts.push_back(text.substr(start));
  return parts;
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

void kit_init(Kit* kit) {
  if (kit) *kit = Kit{};
}

std::unique_ptr<Table> Table::open(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "the table cannot be opened";
    return nullptr;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return from_bytes(std::move(bytes), error);
}

std::unique_ptr<Table> Table::from_bytes(std::vector<uint8_t> bytes, std::string* error) {
  std::unique_ptr<Table> t(new Table);
  auto refuse = [&](const char* why) {
    fail(error, why);
    return std::unique_ptr<Table>();
  };
  if (bytes.size() < kHeader) return refuse("the header is cut short");
  const uint32_t rows = le32(&bytes[4]);
  const size_t header = le16(&bytes[8]);
  const size_t record = le16(&bytes[10]);
  // The smallest header is the fixed 32 bytes plus the end mark. Holding it within the file here
  // lets the loop below test only against the header.
  if (header < kHeader + 1 || header > bytes.size()) return refuse("the header length lies outside the file");
  if (record < 1) return refuse("the row length is 0");
  // The field descriptors lie within the header and end with their mark.
  size_t at = kHeader, sum = 1;
  for (;;) {
    if (at >= header) return refuse("the field descriptors run past the header");
    if (bytes[at] == kEndOfFields) break;
    if (at + kDescriptor > header) return refuse("a field descriptor runs past the header");
    const uint8_t* d = &bytes[at];
    Field f;
    // A name may fill all 11 bytes without a closing zero, so the scan is bounded.
    f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    f.name = upper(f.name);
    f.type = char(std::toupper(d[11]));
    f.length = d[16];
    f.decimals = d[17];
    // Stored bytes 44 and 1 give a length of 44 + 256 = 300.
    if (f.type == 'C') f.length |= int(d[17]) << 8;  // long character fields keep their high byte there
    f.offset = int(sum);
    if (f.length <= 0 || f.name.empty()) return refuse("a field has no name or no length");
    sum += size_t(f.length);
    t->fields_.push_back(f);
    at += kDescriptor;
  }
  if (t->fields_.empty()) return refuse("the table has no fields");
  if (sum != record) return refuse("the row length disagrees with the fields");
  // Dividing avoids a product that could overflow, and the checks above rule out a zero divisor
  // and a negative difference. Bytes after the last row are allowed: 143 bytes with a 129-byte
  // header and 13-byte rows hold (143 - 129) / 13 = 1 row.
  if (rows > (bytes.size() - header) / record) return refuse("the row count reaches past the end of the file");
  t->rows_ = int(rows);
  t->header_ = int(header);
  t->record_ = int(record);
  t->bytes_ = std::move(bytes);
  return t;
}

// Null for a row outside the table, including the -1 that marks no current row; the field readers
// rely on this.
const uint8_t* Table::row_bytes(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  return bytes_.data() + size_t(header_) + size_t(row) * size_t(record_);
}

// The pointer leads into this table's own list, which stays unchanged after loading. Its offset is
// applied without a further check, so it must only be used with the same table.
const Field* Table::field(const std::string& name) const {
  const std::string u = upper(trim(name));
  for (const Field& f : fields_)
    if (f.name == u) return &f;
  return nullptr;
}

std::string Table::text_of(int row, const Field* f) const {
  const uint8_t* r = row_bytes(row);
  if (!r || !f) return std::string();
  return std::string(reinterpret_cast<const char*>(r + f->offset), size_t(f->length));
}

bool Table::build(const TagSpec& tag, Order* out) const {
  std::vector<const Field*> key;
  // An empty key yields one empty part, which matches no field, so the tag is refused.
  for (const std::string& part : split(tag.key, "+")) {
    const Field* f = field(part);
    if (!f) return false;
    key.push_back(f);
  }
  bool skip_deleted = false;
  std::vector<std::pair<const Field*, std::string>> equal;
  // A blank filter must bypass the loop, where its single empty term would be refused.
  if (!trim(tag.filter).empty()) {
    for (const std::string& raw_term : split(tag.filter, ".AND.")) {
      const std::string term = trim(raw_term);
      if (upper(term) == ".NOT.DELETED()") {
        skip_deleted = true;
        continue;
      }
      // ID='1' splits into the field ID and the literal 1, its quotes removed below.
      const size_t eq = term.find('=');
      if (eq == std::string::npos || eq + 1 >= term.size() + 1) return false;
      const Field* f = field(term.substr(0, eq));
      std::string literal = trim(term.substr(eq + 1));
      if (!f || literal.empty() || (literal[0] != '\'' && literal[0] != '"')) return false;
      const char quote = literal[0];
      literal.erase(0, 1);
      if (!literal.empty() && literal.back() == quote) literal.pop_back();
      equal.emplace_back(f, literal);
    }
  }
  out->name = upper(tag.name);
  out->rows.clear();
  std::vector<std::pair<std::string, int>> keyed;
  for (int row = 0; row < rows_; ++row) {
    if (skip_deleted && row_bytes(row)[0] == '*') continue;
    bool kept = true;
    // Padding is trimmed from the stored text before comparing, and case counts.
    for (const auto& [f, literal] : equal) kept = kept && trim(text_of(row, f)) == literal;
    if (!kept) continue;
    std::string k;
    // Fields join at full stored width, so "BIRCH " and "0" form "BIRCH 0", which sorts before
    // "BIRCH 1". Numbers are compared as text too.
    for (const Field* f : key) k += text_of(row, f);
    keyed.emplace_back(std::move(k), row);
  }
  // Rows of equal keys stay in table order, descending as well, because the operands are swapped
  // rather than the result reversed.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    return tag.descending ? b.first < a.first : a.first < b.first;
  });
  for (const auto& k : keyed) out->rows.push_back(k.second);
  return true;
}

bool Table::index(const std::vector<TagSpec>& tags) {
  // Orders are built aside, so a refused tag leaves the previous orders, selection and current row
  // untouched.
  std::vector<Order> built(tags.size());
  for (size_t i = 0; i < tags.size(); ++i)
    if (!build(tags[i], &built[i])) return false;
  orders_ = std::move(built);
  selected_ = orders_.empty() ? -1 : 0;
  // Changing the order leaves no current row; top() must be called before rows can be read or
  // skipped.
  position_ = -1;
  row_ = -1;
  return true;
}

bool Table::select_tag(const std::string& name) {
  const std::string u = upper(name);
  for (size_t i = 0; i < orders_.size(); ++i)
    if (orders_[i].name == u) {
      selected_ = int(i);
      position_ = -1;
      row_ = -1;
      return true;
    }
  return false;
}

bool Table::top() {
  position_ = 0;
  const int count = selected_ < 0 ? rows_ : int(orders_[size_t(selected_)].rows.size());
  row_ = count > 0 ? (selected_ < 0 ? 0 : orders_[size_t(selected_)].rows[0]) : -1;
  return row_ >= 0;
}

bool Table::skip() {
  // Once at the end, the position no longer moves until top() is called.
  if (row_ < 0) return false;
  ++position_;
  const int count = selected_ < 0 ? rows_ : int(orders_[size_t(selected_)].rows.size());
  if (position_ >= count) {
    row_ = -1;
    return false;
  }
  row_ = selected_ < 0 ? position_ : orders_[size_t(selected_)].rows[size_t(position_)];
  return true;
}

// Points into the table's own bytes, padded and without a closing zero, and is valid while the
// table lives.
const uint8_t* Table::raw(const Field* f) const {
  const uint8_t* r = row_bytes(row_);
  return r && f ? r + f->offset : nullptr;
}

long Table::integer(const Field* f) const {
  // A value beyond the integer's range stands at its end rather than wrapping.
  const double v = real(f);
  // Only a NaN differs from itself; strtod accepts the text "nan", and converting that to an
  // integer is undefined.
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<long>::max();
  if (v <= -9.2e18) return std::numeric_limits<long>::min();
  // The fraction is cut toward zero, so -12.5 gives -12.
  return long(v);
}

double Table::real(const Field* f) const {
  const std::string t = trim(text_of(row_, f));
  if (t.empty()) return 0.0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod leaves end at the start when nothing could be read; otherwise the leading number counts
  // and text after it is ignored.
  return end == t.c_str() ? 0.0 : v;
}

void Table::text(const Field* f, char* buffer, size_t size) const {
  if (!buffer || size == 0) return;
  const std::string t = text_of(row_, f);
  // One byte is kept for the closing zero: "PINE  " in a buffer of 3 becomes "PI". Trailing blanks
  // are kept when they fit.
  const size_t n = std::min(size - 1, t.size());
  std::memcpy(buffer, t.data(), n);
  buffer[n] = 0;
}

bool Table::deleted() const {
  const uint8_t* r = row_bytes(row_);
  return r && r[0] == '*';
}

}  // namespace codebase
