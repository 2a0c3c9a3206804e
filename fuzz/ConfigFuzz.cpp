// Fuzz target: any bytes as the configuration file, read by a run from
// start-up. The run reads the file (and, when its data ends among blanks,
// mends it), and when it comes to the adapter prompt it is given one key, so
// the choice gets written; it is stopped as the title screen begins (the
// title's drawing would take most of the time and has nothing to do with the
// file), or where it would wait for another key.
//
// It must never crash or hang, and afterwards the directory must hold the
// one file, under its old name and whole: the old bytes when the value read
// names an adapter or there is no data, and exactly the chosen line when the
// prompt came (after the trap's appended line, when the data ended among
// blanks). Which of these is due is worked out here from the reading rules,
// apart from the code.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/FileServices.h"
#include "platform/Numbers.h"
#include "platform/Presenter.h"

namespace {

const std::filesystem::path& Directory() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qwizard-config-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

void Empty(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
}

void WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) std::abort();
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

enum class Outcome {
  kNoPrompt,          // the file is only read
  kAppendThenPrompt,  // the data ends among blanks: a line for 0 goes after it
  kPrompt,            // a value that names no adapter
};

// What the reading rules make of `bytes`.
Outcome Expected(std::string_view bytes) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
  if (data.empty()) return Outcome::kNoPrompt;
  std::size_t i = 0;
  while (i < data.size() && data[i] == ' ') ++i;
  if (i == data.size()) return Outcome::kAppendThenPrompt;
  std::size_t end = i;
  while (end < data.size() && data[end] != ' ' && data[end] != ',' && data[end] != '\r' && data[end] != '\n') ++end;
  const double value = qw::Floor(qw::ToSingle(qw::TextValue(data.substr(i, end - i))));
  return value > 0 && value < 4 ? Outcome::kNoPrompt : Outcome::kPrompt;
}

constexpr qw::ExitStatus kStatusReachedTitle = static_cast<qw::ExitStatus>(4);
constexpr qw::ExitStatus kStatusWaits = qw::ExitStatus::kKeysRanOut;

// One key, then none; asks the run to end once it has got past the
// configuration, display set-up and adapter steps.
class OneKey final : public qw::Presenter {
 public:
  explicit OneKey(char key) : key_(qw::CharKey(key)) {}
  void Attach(const qw::Program& program) { program_ = &program; }

  std::optional<qw::Key> TakeKey(qw::Screen&) override {
    if (taken_) return std::nullopt;
    taken_ = true;
    return key_;
  }
  void WaitForKey(qw::Screen&) override { waits_ = true; }
  void Sleep(qw::Screen&, std::chrono::microseconds) override {}
  qw::Interrupt PendingInterrupt() override {
    if (program_ != nullptr && program_->location == qw::Location::kShowTitleScreen)
      return {qw::Interrupt::Kind::kQuit, kStatusReachedTitle, {}};
    if (waits_) return {qw::Interrupt::Kind::kQuit, kStatusWaits, {}};
    return {};
  }
  void ClearBreak() override {}
  void Beep() override {}
  void Finish(qw::Screen&) override {}

 private:
  qw::Key key_;
  const qw::Program* program_ = nullptr;
  bool taken_ = false;
  bool waits_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path& dir = Directory();
  // The adapter key, 1 to 3, and the spelling of the file's name, varied
  // with the input: reading and writing must reach the one file whatever
  // its letter case.
  const char adapter = static_cast<char>('1' + size % 3);
  static const char* const kNames[] = {"QWIZARD.CFG", "qwizard.cfg", "Qwizard.Cfg"};
  const std::string name = kNames[(size / 3) % 3];
  Empty(dir);
  WriteWhole(dir / name, bytes);
  OneKey presenter(adapter);
  qw::FixedClock clock(0);
  qw::ProgramOptions program_options;
  program_options.directory = dir;
  program_options.pause_count = std::chrono::duration<double, std::micro>(0);
  qw::RunResult result;
  float saved_pending = 0;
  {
    qw::Program program(presenter, clock, program_options);
    presenter.Attach(program);
    result = qw::RunProgram(program);
    if (program.files.is_open()) std::abort();
    saved_pending = program.save_config_pending;
  }

  // Nothing but the one file: no new file of a write left behind.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename() != name) std::abort();
    ++entries;
  }
  if (entries != 1) std::abort();
  const std::string after = ReadWhole(dir / name);
  const std::string chosen = std::string(" ") + adapter + " \r\n";

  switch (Expected(bytes)) {
    case Outcome::kNoPrompt:
      if (after != bytes || saved_pending != 0 || result.status != kStatusReachedTitle) std::abort();
      break;
    case Outcome::kAppendThenPrompt:
    case Outcome::kPrompt:
      if (after != chosen || saved_pending != 1 || result.status != kStatusReachedTitle) std::abort();
      break;
  }
  return 0;
}
