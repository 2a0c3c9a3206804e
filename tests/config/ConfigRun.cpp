/*
 * Builds and runs a whole program on a headless presenter and records what each snapshot point
 * saw. The constructor wires the presenter's observer to two lists, Run starts the chain at its
 * first step, and FirstPrompt then searches the recorded screens. Both lists grow together, so one
 * index gives a screen and the directory at that same moment.
 */
#include "config/ConfigRun.h"

#include <sys/stat.h>

#include <fstream>

#include "support/Files.h"

namespace qw::test {

DirectoryState ReadDirectory(const std::filesystem::path& dir) {
  DirectoryState state;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise be recorded by its target's bytes.
    if (entry.is_symlink()) {
      state[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      state[name] = ReadWholeFile(entry.path());
    } else {
      state[name] = "<other>";
    }
  }
  return state;
}

void WriteFile(const std::filesystem::path& dir, const std::string& name, std::string_view bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ConfigRun::ConfigRun(std::string_view script) {
  HeadlessPresenter::Options options;
  options.keys = Keys(script);
  options.sleep = false;
  // The observer holds this object's address, so a ConfigRun must stay where it was built.
  options.observer = [this](const Screen& screen) {
    screens.push_back(screen);
    files.push_back(ReadDirectory(dir.path()));
  };
  presenter = std::make_unique<HeadlessPresenter>(std::move(options));
  ProgramOptions program_options;
  program_options.directory = dir.path();
  program_options.pause_count = std::chrono::duration<double, std::micro>(0);
  program = std::make_unique<Program>(*presenter, clock, program_options);
}

RunResult ConfigRun::Run() { return RunChain(*program, {StepId::kRunProgram}); }

// Offset 24 counts from zero, so the prompt's 40 characters stand in columns 25 to 64 of row 3.
bool ConfigRun::ShowsPrompt(const Screen& screen) {
  return RowText(screen, 3).substr(24, 40) == "Choose the type of adapter you are using";
}

// Callers must rule out -1 before they use the result as an index.
int ConfigRun::FirstPrompt() const {
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (ShowsPrompt(screens[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qw::test
