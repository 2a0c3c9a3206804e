/*
 * Turns the store's command-line options and its credentials into checked values. ParseLrsOption
 * is given one argument at a time and fills LrsOptions, normalising addresses as it goes.
 * SettingWithoutStore looks at the filled options, so it belongs after the last argument has been
 * parsed. ReadCredentials then follows the options to a file or falls back to the environment.
 * Failures come back as text for the caller to show.
 */
#include "lrs/LrsSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qw {
namespace {

// A credentials file is a line; anything much longer is not one.
constexpr std::size_t kMostAuthBytes = 4096;

// The address with its authority checked: no user or password in it (they
// would be on the command line), nothing but a path after the host.
bool EndpointOf(const std::string& value, std::string& endpoint, std::string& why) {
  if (!IsWebAddress(value)) {
    why = "expected an http:// or https:// address";
    return false;
  }
  // IsWebAddress has matched a scheme, so "//" is there and this is the first character of the
  // host. Only the part before the path is searched for '@': host/a@b passes, u:p@host/ does not.
  const std::size_t host = value.find("//") + 2;
  const std::size_t path = value.find_first_of("/?#", host);
  const std::string authority = value.substr(host, path == std::string::npos ? std::string::npos : path - host);
  if (authority.find('@') != std::string::npos) {
    // ParseLrsOption recognises this case by the opening words "no credentials", so the two must
    // change together.
    why = std::string("no credentials in the address: give them in ") + kLrsAuthVariable + " or --lrs-auth=FILE";
    return false;
  }
  if (value.find_first_of("?#") != std::string::npos) {
    why = "the endpoint's address has no query or fragment";
    return false;
  }
  endpoint = value.back() == '/' ? value : value + "/";
  return true;
}

// Cuts at the first colon, so a password may hold more of them: ann:a:b gives user ann and
// password a:b. An empty user is refused, an empty password is not.
bool Split(const std::string& text, LrsCredentials& credentials) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  credentials.user = text.substr(0, colon);
  credentials.password = text.substr(colon + 1);
  return true;
}

bool ReadAuthFile(const std::string& path, LrsCredentials& credentials, std::string& error) {
  const std::string what = "--lrs-auth=" + path + ": ";
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. The checks below use the
  // descriptor, not the path, so they are about the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = what + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    why = "belongs to another user";
  } else if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    why = std::string("others may read or write it (its mode is ") + mode + "; chmod 600 " + path + ")";
  } else if (st.st_size > static_cast<off_t>(kMostAuthBytes)) {
    why = "too long to hold user:password";
  }
  std::string text;
  if (why.empty()) {
    text.resize(kMostAuthBytes);
    ssize_t got;
    do {
      got = ::read(fd, text.data(), text.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) why = std::strerror(errno);
    // Cut to the bytes that were read; a failed read leaves the text empty.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  ::close(fd);
  // The first line, without its line end.
  text = text.substr(0, text.find_first_of("\r\n"));
  if (why.empty() && !Split(text, credentials)) why = "holds no user:password on its first line";
  if (!why.empty()) {
    error = what + why;
    return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view text) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (text.size() > scheme.size() && text.compare(0, scheme.size(), scheme) == 0) {
      const char host = text[scheme.size()];
      return host != '/' && host != '?' && host != '#';
    }
  }
  return false;
}

LrsOptionMatch ParseLrsOption(const std::string& arg, LrsOptions& options, LrsOptionFault& fault) {
  const auto eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  if (name != "--lrs" && name != "--lrs-auth" && name != "--lrs-homepage" && name != "--lrs-activities")
    return LrsOptionMatch::kNotOurs;
  // Each refusal returns before its setting is written, so a bad value leaves the options as they
  // were.
  const auto bad = [&](const std::string& why) {
    fault = {arg, why};
    return LrsOptionMatch::kBad;
  };
  if (eq == std::string::npos) return bad("needs a value");
  const std::string value = arg.substr(eq + 1);
  std::string why;
  if (name == "--lrs") {
    std::string endpoint;
    if (!EndpointOf(value, endpoint, why)) {
      // An address with credentials in it is not repeated.
      if (why.rfind("no credentials", 0) == 0) {
        fault = {name, why};
        return LrsOptionMatch::kBad;
      }
      return bad(why);
    }
    options.endpoint = endpoint;
  } else if (name == "--lrs-auth") {
    if (value.empty()) return bad("needs a file name");
    options.auth_file = value;
  } else {
    if (!IsWebAddress(value) || value.find_first_of("?# ") != std::string::npos)
      return bad("expected an http:// or https:// address");
    std::string& setting = name == "--lrs-homepage" ? options.statements.home_page : options.statements.activities;
    setting = value;
    // Statement ids append paths such as /sets/ to this address, so one ending in /q/ is kept as
    // ending in /q. The loop stops at the host at the latest, since IsWebAddress has seen a
    // character there that is not a slash.
    if (name == "--lrs-activities")
      while (setting.back() == '/') setting.pop_back();
  }
  return LrsOptionMatch::kTaken;
}

std::optional<LrsOptionFault> SettingWithoutStore(const std::vector<std::string>& args, const LrsOptions& options) {
  if (options.endpoint) return std::nullopt;
  for (const std::string& arg : args) {
    const std::string name = arg.substr(0, arg.find('='));
    if (name == "--lrs-auth" || name == "--lrs-homepage" || name == "--lrs-activities")
      return LrsOptionFault{arg, "only with --lrs=URL"};
  }
  return std::nullopt;
}

bool ReadCredentials(const LrsOptions& options, LrsCredentials& credentials, std::string& error) {
  // Cleared first, so that finding no credentials means two empty strings and still success. A
  // named file that fails is an error; the environment is not tried in its place.
  credentials = {};
  if (options.auth_file) return ReadAuthFile(*options.auth_file, credentials, error);
  const char* value = std::getenv(kLrsAuthVariable);
  if (value == nullptr || *value == '\0') return true;
  if (!Split(value, credentials)) {
    error = std::string(kLrsAuthVariable) + " is not user:password";
    return false;
  }
  return true;
}

}  // namespace qw
