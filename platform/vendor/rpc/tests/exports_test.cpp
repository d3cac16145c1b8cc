// What the vendor's libraries offer by name, as the system's dynamic-symbol reader lists it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// The functions a shared library defines for others (nm's "T" entries).
std::set<std::string> defined_functions(const std::string& library) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed"};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("nm", "nm", "-D", "--defined-only", library.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"nm failed"};
  std::set<std::string> names;
  std::istringstream lines(out);
  std::string address, kind, name;
  while (lines >> address >> kind >> name)
    if (kind == "T") names.insert(name);
  return names;
}

TEST(RpcVendorExports, TheObjectModelLibraryOffersOnlyItsEntry) {
  EXPECT_EQ(std::set<std::string>{"RPCgetAPI"}, defined_functions(std::string(OV_RPC_BIN) + "/librpcapi3.so"));
  EXPECT_EQ(std::set<std::string>{}, defined_functions(std::string(OV_RPC_BIN) + "/libRPCdcmp.so"));
  const std::set<std::string> flat = defined_functions(std::string(OV_RPC_BIN) + "/libRPCAPI.so");
  EXPECT_EQ(15u, flat.size());
  EXPECT_TRUE(flat.count("GetImageDataMemory"));
}

}  // namespace
