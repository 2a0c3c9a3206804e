// The one UTF-8 decoder, for key scripts and the text a window or terminal
// delivers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qw {

// Decodes the character that starts at `i` and moves `i` past it. On a
// malformed or cut-off sequence gives nothing and moves `i` past the first
// byte only, so that a caller can skip bad bytes one at a time.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);

}  // namespace qw
