/*
 * Mounts a tiny tmpfs on a folder and uses up its space page by page, so that a test can meet a
 * full or read-only disk. Mount comes first; FillUp, FreePages and FilesButFillers then share the
 * list of filler names, which must match the files on the disk. The destructor unmounts what is
 * still mounted.
 */
#include "support/SmallDisk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "support/Files.h"

namespace qw::test {

namespace fs = std::filesystem;

SmallDisk::SmallDisk(fs::path path) : path_(std::move(path)) { fs::create_directories(path_); }

SmallDisk::~SmallDisk() { Unmount(); }

bool SmallDisk::Mount(std::size_t pages, std::string& why) {
  const std::string options = "size=" + std::to_string(std::max<std::size_t>(pages, 1) * kPageBytes) + ",mode=0755";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
    return false;
  }
  mounted_ = true;
  // A new tmpfs is empty, so names from an earlier mount no longer stand for files.
  fillers_.clear();
  return true;
}

bool SmallDisk::RemountReadOnly(std::string& why) {
  if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    why = std::string("remounting read-only is not permitted here: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void SmallDisk::Unmount() {
  // A plain unmount fails while a file there is still open; MNT_DETACH then takes the mount out of
  // the tree at once.
  if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  mounted_ = false;
}

void SmallDisk::FillUp() {
  const std::string page(kPageBytes, 'f');
  // FreePages removes from the back, so the names in use run from 0 without gaps: with 5 fillers
  // and 2 freed, this starts at filler-3, and O_EXCL meets no old filler.
  for (int n = static_cast<int>(fillers_.size());; ++n) {
    const std::string name = "filler-" + std::to_string(n);
    const int fd = ::open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const ssize_t written = ::write(fd, page.data(), page.size());
    // Saved first because close may change errno.
    const int write_errno = errno;
    ::close(fd);
    if (written == static_cast<ssize_t>(page.size())) {
      fillers_.push_back(name);
      continue;
    }
    fs::remove(path_ / name);
    ASSERT_TRUE(written < 0 && write_errno == ENOSPC) << "a filler took " << written << " bytes";
    return;
  }
}

void SmallDisk::FreePages(std::size_t pages) {
  ASSERT_LE(pages, fillers_.size());
  for (; pages > 0; --pages) {
    fs::remove(path_ / fillers_.back());
    fillers_.pop_back();
  }
}

std::map<std::string, std::string> SmallDisk::FilesButFillers() const {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(path_)) files[e.path().filename().string()] = ReadWholeFile(e.path());
  for (const std::string& name : fillers_) {
    // For a missing filler, files[name] yields an empty string, so the comparison fails instead of
    // throwing.
    EXPECT_EQ(files[name], std::string(kPageBytes, 'f')) << name;
    files.erase(name);
  }
  return files;
}

}  // namespace qw::test
