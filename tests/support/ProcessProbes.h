// What a long run is measured by, read from /proc: the resident set of this
// process and its open file descriptors. Used by the soak and drills
// benchmarks and by the test that open descriptors do not grow.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>

namespace qw::probes {

// The resident set in KiB, or -1 when it cannot be read.
inline long ResidentKiB() {
  long pages_total = 0, pages_resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = -1;
  std::fclose(f);
  return pages_resident < 0 ? -1 : pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The open descriptors, not counting the one that lists them; -1 when they
// cannot be listed.
inline int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;
}

}  // namespace qw::probes
