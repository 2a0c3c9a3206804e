// Snapshot files: the PNG's form and colours, and a folder where names are
// taken by links planted beforehand.
#include "presenters/headless/Snapshot.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

// An unreadable file gives an empty string, so a missing snapshot fails the comparison with its
// text.
std::string ReadAll(const fs::path& path) { return test::TryReadWholeFile(path).value_or(""); }

struct ReadBack {
  int bit_depth = 0;
  int color_type = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> indices;  // one a pixel
};

// Reads a PNG from memory through libpng. The rows go into a buffer of the screen's size, so the
// image must be Screen::kWidth by Screen::kHeight. On false, out may be partly filled.
bool Decode(const std::string& bytes, ReadBack& out) {
  // The stream reads the string's own memory, so bytes must outlive it; opened for reading only,
  // it never writes through the const_cast.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"),
                                                       &std::fclose);
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns non-zero, so this has
  // to stand before the first read call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The palette belongs to the info struct and is copied before that is destroyed. Without a PLTE
  // chunk it stays empty.
  if (png_get_PLTE(png, info, &palette, &count) != 0) out.palette.assign(palette, palette + count);
  // Must come before the first row is read: at four bits a row would otherwise hold two indices in
  // each byte and fill only half of its kWidth bytes.
  png_set_packing(png);  // one byte a pixel
  out.indices.resize(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight));
  for (int y = 0; y < Screen::kHeight; ++y)
    png_read_row(png, &out.indices[static_cast<std::size_t>(y * Screen::kWidth)], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

TEST(SnapshotPng, IsFourBitsOverTheSixteenColoursAndGivesThePictureBack) {
  // Every colour, in runs of odd lengths so that pairs of pixels differ.
  Picture picture(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight));
  // Pixels 0 to 2 are colour 0 and 3 to 5 colour 1, so pixels 2 and 3, which share a byte, differ
  // and swapped halves would show. The second term shifts the runs: pixel 1998 is 666 % 16 = 10
  // alone, then 1999 and 2000 are 667 % 16 = 11.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>((i / 3 + i / 1999) % 16);
  std::string png;
  std::string error;
  ASSERT_TRUE(EncodePng(picture, png, error)) << error;
  ReadBack back;
  ASSERT_TRUE(Decode(png, back));
  EXPECT_EQ(back.bit_depth, 4);
  EXPECT_EQ(back.color_type, PNG_COLOR_TYPE_PALETTE);
  // An assertion, since the loop below indexes all sixteen entries.
  ASSERT_EQ(back.palette.size(), 16u);
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = (std::uint32_t{back.palette[static_cast<std::size_t>(c)].red} << 16) |
                              (std::uint32_t{back.palette[static_cast<std::size_t>(c)].green} << 8) |
                              back.palette[static_cast<std::size_t>(c)].blue;
    EXPECT_EQ(rgb, PaletteRgb(c)) << "colour " << c;
  }
  EXPECT_TRUE(back.indices == picture);
}

// A link under a snapshot's name is replaced by the snapshot; what it
// pointed to stays as it was, and nothing else is left in the folder.
TEST(SnapshotFolder, LinksUnderItsNamesAreReplacedNeverWrittenThrough) {
  test::TempDir dir;
  const fs::path shots = dir.path() / "shots";
  fs::create_directory(shots);
  std::ofstream(dir.path() / "elsewhere.txt") << "keep me";
  std::ofstream(dir.path() / "elsewhere.png") << "keep me too";
  fs::create_directory(dir.path() / "a-folder");
  fs::create_symlink(dir.path() / "elsewhere.txt", shots / "0003.txt");
  fs::create_symlink(dir.path() / "elsewhere.png", shots / "0003.png");
  // Writing through this dangling link would create its target, and moving a file into the next
  // one, a link to a folder, would leave it inside that folder.
  fs::create_symlink(dir.path() / "nothing-there", shots / "0004.txt");
  fs::create_symlink(dir.path() / "a-folder", shots / "0004.png");

  std::string error;
  const auto folder = SnapshotFolder::Open(shots, error);
  ASSERT_NE(folder, nullptr) << error;
  Screen screen;
  screen.PrintText("snapshot", Ending::kLine);
  ASSERT_TRUE(folder->Write("0003", screen, error)) << error;
  ASSERT_TRUE(folder->Write("0004", screen, error)) << error;

  EXPECT_EQ(ReadAll(dir.path() / "elsewhere.txt"), "keep me");
  EXPECT_EQ(ReadAll(dir.path() / "elsewhere.png"), "keep me too");
  EXPECT_FALSE(fs::exists(dir.path() / "nothing-there"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "a-folder"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(shots)) {
    names.push_back(e.path().filename().string());
    // is_regular_file follows links, so a link left in place to a regular file would pass without
    // the second test.
    EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << e.path();
  }
  // Directory order is unspecified, hence the sort. The exact list also shows that no temporary
  // file stayed behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"0003.png", "0003.txt", "0004.png", "0004.txt"}));
  EXPECT_EQ(ReadAll(shots / "0003.txt"), ScreenText(screen));
}

// The named new files that runs which are gone left in the folder are
// removed when a run opens it; those of runs still going, and files that
// are not a snapshot's, stay.
TEST(SnapshotFolder, NewFilesLeftByRunsThatAreGoneAreRemoved) {
  // Gives a process id whose process has ended. The child leaves by _exit, which runs none of the
  // test program's exit handlers; until waitpid reaps it, it would be a zombie and its id still in
  // use.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(getpid());
  test::TempDir dir;
  const std::vector<std::string> removed = {".0003.txt.new-" + dead + "-0", ".0003.png.new-" + dead + "-1",
                                            ".0100.txt.new-" + dead + "-27"};
  // Each name misses the removed pattern in one way: a finished snapshot, a process still running,
  // a name that is no snapshot's, "old" in place of "new", and no number after the process id.
  const std::vector<std::string> kept = {"0003.txt", ".0004.txt.new-" + alive + "-0", ".notes.md.new-" + dead + "-0",
                                         ".0005.png.old-" + dead + "-0", ".0005.png.new-" + dead};
  for (const std::string& name : removed) std::ofstream(dir.path() / name) << "left";
  for (const std::string& name : kept) std::ofstream(dir.path() / name) << "kept";
  std::string error;
  ASSERT_NE(SnapshotFolder::Open(dir.path(), error), nullptr) << error;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = kept;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

// Two paths that can never become a folder, a regular file and a name below one, give a null
// folder and an error text; a path that is merely missing is created.
TEST(SnapshotFolder, AFolderThatCannotTakeSnapshotsIsRefused) {
  test::TempDir dir;
  std::ofstream(dir.path() / "a-file") << "x";
  std::string error;
  EXPECT_EQ(SnapshotFolder::Open(dir.path() / "a-file", error), nullptr);
  EXPECT_NE(error.find("cannot write snapshots to"), std::string::npos) << error;
  EXPECT_EQ(SnapshotFolder::Open(dir.path() / "a-file" / "below", error), nullptr);
  EXPECT_NE(error.find("cannot write snapshots to"), std::string::npos) << error;
  // Made when missing.
  EXPECT_NE(SnapshotFolder::Open(dir.path() / "new", error), nullptr) << error;
  EXPECT_TRUE(fs::is_directory(dir.path() / "new"));
}

}  // namespace
}  // namespace qw
