// Test support: a folder on a small tmpfs of its own, for the runs that meet
// a full disk or a read-only folder (the configuration file, the snapshots,
// the learning record). The tmpfs is mounted with a size of whole pages, can
// be filled up with files of one page each, and is always unmounted at the
// end, even when the test failed.
//
// Mounting needs privileges; where it is not permitted, Mount says why and
// the test skips itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qw::test {

class SmallDisk {
 public:
  static constexpr std::size_t kPageBytes = 4096;

  // The folder `path`, made here; nothing is mounted on it yet.
  explicit SmallDisk(std::filesystem::path path);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Mounts a tmpfs of `pages` pages (at least one: a size of 0 would mean no
  // limit) on the folder; false, with the reason in `why`, where that is not
  // permitted.
  bool Mount(std::size_t pages, std::string& why);
  bool RemountReadOnly(std::string& why);
  void Unmount();

  // Fills the disk with files of one page each, up to the last page; a
  // filler that takes part of a page fails the test.
  void FillUp();
  // Gives `pages` of the fillers' pages back.
  void FreePages(std::size_t pages);

  // Every file in the folder but the fillers, name and bytes; a filler that
  // is not as it was written fails the test.
  std::map<std::string, std::string> FilesButFillers() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::vector<std::string> fillers_;
};

}  // namespace qw::test
