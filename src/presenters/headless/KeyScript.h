// Key scripts for headless runs: plain characters (UTF-8, each taken as its
// code page 437 character), and named keys in braces: {Enter}, {Esc},
// {Backspace}, {Tab}, {Up}, {Down}, {Left}, {Right}, {Home}, {End}, {PgUp},
// {PgDn}, {Ins}, {Del}, {F1} to {F12}, {Break}. "{{" is a literal brace.
// Line ends in the script are layout only and send nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace qw {

struct ScriptKey {
  bool is_break = false;
  Key key;  // when not the break key
  bool operator==(const ScriptKey&) const = default;
};

// Parses a script; on a fault gives false and says what in `error`.
bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& keys, std::string& error);

}  // namespace qw
