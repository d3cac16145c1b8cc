// The messages and files of network rendering.
#include <netrender/messages.h>

#include <nkt/xml.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/text.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Turns the records of network rendering into text or bytes and back: slice offers, job records
// and slice locks as one-line XML, and server and node announcements as small XML documents. The
// one-line records go through CNRXMLLine, the announcements through the XML node classes. Readers
// fill a local record and move it to the caller's only on success, so a failed read leaves the
// caller's record as it was. Path checks, the two-byte line files, times of day and GUID text
// complete the set.
constexpr char kFullSdfPath[] = "nr_fullsdfpath";
constexpr char kQueuePath[] = "nr_queuepath";
constexpr char kFullSlicePath[] = "nr_fullslicepath";
constexpr char kCurrentSliceIndex[] = "nr_currentsliceindex";
constexpr char kTimestamp[] = "nr_timestamp";
constexpr char kStartOfSlice[] = "nr_startofslice";
constexpr char kEndOfSlice[] = "nr_endofslice";

// The largest description or lock file read: a one-line record is far smaller.
constexpr DWORD kMaxLineFile = 1u << 20;

// Folds ASCII letters only; bytes outside A to Z stay as they are, whatever the code page.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// A Windows path with '\' as its only separator and no repeated separators after the first two.
std::string normal_path(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i] == '/' ? '\\' : path[i];
    if (c == '\\' && i >= 2 && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  // Trailing separators are gone by here, except where three characters or fewer remain: "C:\q\"
  // becomes "C:\q" but "C:\" stays a root.
  return out;
}

// Looks for a whole part equal to "..", so "a..b" is not one. Only '\' separates parts here, so
// callers pass the path through normal_path first.
bool has_parent_part(const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    if (path.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// A drive path ("C:\q"), a share ("\\server\q") or a rooted path ("\srv\q", a host folder here).
bool absolute_path(const std::string& p) {
  return (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '\\') ||
         (p.size() >= 2 && p[0] == '\\' && p[1] != '\\') || (p.size() >= 3 && p[0] == '\\' && p[1] == '\\');
}

// True only for a path strictly below the folder, judged by text alone and without regard to ASCII
// case. Both must be normalised, and folder must not be empty because its last character is read.
bool inside(const std::string& folder, const std::string& path) {
  if (has_parent_part(path)) return false;
  const std::string f = lower(folder), p = lower(path);
  // A root such as "C:\" already ends in the separator. For other folders the next character must
  // be one: with "C:\q", the path "C:\q2\a" has '2' there and is refused.
  if (f.back() == '\\') return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
  return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\';
}

bool get_int(CNRXMLLine& reader, const char* name, int& value) {
  std::string text;
  return reader.GetValue(name, text) && NRParseInt(text, value);
}

CNKTString wide(const std::string& text) { return CNKTString(text.c_str()); }

std::string ansi(const CNKTString& text) { return text.AnsiArray(); }

}  // namespace

// Accepts an optional sign and decimal digits, nothing else, and leaves value alone on failure:
// "+7" gives 7, while "-", " 7" and "2147483648" are refused.
bool NRParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  // The scan comes first because strtoll itself would skip leading blanks and stop quietly at
  // trailing letters.
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return false;
  // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would be
  // misread.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = int(v);
  return true;
}

// CNRXMLLine::Write leaves empty values out, and the reader insists on all the fields, so an offer
// with an empty text can be written but will not read back.
std::string NRWriteSliceOffer(const NRSliceOffer& offer) {
  CNRXMLLine line;
  line.AddValue(kFullSdfPath, offer.fullSdfPath.c_str());
  line.AddValue(kQueuePath, offer.queuePath.c_str());
  line.AddValue(kFullSlicePath, offer.fullSlicePath.c_str());
  line.AddValue(kCurrentSliceIndex, offer.currentSliceIndex.c_str());
  line.AddValue(kTimestamp, std::to_string(offer.timestamp).c_str());
  line.AddValue(kStartOfSlice, std::to_string(offer.startOfSlice).c_str());
  line.AddValue(kEndOfSlice, std::to_string(offer.endOfSlice).c_str());
  std::string out;
  line.Write(out);
  return out;
}

