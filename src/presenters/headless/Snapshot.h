// Snapshots of the screen: the text grid as UTF-8 (25 lines of 80) and the
// 640x350 picture as a PNG in the exact colours. Headless runs write them
// into a SnapshotFolder; tests compare them with golden files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Picture.h"
#include "platform/Screen.h"
#include "platform/ScreenText.h"
#include "platform/WholeFile.h"

namespace qw {

// The picture as a PNG: 4 bits a pixel over a palette of the 16 colours, rows
// unfiltered, zlib level 6 (small and quick; the colours stay exact).
bool EncodePng(const Picture& picture, std::string& png, std::string& error);

// Writes the picture's PNG to `path` (whole, or not at all); false and
// `error` on failure.
bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error);

// The folder a headless run writes its snapshots to. Each file is written
// whole (WholeFile) under a temporary name in the folder and then renamed
// into place,
// so that a snapshot is never seen half written and a link planted under its
// name is replaced, never written through.
class SnapshotFolder {
 public:
  // Opens `dir`, made when missing; nothing and `error` when snapshots
  // cannot be written there.
  static std::unique_ptr<SnapshotFolder> Open(const std::filesystem::path& dir, std::string& error);
  SnapshotFolder(const SnapshotFolder&) = delete;
  SnapshotFolder& operator=(const SnapshotFolder&) = delete;

  // Writes `stem`.txt and `stem`.png; false and `error` when either cannot
  // be written in full (then neither is put in place).
  bool Write(const std::string& stem, const Screen& screen, std::string& error);

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit SnapshotFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  WholeFile files_[2];  // the .txt and the .png
  Picture picture_;     // kept from one snapshot to the next: no allocation each time
  std::string text_;
  std::string png_;
};

}  // namespace qw
