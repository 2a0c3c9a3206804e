// Key scripts: what each form of key gives, the faults that are reported, and
// the file reader, which must give the same keys wherever its blocks end.
#include "presenters/headless/KeyScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Harness.h"

namespace qw {
namespace {

// The expected key for one byte of code page 437, not for a Unicode character: the cases below
// pass '\x82' for é.
ScriptKey Char(char c) { return {CharKey(c)}; }
ScriptKey Extended(Scan scan) { return {ExtendedKey(scan)}; }
// An empty optional stands for {Break}, so a break keeps its place among the ordinary keys when
// lists are compared.
const ScriptKey kBreak{std::nullopt};

struct GoodCase {
  const char* name;
  std::string script;
  std::vector<ScriptKey> keys;
};

TEST(KeyScript, EachFormGivesItsKeys) {
  // Carriage returns and line feeds give no key, so Enter has to be written {Enter}. Only the
  // opening brace is doubled: in "{{}" the first two characters give '{' and the lone '}' stands
  // for itself. The two bytes C3 A9 give one key, 0x82.
  const GoodCase cases[] = {
      {"empty", "", {}},
      {"plain", "3n", {Char('3'), Char('n')}},
      {"line ends are layout", "1\r\n2\n", {Char('1'), Char('2')}},
      {"named", "{Enter}{Esc}{Backspace}{Tab}", {Char(13), Char(27), Char(8), Char('\t')}},
      {"extended",
       "{Up}{PgDn}{Del}{F1}{F10}{F11}{F12}",
       {Extended(Scan::kUp), Extended(Scan::kPgDn), Extended(Scan::kDel), Extended(Scan::kF1), Extended(Scan::kF10),
        Extended(Scan::kF11), Extended(Scan::kF12)}},
      {"break", "a{Break}b", {Char('a'), kBreak, Char('b')}},
      {"literal brace", "{{}", {Char('{'), Char('}')}},
      {"code page 437", "\xC3\xA9\xE2\x95\x90", {Char('\x82'), Char('\xCD')}},  // é and ═
  };
  for (const GoodCase& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(c.script, keys, error)) << c.name << ": " << error;
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyScript, FaultsAreNamed) {
  struct Case {
    std::string script;
    std::string error;
  };
  // Names are matched with their case, so {enter} is refused where {Enter} is a key. Of the name
  // of 100000 letters the message keeps the first 32 and then three dots.
  const Case cases[] = {
      {"1{Nope}", "unknown key {Nope} in the key script"},
      {"{enter}", "unknown key {enter} in the key script"},
      {"{}", "unknown key {} in the key script"},
      {"12{Enter", "unclosed '{' in the key script"},
      {"{", "unclosed '{' in the key script"},
      {"a\xFF", "the key script is not UTF-8"},
      {"a\xC3", "the key script is not UTF-8"},                                               // cut off at the end
      {"\xE2\x82\xAC", "the key script holds a character that the PC keyboard cannot type"},  // €
      // A long name is not repeated whole.
      {"{" + std::string(100000, 'x') + "}", "unknown key {" + std::string(32, 'x') + "...} in the key script"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    // Labels are cut to 20 characters because one script is over 100000 long.
    EXPECT_FALSE(ParseKeyScript(c.script, keys, error)) << c.script.substr(0, 20);
    EXPECT_EQ(error, c.error) << c.script.substr(0, 20);
  }
}

class KeyScriptFileTest : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the bytes are in the file
  // before the path is returned. Binary mode keeps "\r\n" as written.
  std::string Write(const std::string& text) {
    const auto path = (dir_.path() / "keys.txt").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  test::TempDir dir_;
};

// Every character, name and brace pair cut by block ends at every place.
TEST_F(KeyScriptFileTest, BlocksEndAnywhereAndGiveTheSameKeys) {
  const std::string script = "3\xC3\xA9{Enter}{{x{F12}\r\n\xE2\x95\x90{Break}7{PgUp}9";
  std::vector<ScriptKey> want;
  std::string error;
  // The parser's own result is the reference, so this test shows that reader and parser agree; the
  // expected keys themselves are pinned by the tests above.
  ASSERT_TRUE(ParseKeyScript(script, want, error)) << error;
  const std::string path = Write(script);
  // The script has 38 bytes, so sizes run from 1, which splits every name and multi-byte
  // character, through 38, where the block ends with the file, to 39, which leaves room over.
  for (std::size_t block = 1; block <= script.size() + 1; ++block) {
    auto reader = KeyScriptReader::Open(path, error, block);
    ASSERT_NE(reader, nullptr) << error;
    // Checked whole, then read from the start again.
    ASSERT_TRUE(reader->CheckAll(error)) << "block " << block << ": " << error;
    std::vector<ScriptKey> got;
    ScriptKey key;
    while (reader->Next(key)) got.push_back(key);
    // An empty error shows that the loop stopped at the end of the script and not at a fault.
    EXPECT_EQ(reader->error(), "") << "block " << block;
    EXPECT_EQ(got, want) << "block " << block;
  }
}

TEST_F(KeyScriptFileTest, AFaultFarIntoTheFileIsFoundByTheCheck) {
  std::string error;
  // Opening succeeds despite the bad name; the fault is told only by the check.
  auto reader = KeyScriptReader::Open(Write(std::string(300000, '1') + "{Nope}"), error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_FALSE(reader->CheckAll(error));
  EXPECT_EQ(error, "unknown key {Nope} in the key script");
}

TEST_F(KeyScriptFileTest, WhatCannotBeOpenedIsSaid) {
  std::string error;
  EXPECT_EQ(KeyScriptReader::Open((dir_.path() / "missing.txt").string(), error), nullptr);
  EXPECT_NE(error.find("cannot read key script"), std::string::npos) << error;
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
  // A directory exists and can be opened for reading on Linux, so it is refused with a message of
  // its own.
  EXPECT_EQ(KeyScriptReader::Open(dir_.path().string(), error), nullptr);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace qw