// All seven values must be there and the three numbers must parse. The reader is only working
// space: its former content is cleared.
bool NRReadSliceOffer(CNRXMLLine& reader, const char* text, NRSliceOffer& offer) {
  reader.Clear();
  if (!reader.Read(text)) return false;
  NRSliceOffer o;
  if (!reader.GetValue(kFullSdfPath, o.fullSdfPath) || !reader.GetValue(kQueuePath, o.queuePath) ||
      !reader.GetValue(kFullSlicePath, o.fullSlicePath) || !reader.GetValue(kCurrentSliceIndex, o.currentSliceIndex) ||
      !get_int(reader, kTimestamp, o.timestamp) || !get_int(reader, kStartOfSlice, o.startOfSlice) ||
      !get_int(reader, kEndOfSlice, o.endOfSlice))
    return false;
  offer = std::move(o);
  return true;
}

// Checks that the queue path is absolute without ".." parts, and that the offer's two files, as
// well as the two names derived from them, lie below it.
bool NRSliceOfferPathsSafe(const NRSliceOffer& offer) {
  const std::string queue = normal_path(offer.queuePath);
  if (!absolute_path(queue) || has_parent_part(queue)) return false;
  const std::string sdf = normal_path(offer.fullSdfPath), slice = normal_path(offer.fullSlicePath);
  std::string jobFile, sliceBase;
  // The derived names need their own check, since the last dot may sit in a folder name: with
  // queue "C:\q.x", the file "C:\q.x\job" is inside, but its job file would be "C:\q.info", which
  // is not.
  return inside(queue, sdf) && inside(queue, slice) && NRJobFilePath(sdf, jobFile) && inside(queue, jobFile) &&
         NRSliceBase(slice, sliceBase) && inside(queue, sliceBase);
}

// The layout is the queue path, a zero byte, then the XML document and a second zero byte. Without
// information the answer ends after the first zero.
std::string NRBuildServerInfo(const NRServerInfo& info) {
  std::string out = info.queuePath;
  out += '\0';
  if (!info.hasInfo) return out;
  CNKT_XMLRootNode root;
  root.SetTag(u"xml");
  auto* element = root.AddChild(new CNKT_XMLNode(u"TheMillInfo"));
  CNKT_XMLProperty computer(u"ComputerName", CNKTVariant(wide(info.computerName)));
  CNKT_XMLProperty user(u"UserName", CNKTVariant(wide(info.userName)));
  CNKT_XMLProperty ip(u"IP", CNKTVariant(wide(info.ip)));
  element->AddProperty(&computer);
  element->AddProperty(&user);
  element->AddProperty(&ip);
  out += ansi(root.GetXml());
  out += '\0';
  return out;
}

namespace {

// Reads an announcement document's element and its three texts; false when it is no such document.
bool read_info_document(const std::string& text, const char16_t* elementName, bool& hasUser, std::string& user,
                        std::string& computer, std::string& ip, bool* hasComputer = nullptr, bool* hasIp = nullptr) {
  if (text.empty()) return false;
  const std::u16string w = ansi_to_utf16(text);
  CNKT_XMLRootNode root;
  if (root.ReadFromStream(w.c_str(), false, false) < 0) return false;
  // Both builders give their root this tag; a document with another root is refused.
  if (lower(ansi(root.Tag())) != "xml") return false;
  CNKT_XMLNode* element = root.GetChild(elementName);
  if (!element) return false;
  // An absent property leaves the output text as the caller set it, and only the returned flag
  // tells the difference.
  auto text_of = [&](const char16_t* name, std::string& out) {
    CNKT_XMLProperty* p = element->GetNamedProperty(name);
    if (!p) return false;
    out = ansi(p->GetValue().AsString());
    return true;
  };
  // A missing property does not make the document invalid; the flags let the caller judge.
  hasUser = text_of(u"UserName", user);
  const bool computerFound = text_of(u"ComputerName", computer);
  const bool ipFound = text_of(u"IP", ip);
  if (hasComputer) *hasComputer = computerFound;
  if (hasIp) *hasIp = ipFound;
  return true;
}

}  // namespace

