// The internet module over libcurl: sessions and requests in a table of our own, each request
// fetched whole when it is opened.
#include "win32/wininet.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Limit on one reply's body, 16 × 2^20 = 16,777,216 bytes, since the whole body is held in memory.
constexpr size_t kReplyCap = size_t(16) << 20;

// The virtual destructor makes the type polymorphic, which the dynamic cast in lookup needs to
// tell a session from a request.
struct Object {
  virtual ~Object() = default;
};
struct Session : Object {
  std::string agent;
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
};
// The body and status are complete before the request enters the table; afterwards only pos
// changes, and mu guards it.
struct Request : Object {
  std::mutex mu;
  std::string body;
  size_t pos = 0;
  long status = 0;
};

// Allocated once and never deleted, like the table below, so both stay usable while other statics
// are destroyed at exit.
std::mutex& table_lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<uintptr_t, std::shared_ptr<Object>>& table() {
  static auto* t = new std::map<uintptr_t, std::shared_ptr<Object>>;
  return *t;
}

// The counter is read and advanced under the table lock, so two threads can't get the same handle.
// The first handle is 0x1004, and later ones rise by 4.
HINTERNET insert(std::shared_ptr<Object> o) {
  static uintptr_t next = 0x1000;
  std::lock_guard<std::mutex> lk(table_lock());
  next += 4;
  table()[next] = std::move(o);
  return reinterpret_cast<HINTERNET>(next);
}

// Returns a shared reference, so an object stays alive for its caller even if another thread
// closes the handle meanwhile. An unknown handle and one of the wrong kind set different errors.
template <class T>
std::shared_ptr<T> lookup(HINTERNET h) {
  std::lock_guard<std::mutex> lk(table_lock());
  auto it = table().find(reinterpret_cast<uintptr_t>(h));
  if (it == table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto t = std::dynamic_pointer_cast<T>(it->second);
  if (!t) SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return t;
}

// libcurl may call this many times per transfer, each time with the next piece of the body. A body
// of exactly kReplyCap bytes still passes.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > kReplyCap) return 0;  // ends the transfer with a write error
  body->append(data, n);
  return n;
}

// Codes not listed, including the write error that collect causes at the cap, become the internal
// error.
DWORD error_of(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_RESET;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

void curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

extern "C" {

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR, DWORD) {
  curl_once();
  auto s = std::make_shared<Session>();
  s->agent = utf16_to_utf8(agent);
  s->access = accessType;
  s->proxy = utf16_to_utf8(proxy);
  return insert(std::move(s));
}

// Blocks until the transfer ends, and a handle exists only if it succeeded. An HTTP error status
// such as 404 still counts as success here, and the caller finds it through HttpQueryInfoW.
HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD,
                           DWORD_PTR) {
  auto s = lookup<Session>(session);
  if (!s) return nullptr;
  const std::string u = utf16_to_utf8(url);
  const std::string scheme = u.substr(0, u.find(':'));
  std::string lower = scheme;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (u.find("://") == std::string::npos || (lower != "http" && lower != "https")) {
    SetLastError(u.find("://") == std::string::npos ? ERROR_INTERNET_INVALID_URL : ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  auto r = std::make_shared<Request>();
  curl_slist* extra = nullptr;
  if (headers) {
    // A length of -1 means the headers are null-terminated; otherwise exactly headersLength
    // characters are taken.
    std::u16string all = headersLength == DWORD(-1) ? std::u16string(headers) : std::u16string(headers, headersLength);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(u"\r\n", start);
      if (end == std::u16string::npos) end = all.size();
      // Blank lines are skipped. libcurl copies the string, so the temporary may go at once.
      if (end > start) extra = curl_slist_append(extra, utf16_to_utf8(all.substr(start, end - start)).c_str());
      start = end + 2;
    }
  }
  curl_easy_setopt(curl, CURLOPT_URL, u.c_str());
  // Holds redirects to the same two schemes, which the check above can't see.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, s->agent.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r->body);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // An empty proxy string also overrides proxy environment variables; with the preconfigured type
  // neither option is set and libcurl's defaults apply.
  if (s->access == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  if (s->access == INTERNET_OPEN_TYPE_PROXY) curl_easy_setopt(curl, CURLOPT_PROXY, s->proxy.c_str());
  if (extra) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, extra);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r->status);
  curl_easy_cleanup(curl);
  // The header list must outlive the transfer, so it is freed only here, on success and failure
  // alike.
  curl_slist_free_all(extra);
  if (code != CURLE_OK) {
    SetLastError(error_of(code));
    return nullptr;
  }
  return insert(std::move(r));
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read) {
  auto r = lookup<Request>(file);
  if (!r || !read || (!buffer && toRead)) {
    if (r) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(r->mu);
  // Never runs past the body: with 10 bytes left, reads of 4 return 4, 4, 2 and then 0. That 0
  // with TRUE marks the end.
  const size_t n = std::min<size_t>(toRead, r->body.size() - r->pos);
  if (n) std::memcpy(buffer, r->body.data() + r->pos, n);
  r->pos += n;
  *read = DWORD(n);
  return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD) {
  auto r = lookup<Request>(request);
  if (!r) return FALSE;
  if (!bufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The low 16 bits name the item asked for and the high bits are modifiers. Only the status code
  // is answered.
  if ((infoLevel & 0xFFFF) != HTTP_QUERY_STATUS_CODE) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
    if (*bufferLength < sizeof(DWORD) || !buffer) {
      *bufferLength = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    const DWORD status = DWORD(r->status);
    std::memcpy(buffer, &status, sizeof status);
    *bufferLength = sizeof(DWORD);
    return TRUE;
  }
  const std::u16string text = utf8_to_utf16(std::to_string(r->status));
  // Sizes are in bytes: status 200 needs (3 + 1) × 2 = 8 with the terminator, but success reports
  // 6, without it.
  const DWORD bytes = DWORD((text.size() + 1) * sizeof(char16_t));
  if (*bufferLength < bytes || !buffer) {
    *bufferLength = bytes;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), bytes);
  *bufferLength = bytes - sizeof(char16_t);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  std::lock_guard<std::mutex> lk(table_lock());
  // Drops only the table's reference; a call already holding the object finishes with it.
  if (table().erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL InetIsOffline(DWORD) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return FALSE;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG rc = RegQueryValueExW(key, u"GlobalUserOffline", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A missing value or one that isn't a DWORD counts as online, as a missing key does above.
  return rc == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

}  // extern "C"
