/*
 * Turns a screen picture into PNG bytes and puts snapshot files on disk. EncodePng does the
 * encoding for both writers: WritePng stores one picture at a given path, and SnapshotFolder
 * stores a text and picture pair in a folder it keeps open. Both write through WriteNew to a
 * temporary name and then rename it, working relative to a folder descriptor so that the two steps
 * act on the same folder.
 */
#include "presenters/headless/Snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/CodePage437.h"
#include "presenters/PalettePng.h"

namespace qw {
namespace {

std::string Reason(int error_number) { return std::strerror(error_number); }

// Writes `bytes` to a new file `temp` in the folder `dir_fd`; the file is
// removed again when it cannot be written in full.
bool WriteNew(int dir_fd, const std::string& temp, std::string_view bytes, int& error_number) {
  // O_EXCL makes the open fail with EEXIST when the name is taken, even by a link, so bytes go
  // only into a file created here.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir_fd, temp.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier run that was killed under the same process number.
    ::unlinkat(dir_fd, temp.c_str(), 0);
    fd = ::openat(dir_fd, temp.c_str(), kFlags, 0666);
  }
  if (fd < 0) {
    error_number = errno;
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      error_number = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlinkat(dir_fd, temp.c_str(), 0);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so the file counts as whole only after
  // this succeeds.
  if (::close(fd) != 0) {
    error_number = errno;
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return false;
  }
  return true;
}

// For "a.png" in process 123 this gives ".a.png.part-123".
std::string TempName(const std::string& name) { return "." + name + ".part-" + std::to_string(::getpid()); }

}  // namespace

bool EncodePng(const Picture& picture, std::string& out, std::string& error) {
  out.clear();
  // The row copy below relies on this size: the last row, 349, starts at 223360 and ends at
  // 224000, exactly the end of the picture.
  if (picture.size() != static_cast<std::size_t>(Screen::kWidth * Screen::kHeight)) {
    error = "the picture is not 640x350";
    return false;
  }
  const auto rows = [&picture](int y, std::uint8_t* colors) {
    std::memcpy(colors, &picture[static_cast<std::size_t>(y * Screen::kWidth)], Screen::kWidth);
  };
  if (!AppendPalettePng(rows, PngDeflate{}, out)) {
    error = "cannot make a PNG";
    return false;
  }
  return true;
}

bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error) {
  std::string png;
  if (!EncodePng(picture, png, error)) return false;
  // A bare file name has no parent, so the current folder is opened.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error_number = 0;
  const std::string name = path.filename().string();
  const std::string temp = TempName(name);
  bool ok = dir_fd >= 0 && WriteNew(dir_fd, temp, png, error_number);
  if (dir_fd < 0) error_number = errno;
  if (ok && ::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) {
    error_number = errno;
    ::unlinkat(dir_fd, temp.c_str(), 0);
    ok = false;
  }
  if (dir_fd >= 0) ::close(dir_fd);
  if (!ok) error = "cannot write " + path.string() + ": " + Reason(error_number);
  return ok;
}

std::unique_ptr<SnapshotFolder> SnapshotFolder::Open(const std::filesystem::path& dir, std::string& error) {
  error = "cannot write snapshots to " + dir.string();
  // Makes only the last folder of the path; a missing parent is an error. EEXIST may also mean a
  // plain file, which O_DIRECTORY refuses below.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error += ": " + Reason(errno);
    return nullptr;
  }
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error += ": " + Reason(errno);
    return nullptr;
  }
  if (::faccessat(fd, ".", W_OK | X_OK, 0) != 0) {
    error += ": " + Reason(errno);
    ::close(fd);
    return nullptr;
  }
  error.clear();
  // The new object owns fd from here and closes it in its destructor.
  return std::unique_ptr<SnapshotFolder>(new SnapshotFolder(fd, dir));
}

SnapshotFolder::~SnapshotFolder() { ::close(fd_); }

bool SnapshotFolder::Write(const std::string& stem, const Screen& screen, std::string& error) {
  text_ = ScreenText(screen);
  RenderPicture(screen, picture_);
  if (!EncodePng(picture_, png_, error)) return false;
  const std::string names[2] = {stem + ".txt", stem + ".png"};
  const std::string temps[2] = {TempName(names[0]), TempName(names[1])};
  const std::string_view contents[2] = {text_, png_};
  int error_number = 0;
  // Index of the file that failed, or -1; it stops both loops and picks the name for the message.
  int failed = -1;
  for (int i = 0; i < 2 && failed < 0; ++i) {
    if (!WriteNew(fd_, temps[i], contents[i], error_number)) failed = i;
  }
  // Both are whole before either takes its name.
  for (int i = 0; i < 2 && failed < 0; ++i) {
    if (::renameat(fd_, temps[i].c_str(), fd_, names[i].c_str()) != 0) {
      error_number = errno;
      failed = i;
    }
  }
  if (failed < 0) return true;
  // WriteNew removes its own failed file, so a name may already be gone; the result is ignored and
  // error_number keeps the first cause.
  for (const std::string& temp : temps) ::unlinkat(fd_, temp.c_str(), 0);
  error = "cannot write snapshot " + (path_ / names[failed]).string() + ": " + Reason(error_number);
  return false;
}

}  // namespace qw