// Only empty input fails. Bytes without a zero are taken whole as the queue path, and a document
// that cannot be read merely leaves hasInfo false.
bool NRParseServerInfo(const char* bytes, size_t size, NRServerInfo& info) {
  if (!bytes || size == 0) return false;
  NRServerInfo out;
  const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
  if (!nul) {
    out.queuePath.assign(bytes, size);
    info = std::move(out);
    return true;
  }
  out.queuePath.assign(bytes, nul);
  const char* rest = nul + 1;
  const size_t restSize = size - size_t(rest - bytes);
  // The closing zero may be absent; the document then runs to the end of the bytes. For "C:\q" and
  // one zero, 5 bytes in all, restSize is 0 and there is no document.
  const char* end = static_cast<const char*>(std::memchr(rest, 0, restSize));
  const std::string doc(rest, end ? end : rest + restSize);
  out.hasInfo = read_info_document(doc, u"TheMillInfo", out.hasUserName, out.userName, out.computerName, out.ip,
                                   &out.hasComputerName, &out.hasIp);
  info = std::move(out);
  return true;
}

std::string NRBuildNodeInfo(const NRNodeInfo& info) {
  CNKT_XMLRootNode root;
  root.SetTag(u"xml");
  auto* element = root.AddChild(new CNKT_XMLNode(u"SRXInfo"));
  // The name is left out altogether when unknown, so the reader can tell an absent name from an
  // empty one.
  if (info.hasUserName) {
    CNKT_XMLProperty user(u"UserName", CNKTVariant(wide(info.userName)));
    element->AddProperty(&user);
  }
  CNKT_XMLProperty computer(u"ComputerName", CNKTVariant(wide(info.computerName)));
  CNKT_XMLProperty ip(u"IP", CNKTVariant(wide(info.ip)));
  element->AddProperty(&computer);
  element->AddProperty(&ip);
  return ansi(root.GetXml());
}

bool NRParseNodeInfo(const char* bytes, size_t size, NRNodeInfo& info) {
  if (!bytes) return false;
  const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
  const std::string doc(bytes, nul ? nul : bytes + size);
  NRNodeInfo out;
  // Whatever a fresh NRNodeInfo starts with must not pass for received data: absent properties
  // have to come out empty.
  out.computerName.clear();
  out.ip.clear();
  if (!read_info_document(doc, u"SRXInfo", out.hasUserName, out.userName, out.computerName, out.ip, nullptr, &out.hasIp))
    return false;
  info = std::move(out);
  return true;
}

// Cuts the path at its last dot: "C:\q\s1.tga" gives "C:\q\s1". A path with no dot, or with its
// only dot in front, has no base.
bool NRSliceBase(const std::string& fullSlicePath, std::string& base) {
  const size_t dot = fullSlicePath.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  base = fullSlicePath.substr(0, dot);
  return true;
}

// Swaps what follows the last dot for "info": "C:\q\job.sdf" gives "C:\q\job.info".
bool NRJobFilePath(const std::string& fullSdfPath, std::string& jobFile) {
  const size_t dot = fullSdfPath.rfind('.');
  if (dot == std::string::npos) return false;
  jobFile = fullSdfPath.substr(0, dot) + ".info";
  return true;
}

// Writes the byte order mark FF FE and then UTF-16 with the low byte first, so 'A' becomes 41 00.
// NRFirstLineOfBytes expects just this form.
std::string NRLineFileBytes(const std::string& line) {
  std::string out = "\xFF\xFE";
  for (char16_t u : ansi_to_utf16(line + "\r\n")) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  }
  return out;
}

