// A program the tests start in place of another: it writes its arguments, one a line, into a file
// beside itself named as itself with ".started" added, so a test sees which program ran.
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return 1;
  std::ofstream out(std::string(self, size_t(n)) + ".started", std::ios::binary | std::ios::trunc);
  for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  return out ? 0 : 1;
}
