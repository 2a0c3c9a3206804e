#include "platform/LoadableModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace qw {
namespace {

// The folders fixed when the program was built, separated by ':'.
std::vector<std::filesystem::path> InstalledFolders(const std::string& all) {
  std::vector<std::filesystem::path> folders;
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(':', start), all.size());
    if (end > start) folders.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Where the module may be loaded from: the program's own build folder, for
// the program that runs from there, and otherwise only the folders it is
// installed to.
std::vector<std::filesystem::path> Places(const ModulePlace& place) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  if (!ec && SameFolder(self.parent_path(), place.build_folder))
    return {std::filesystem::path(place.build_folder) / place.name};
  std::vector<std::filesystem::path> places;
  for (const auto& folder : InstalledFolders(place.installed_dirs)) places.push_back(folder / place.name);
  return places;
}

// Why `path` (a file or folder) could be changed by someone other than this
// user and root, or "" when it cannot.
std::string Writable(const std::filesystem::path& path, bool folder) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path.string() + " cannot be examined";
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return path.string() + (folder ? " is not a folder" : " is not a regular file");
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return path.string() + " belongs to another user";
  // A shared folder with the sticky bit (as /tmp) lets others add entries but
  // not rename or remove ours, and what lies below it is checked in turn.
  const bool sticky_folder = folder && (st.st_mode & S_ISVTX) != 0;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_folder) return path.string() + " may be written by others";
  return "";
}

}  // namespace

std::string ModuleRefusal(const std::filesystem::path& module) {
  if (std::string why = Writable(module, false); !why.empty()) return why;
  // Each folder up the path as named, and up the path of the file itself:
  // a link is only as safe as the folder that holds it.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(module, ec);
  const std::filesystem::path real = std::filesystem::canonical(module, ec);
  if (ec) return module.string() + " cannot be examined";
  for (const std::filesystem::path& start : {absolute, real}) {
    for (std::filesystem::path folder = start.parent_path();; folder = folder.parent_path()) {
      if (std::string why = Writable(folder, true); !why.empty()) return why;
      if (folder == folder.root_path() || folder.empty()) break;
    }
  }
  return "";
}

LoadedModule LoadModule(const ModulePlace& place) {
  LoadedModule loaded;
  loaded.why = "not found";
  for (const std::filesystem::path& file : Places(place)) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    if (std::string refusal = ModuleRefusal(file); !refusal.empty()) {
      loaded.refused = file;
      loaded.why = std::move(refusal);
      return loaded;
    }
    void* module = dlopen(std::filesystem::canonical(file, ec).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* e = dlerror();
      loaded.why = e != nullptr ? e : "cannot be loaded";
      continue;
    }
    loaded.entry = dlsym(module, place.entry);
    if (loaded.entry == nullptr) {
      loaded.why = file.string() + " is not the " + place.what;
      continue;
    }
    return loaded;
  }
  return loaded;
}

}  // namespace qw