bool NRFirstLineOfBytes(const char* bytes, size_t size, std::string& line) {
  if (!bytes || size < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE)
    return false;
  std::u16string text;
  // Takes whole pairs only: of 5 bytes, the mark uses two, one pair is read and the odd last byte
  // is ignored.
  for (size_t i = 2; i + 1 < size; i += 2) {
    const char16_t u = char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (u == u'\r' || u == u'\n' || u == 0) break;
    text += u;
  }
  // An empty first line counts as a failure, even if more lines follow.
  if (text.empty()) return false;
  line = utf16_to_ansi(text);
  return true;
}

// Blocks the caller while another program holds the file: up to 100 tries with 100 ms between
// them, about ten seconds. Other errors, such as a missing file, end it at once.
bool NRReadFirstLine(const char* path, std::string& line) {
  if (!path || !*path) return false;
  const std::u16string wpath = ansi_to_utf16(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Share mode 0 asks for the file alone, so a writer that still has it open makes this fail
    // instead of yielding half a line.
    file = CreateFileW(wpath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
    Sleep(100);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool ok = false;
  if (size != INVALID_FILE_SIZE && size <= kMaxLineFile) {
    std::string bytes(size, '\0');
    DWORD got = 0;
    // A short read is refused, since the cut could fall inside the line.
    if (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size)
      ok = NRFirstLineOfBytes(bytes.data(), bytes.size(), line);
  }
  CloseHandle(file);
  return ok;
}

bool NRReadJobInfo(CNRXMLLine& reader, const char* line, NRJobInfo& info) {
  reader.Clear();
  if (!reader.Read(line)) return false;
  NRJobInfo out;
  if (!reader.GetValue("nr_pluginid", out.pluginId) || !reader.GetValue("nr_job_name", out.jobName) ||
      !reader.GetValue("nr_job_owner", out.jobOwner) ||
      !reader.GetValue("nr_job_slicestorender", out.slicesToRender) ||
      !reader.GetValue("nr_job_slicesrendered", out.slicesRendered))
    return false;
  info = std::move(out);
  return true;
}

std::string NRWriteSliceLock(const NRSliceLock& lock) {
  CNRXMLLine line;
  line.AddValue("nr_lock_computername", lock.computerName.c_str());
  line.AddValue("nr_lock_ipaddress", lock.ipAddress.c_str());
  line.AddValue("nr_lock_timestamp", std::to_string(lock.timestamp).c_str());
  std::string out;
  line.Write(out);
  return out;
}

// Needs all three values, so a lock written with an empty computer name or address is refused
// here.
bool NRReadSliceLock(CNRXMLLine& reader, const char* line, NRSliceLock& lock) {
  reader.Clear();
  if (!reader.Read(line)) return false;
  NRSliceLock out;
  if (!reader.GetValue("nr_lock_computername", out.computerName) ||
      !reader.GetValue("nr_lock_ipaddress", out.ipAddress) || !get_int(reader, "nr_lock_timestamp", out.timestamp))
    return false;
  lock = std::move(out);
  return true;
}

// Ranges from 0 to 86399: 01:01:01 gives 3661.
int NRSecondsSinceMidnight(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

// Uses local time and starts again from 0 at midnight, so a later moment can have the smaller
// number.
int NRSecondsSinceMidnightNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return NRSecondsSinceMidnight(t);
}

// Takes the 36-character form without braces, in either letter case; id is written only once the
// whole text has passed.
bool NRParseGuid(const std::string& text, GUID& id) {
  if (text.size() != 36) return false;
  unsigned char bytes[16];
  size_t n = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // Reading i + 1 stays in range: the groups between the dashes have even lengths, so a pair
    // neither meets a dash position nor runs past the end.
    const int hi = hex(text[i]), lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<unsigned char>(hi * 16 + lo);
    i += 2;
  }
  // The text shows the first three fields with the high byte first, so they are put together by
  // shifts: "01234567" gives 0x01234567. The last eight bytes are copied in text order.
  id.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  id.Data2 = WORD((bytes[4] << 8) | bytes[5]);
  id.Data3 = WORD((bytes[6] << 8) | bytes[7]);
  for (int k = 0; k < 8; ++k) id.Data4[k] = bytes[8 + k];
  return true;
}
