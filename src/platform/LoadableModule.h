// Modules that the program loads with dlopen only when they are asked for
// (the window's SDL code, the Learning Record Store's HTTP client), so that
// a run that needs neither starts without the libraries they bring. The
// window presenter and the LRS floor find their modules here.
//
// A module is loaded from the program's own build folder, for the program
// that runs from there, and otherwise only from the folders it is installed
// to: never from a place found from where the program happens to lie (a copy
// in a shared folder would load whatever was planted beside it), and never a
// file that someone other than this user and root could change.
#pragma once

#include <filesystem>
#include <string>

namespace qw {

// Why the module file `module` may not be loaded, or "" when it may: it, and
// every folder up its path, must belong to root or to this user and be
// writable by no one else.
std::string ModuleRefusal(const std::filesystem::path& module);

// Where to look for one module, fixed when the program was built.
struct ModulePlace {
  const char* name;            // the file's name, "qwizard-window.so"
  const char* what;            // what it is, for messages: "window module"
  const char* build_folder;    // where the build puts it (and the program)
  const char* installed_dirs;  // the folders it is installed to, separated by ':'
  const char* entry;           // the name of its entry point
};

// What looking for a module found.
struct LoadedModule {
  void* entry = nullptr;  // the entry point; null when none was loaded
  // When `entry` is null: the module file that was refused (and `why` the
  // reason), or empty when none was found or loaded (`why` says why not).
  std::filesystem::path refused;
  std::string why;
};

// Loads the module of `place` and looks up its entry point. The module stays
// loaded for the rest of the run: the code it hands out lives there.
LoadedModule LoadModule(const ModulePlace& place);

}  // namespace qw
