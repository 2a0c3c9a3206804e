/*
 * Turns the program's key codes and code page 437 text into readable UTF-8, trying the most
 * specific name first: the scan table for extended keys, then the named character keys, then caret
 * forms, and last the character itself.
 */
#include "record/KeyNames.h"

#include <cstdint>

#include "platform/CodePage437.h"

namespace qw {
namespace {

struct ScanName {
  Scan scan;
  const char* name;
};

constexpr ScanName kScanNames[] = {
    {Scan::kF1, "F1"},         {Scan::kF2, "F2"},       {Scan::kF3, "F3"},     {Scan::kF4, "F4"},
    {Scan::kF5, "F5"},         {Scan::kF6, "F6"},       {Scan::kF7, "F7"},     {Scan::kF8, "F8"},
    {Scan::kF9, "F9"},         {Scan::kF10, "F10"},     {Scan::kF11, "F11"},   {Scan::kF12, "F12"},
    {Scan::kHome, "Home"},     {Scan::kUp, "Up"},       {Scan::kPgUp, "PgUp"}, {Scan::kLeft, "Left"},
    {Scan::kCenter, "Center"}, {Scan::kRight, "Right"}, {Scan::kEnd, "End"},   {Scan::kDown, "Down"},
    {Scan::kPgDn, "PgDn"},     {Scan::kIns, "Ins"},     {Scan::kDel, "Del"},
};

}  // namespace

std::string Cp437ToUtf8(const std::string& text) {
  std::string out;
  // The cast keeps codes from 128 up positive where char is signed: 0xE1 must go in as 225, not
  // -31.
  for (const char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string KeyName(Key key) {
  if (key.extended()) {
    for (const ScanName& s : kScanNames) {
      if (s.scan == key.scan()) return s.name;
    }
    // A key with Shift, Ctrl or Alt held has a scan code of its own.
    return "scan " + std::to_string(static_cast<unsigned>(key.scan()));
  }
  const std::uint8_t code = key.code();
  // These come before the control character rule below, which would otherwise name Tab (code 9)
  // "^I".
  switch (code) {
    case kEnterCode: return "Enter";
    case kEscapeCode: return "Esc";
    case kBackspaceCode: return "Backspace";
    case '\t': return "Tab";
    default: break;
  }
  // The other control characters as Ctrl and a letter (^A for code 1).
  if (code < 32) return std::string("^") + static_cast<char>(code + 64);
  // DEL lies outside the range above, and adding 64 would give 191, no caret letter.
  if (code == 127) return "^?";
  return Cp437ToUtf8(key.text());
}

}  // namespace qw
