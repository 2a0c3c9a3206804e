// Test support: the program started as a process of its own, to be killed
// or waited for by the test.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qw::test {

// Starts the program with `args` in `dir`, its standard input, output and
// error on /dev/null; gives its process id (-1 when it could not start).
inline pid_t StartQwizard(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {QWIZARD_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace qw::test
