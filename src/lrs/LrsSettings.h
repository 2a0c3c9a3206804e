// The settings of a Learning Record Store on the command line, shared by the
// drill (--lrs), `qwizard lrs-send` and `qwizard report --lrs`, and its
// credentials, which never come from the command line: from the environment
// (QWIZARD_LRS_AUTH=user:password) or from a file that only its owner can
// read (--lrs-auth=FILE). The browser build has the options too, to refuse
// them: the page's store is named by its site (lrs.js).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lrs/Statements.h"

namespace qw {

struct LrsOptions {
  std::optional<std::string> endpoint;   // --lrs=URL, always ending in '/'
  std::optional<std::string> auth_file;  // --lrs-auth=FILE
  StatementSettings statements;          // --lrs-homepage=URL, --lrs-activities=IRI
};

// Whether `text` is an absolute http or https address, as the settings must
// be (an account's home page is an address, activities are named under one).
bool IsWebAddress(std::string_view text);

enum class LrsOptionMatch { kNotOurs, kTaken, kBad };

// A refused option: as it may be shown (an address with credentials in it is
// not repeated), and why.
struct LrsOptionFault {
  std::string arg;
  std::string why;
  std::string Message() const { return "bad option " + arg + ": " + why; }
};

// Takes `arg` when it is one of the options above: kBad, with `fault`, when
// its value is not one it can take.
LrsOptionMatch ParseLrsOption(const std::string& arg, LrsOptions& options, LrsOptionFault& fault);

// A store's setting given without --lrs=URL: the first such argument, or
// nothing.
std::optional<LrsOptionFault> SettingWithoutStore(const std::vector<std::string>& args, const LrsOptions& options);

// The usage line of `qwizard lrs-send` (inline, as the report's, for the
// program's --help).
inline std::string LrsSendUsage() { return "qwizard lrs-send --lrs=URL [--lrs-auth=FILE] [--record=FILE]"; }

// The environment variable of the credentials.
inline constexpr const char* kLrsAuthVariable = "QWIZARD_LRS_AUTH";

struct LrsCredentials {
  std::string user;
  std::string password;
};

// The credentials: from --lrs-auth's file when it is given, else from
// QWIZARD_LRS_AUTH, else none (both empty). False, with `error`, for a file
// that others may read or write, that belongs to another user, that cannot
// be read, or for credentials that are not user:password. Neither the
// message nor anything else ever holds the credentials.
bool ReadCredentials(const LrsOptions& options, LrsCredentials& credentials, std::string& error);

}  // namespace qw
