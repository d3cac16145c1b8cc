/*
 * Serves HTTP from one background thread that takes connections one after another: it reads a
 * request's head, records the request, asks the handler for a reply, sends it and closes the
 * connection. Construction opens the socket and starts the thread, so the port can be read at
 * once; destruction stops the thread before letting the socket go. The handler runs on the
 * server's thread, so whatever it shares with the test needs its own guard; the mutex here covers
 * only the list of requests.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for tests of code that asks a web server: it answers each
// connection on a thread of its own with what the test's handler says, and keeps the requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovtest {

class LoopbackHttpServer {
 public:
  struct Request {
    std::string method, target;
    std::map<std::string, std::string> headers;  // names in lower case
  };
  struct Reply {
    int status = 200;  // a negative status closes the connection without a word
    std::string body;
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
    // back. On any failure port_ stays 0 and no thread starts.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    // The order matters: the shutdown makes a blocked accept fail so that serve returns, and the
    // socket is closed only after the join, when the thread no longer uses its number.
    shutdown(fd_, SHUT_RDWR);  // ends the accept
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Request> requests() {
    // Gives a copy made under the lock, as the server's thread may be appending meanwhile.
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
  }

  // A port on which nothing listens: connections to it are refused.
  static int closed_port() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }

 private:
  void serve() {
    for (;;) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string head;
      char buffer[4096];
      // A head may arrive in several pieces, so reading goes on to the blank line, the size limit
      // or the client's end; what came by then is still parsed.
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, size_t(n));
      }
      Request r;
      const size_t lineEnd = head.find("\r\n");
      const std::string line = head.substr(0, lineEnd);
      // The target lies between the first and last space: "GET /a?b HTTP/1.1" has them at 3 and 8,
      // giving the 4 characters "/a?b". With fewer than two spaces both fields stay empty.
      const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
      if (sp1 != std::string::npos && sp2 > sp1) {
        r.method = line.substr(0, sp1);
        r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      }
      // Here at stands on the line break before a header, so the header starts at at + 2. The
      // blank line has no colon and is passed over.
      for (size_t at = lineEnd; at != std::string::npos && at + 2 < head.size();) {
        const size_t next = head.find("\r\n", at + 2);
        const std::string h = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        const size_t colon = h.find(':');
        if (colon != std::string::npos) {
          std::string name = h.substr(0, colon);
          for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
          // A value of nothing but spaces becomes empty; substr with npos as its start would
          // throw. A repeated header keeps its last value.
          r.headers[name] = h.substr(h.find_first_not_of(' ', colon + 1) == std::string::npos ? h.size()
                                                                                              : h.find_first_not_of(' ', colon + 1));
        }
        at = next;
      }
      {
        // Recorded before the reply goes out, so a client that has its answer finds its request in
        // the list. The lock ends before the handler runs, which may therefore call requests().
        std::lock_guard<std::mutex> lk(mu_);
        requests_.push_back(r);
      }
      const Reply reply = handler_(r);
      if (reply.status >= 0) {
        const std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Type: text/plain\r\n" +
                                "Content-Length: " + std::to_string(reply.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + reply.body;
        for (size_t sent = 0; sent < out.size();) {
          // send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a client that
          // hung up into an error instead of a SIGPIPE that would end the test program.
          const ssize_t n = send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += size_t(n);
        }
      }
      close(c);
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<Request> requests_;
};

}  // namespace ovtest
