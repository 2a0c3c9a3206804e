#include "presenters/headless/Snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/CodePage437.h"

namespace qw {
namespace {

constexpr int kPngBitDepth = 4;
constexpr int kZlibLevel = 6;
constexpr std::size_t kPngRowBytes = Screen::kWidth / 2;  // two pixels a byte

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// Packs a row of pixels two to a byte, the left one in the high half. Eight
// pixels at a time in one 64-bit word (read in little-endian order, as every
// host this program runs on stores it): a plain byte loop costs a tenth of
// the snapshot.
void PackRow(const std::uint8_t* from, png_byte* to) {
  static_assert(Screen::kWidth % 8 == 0);
  constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
  constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
  for (int x = 0; x < Screen::kWidth; x += 8, from += 8, to += 4) {
    std::uint64_t w;
    std::memcpy(&w, from, sizeof w);
    w &= kLow;
    // Each 16-bit lane: the left pixel (its low byte) shifted up, the right below.
    w = ((w & kEven) << 4) | ((w >> 8) & kEven);
    // The four lanes' low bytes side by side.
    w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
    w = (w | (w >> 16)) & 0x00000000FFFFFFFFull;
    const auto packed = static_cast<std::uint32_t>(w);
    std::memcpy(to, &packed, sizeof packed);
  }
}

std::string Reason(int error_number) { return std::strerror(error_number); }

// Writes `bytes` to a new file `temp` in the folder `dir_fd`; the file is
// removed again when it cannot be written in full.
bool WriteNew(int dir_fd, const std::string& temp, std::string_view bytes, int& error_number) {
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
      error_number = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlinkat(dir_fd, temp.c_str(), 0);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    error_number = errno;
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return false;
  }
  return true;
}

std::string TempName(const std::string& name) { return "." + name + ".part-" + std::to_string(::getpid()); }

}  // namespace

bool EncodePng(const Picture& picture, std::string& out, std::string& error) {
  out.clear();
  if (picture.size() != static_cast<std::size_t>(Screen::kWidth * Screen::kHeight)) {
    error = "the picture is not 640x350";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "cannot start a PNG";
    return false;
  }
  png_byte row[kPngRowBytes];
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot make a PNG";
    return false;
  }
  png_set_write_fn(png, &out, AppendPng, FlushNothing);
  png_set_compression_level(png, kZlibLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, Screen::kWidth, Screen::kHeight, kPngBitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kPalette.size()];
  for (std::size_t i = 0; i < kPalette.size(); ++i) palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  png_set_PLTE(png, info, palette, static_cast<int>(kPalette.size()));
  png_write_info(png, info);
  for (int y = 0; y < Screen::kHeight; ++y) {
    PackRow(&picture[static_cast<std::size_t>(y * Screen::kWidth)], row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error) {
  std::string png;
  if (!EncodePng(picture, png, error)) return false;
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
  for (const std::string& temp : temps) ::unlinkat(fd_, temp.c_str(), 0);
  error = "cannot write snapshot " + (path_ / names[failed]).string() + ": " + Reason(error_number);
  return false;
}

}  // namespace qw
