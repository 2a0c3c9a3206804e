/*
 * Renders a screen as text and as a PNG and writes both through WholeFile. Both writers encode
 * with EncodePng; WritePng commits a single file, while SnapshotFolder::Write finishes its two
 * files before placing either. The folder object keeps its buffers between snapshots, so each
 * Write overwrites the last one's contents.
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
#include "platform/WholeFile.h"
#include "presenters/PalettePng.h"

namespace qw {
namespace {

std::string Reason(int error_number) { return std::strerror(error_number); }

// Snapshots are named from the start (WholeFile's named new files).
WholeFileOptions SnapshotOptions() {
  WholeFileOptions options;
  options.unnamed = false;
  return options;
}

}  // namespace

bool EncodePng(const Picture& picture, std::string& out, std::string& error) {
  out.clear();
  // This check keeps the row copies below in bounds: row 349 starts at 349 * 640 = 223360 and ends
  // at 224000, the full size.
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
  WholeFile file;
  // The chain stops at the first step that fails, so file.error() below belongs to that step.
  if (file.Begin(path.parent_path(), path.filename().string(), SnapshotOptions()) && file.Write(png) && file.Commit())
    return true;
  error = "cannot write " + path.string() + ": " + Reason(file.error());
  return false;
}

std::unique_ptr<SnapshotFolder> SnapshotFolder::Open(const std::filesystem::path& dir, std::string& error) {
  error = "cannot write snapshots to " + dir.string();
  // An existing name passes here whatever it is; O_DIRECTORY below turns down anything but a
  // folder. Only the last part of the path is made, so a missing parent is a failure.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error += ": " + Reason(errno);
    return nullptr;
  }
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error += ": " + Reason(errno);
    return nullptr;
  }
  // Making and renaming files in a folder takes both write and search permission.
  const bool writable = ::faccessat(fd, ".", W_OK | X_OK, 0) == 0;
  // Saved at once, since close may change errno.
  const int access_errno = errno;
  ::close(fd);
  if (!writable) {
    error += ": " + Reason(access_errno);
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<SnapshotFolder>(new SnapshotFolder(dir));
}

bool SnapshotFolder::Write(const std::string& stem, const Screen& screen, std::string& error) {
  text_ = ScreenText(screen);
  RenderPicture(screen, picture_);
  if (!EncodePng(picture_, png_, error)) return false;
  const std::string names[2] = {stem + ".txt", stem + ".png"};
  const std::string_view contents[2] = {text_, png_};
  // The index of the file that failed, or -1; once set, it also ends both loops.
  int failed = -1;
  for (int i = 0; i < 2 && failed < 0; ++i) {
    WholeFile& file = files_[i];
    if (!file.Begin(path_, names[i], SnapshotOptions()) || !file.Write(contents[i]) || !file.Finish()) failed = i;
  }
  // Both are whole before either takes its name.
  for (int i = 0; i < 2 && failed < 0; ++i) {
    if (!files_[i].Place()) failed = i;
  }
  if (failed < 0) return true;
  // Taken before the discards, so that the message gives the reason of the step that failed.
  const int error_number = files_[failed].error();
  for (WholeFile& file : files_) file.Discard();
  error = "cannot write snapshot " + (path_ / names[failed]).string() + ": " + Reason(error_number);
  return false;
}

}  // namespace qw
