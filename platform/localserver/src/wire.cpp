// The messages of local-server calls and their framing on the socket.
#include <localserver/local_server.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovls {

// Packs numbers and texts into messages and moves whole messages over a stream socket. Writer
// appends to bytes, while Reader moves p forward and lowers n, so fields must be read in the order
// they were written. send_message puts the length before the body and receive_message takes it
// off. The low byte goes first: 258 becomes 2, 1, 0, 0.
void Writer::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

void Writer::i64(int64_t v) {
  for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// The count is in units, not bytes: "Hi" takes 4 bytes of count and 4 of text.
void Writer::text(const WCHAR* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  u32(uint32_t(n));
  for (size_t i = 0; i < n; ++i) {
    bytes.push_back(uint8_t(s[i]));
    bytes.push_back(uint8_t(s[i] >> 8));
  }
}

bool Reader::u32(uint32_t& v) {
  if (n < 4) return false;
  v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  p += 4;
  n -= 4;
  return true;
}

bool Reader::i64(int64_t& v) {
  if (n < 8) return false;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
  v = int64_t(u);
  p += 8;
  n -= 8;
  return true;
}

bool Reader::text(std::u16string& s) {
  uint32_t count = 0;
  // Dividing n avoids the overflow that doubling count could cause; 5 bytes left allow 2 units.
  if (!u32(count) || count > n / 2) return false;
  s.resize(count);
  for (uint32_t i = 0; i < count; ++i) s[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
  p += size_t(count) * 2;
  n -= size_t(count) * 2;
  return true;
}

bool decode_request(const uint8_t* body, size_t size, Request& request) {
  Reader r{body, size};
  if (!r.u32(request.object) || !r.u32(request.method)) return false;
  request.arguments.assign(r.p, r.p + r.n);
  return true;
}

bool decode_window_reply(const uint8_t* results, size_t size, int64_t& window, std::vector<int64_t>& parents) {
  Reader r{results, size};
  uint32_t count = 0;
  // The count is checked before it sizes the vector.
  if (!r.i64(window) || !r.u32(count) || count > kMaxParents) return false;
  parents.assign(count, 0);
  for (int64_t& p : parents)
    if (!r.i64(p)) return false;
  return true;
}

namespace {

bool send_all(int fd, const uint8_t* p, size_t n) {
  while (n) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE. Fewer bytes than asked
    // may be taken, hence the loop.
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

bool receive_all(int fd, uint8_t* p, size_t n) {
  while (n) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    // 0 means the peer has closed its end, even in the middle of a message.
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

}  // namespace

bool send_message(int fd, const std::vector<uint8_t>& body) {
  if (body.size() > kMaxMessage) return false;
  Writer w;
  w.u32(uint32_t(body.size()));
  w.bytes.insert(w.bytes.end(), body.begin(), body.end());
  return send_all(fd, w.bytes.data(), w.bytes.size());
}

bool receive_message(int fd, std::vector<uint8_t>& body) {
  uint8_t head[4];
  if (!receive_all(fd, head, 4)) return false;
  uint32_t size = 0;
  Reader{head, 4}.u32(size);
  // Refused before the resize, so the peer's number cannot demand a huge buffer.
  if (size > kMaxMessage) return false;
  body.resize(size);
  return size == 0 || receive_all(fd, body.data(), size);
}

}  // namespace ovls
