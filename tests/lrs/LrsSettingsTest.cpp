// The store's options, and its credentials: from the environment or from a
// file that only its owner may read, never from the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lrs/LrsSettings.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

TEST(LrsSettings, OptionsAndTheirFaults) {
  struct Case {
    const char* arg;
    LrsOptionMatch match;
    const char* endpoint_or_error;  // the endpoint taken, or a part of the error
  };
  const Case cases[] = {
      {"--lrs=https://lrs.example/xapi", LrsOptionMatch::kTaken, "https://lrs.example/xapi/"},
      {"--lrs=http://127.0.0.1:8080/xAPI/", LrsOptionMatch::kTaken, "http://127.0.0.1:8080/xAPI/"},
      {"--lrs=https://ann:secret@lrs.example/xapi", LrsOptionMatch::kBad, "no credentials in the address"},
      {"--lrs=https://lrs.example/xapi?x=1", LrsOptionMatch::kBad, "no query or fragment"},
      {"--lrs=ftp://lrs.example/", LrsOptionMatch::kBad, "an http:// or https:// address"},
      {"--lrs=https:///xapi", LrsOptionMatch::kBad, "an http:// or https:// address"},
      {"--lrs=", LrsOptionMatch::kBad, "an http:// or https:// address"},
      {"--lrs", LrsOptionMatch::kBad, "needs a value"},
      {"--lrs-auth=", LrsOptionMatch::kBad, "needs a file name"},
      {"--lrs-homepage=school.example", LrsOptionMatch::kBad, "an http:// or https:// address"},
      {"--lrs-activities=https://school.example/a b", LrsOptionMatch::kBad, "an http:// or https:// address"},
      {"--lrsx=1", LrsOptionMatch::kNotOurs, ""},
      {"--record=r.jsonl", LrsOptionMatch::kNotOurs, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    LrsOptions options;
    LrsOptionFault fault;
    EXPECT_EQ(ParseLrsOption(c.arg, options, fault), c.match);
    if (c.match == LrsOptionMatch::kTaken) {
      EXPECT_EQ(options.endpoint.value_or(""), c.endpoint_or_error);
    }
    if (c.match == LrsOptionMatch::kBad) {
      const std::string error = fault.Message();
      EXPECT_NE(error.find(c.endpoint_or_error), std::string::npos) << error;
      // It names the option, but never repeats credentials.
      const std::string arg = c.arg;
      const bool secret = arg.find("secret") != std::string::npos;
      EXPECT_NE(error.find(secret ? arg.substr(0, arg.find('=')) : arg), std::string::npos) << error;
      EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
  }
  LrsOptions options;
  LrsOptionFault fault;
  EXPECT_EQ(ParseLrsOption("--lrs-activities=https://school.example/xapi//", options, fault), LrsOptionMatch::kTaken);
  EXPECT_EQ(options.statements.activities, "https://school.example/xapi");
  EXPECT_EQ(ParseLrsOption("--lrs-homepage=https://school.example/", options, fault), LrsOptionMatch::kTaken);
  EXPECT_EQ(options.statements.home_page, "https://school.example/");
  // A setting for a store is refused without one, named as given.
  const auto without = SettingWithoutStore({"--seed-time=1", "--lrs-homepage=https://school.example/"}, options);
  ASSERT_TRUE(without);
  EXPECT_EQ(without->Message(), "bad option --lrs-homepage=https://school.example/: only with --lrs=URL");
  options.endpoint = "https://lrs.example/xapi/";
  EXPECT_FALSE(SettingWithoutStore({"--lrs-homepage=https://school.example/"}, options));
}

class Credentials : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv(kLrsAuthVariable);
    if (old) old_ = old;
    unsetenv(kLrsAuthVariable);
  }
  void TearDown() override {
    if (old_)
      setenv(kLrsAuthVariable, old_->c_str(), 1);
    else
      unsetenv(kLrsAuthVariable);
  }

  std::string File(const std::string& text, mode_t mode) {
    const fs::path path = dir_.path() / ("auth" + std::to_string(++files_));
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path.string();
  }

  test::TempDir dir_;
  int files_ = 0;
  std::optional<std::string> old_;
};

TEST_F(Credentials, FromAFileOnlyItsOwnerMayRead) {
  struct Case {
    const char* text;
    mode_t mode;
    const char* user;  // nullptr: refused
    const char* password;
    const char* error;
  };
  const Case cases[] = {
      {"ann:s3cr:et\n", 0600, "ann", "s3cr:et", nullptr},
      {"ann:secret\r\nsecond line\n", 0400, "ann", "secret", nullptr},
      {"ann:", 0600, "ann", "", nullptr},
      {"ann:secret\n", 0640, nullptr, nullptr, "others may read or write it (its mode is 0640; chmod 600"},
      {"ann:secret\n", 0604, nullptr, nullptr, "others may read or write it (its mode is 0604"},
      {"ann:secret\n", 0620, nullptr, nullptr, "others may read or write it"},
      {"no colon\n", 0600, nullptr, nullptr, "holds no user:password"},
      {":secret\n", 0600, nullptr, nullptr, "holds no user:password"},
      {"", 0600, nullptr, nullptr, "holds no user:password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LrsOptions options;
    options.auth_file = File(c.text, c.mode);
    LrsCredentials credentials;
    std::string error;
    const bool ok = ReadCredentials(options, credentials, error);
    if (c.user) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(credentials.user, c.user);
      EXPECT_EQ(credentials.password, c.password);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_NE(error.find("--lrs-auth=" + *options.auth_file), std::string::npos) << error;
      EXPECT_EQ(error.find("secret"), std::string::npos) << "the message holds the credentials: " << error;
    }
  }
}

TEST_F(Credentials, AFileThatIsNoneOrNotTheUsersOwn) {
  LrsOptions options;
  LrsCredentials credentials;
  std::string error;
  options.auth_file = (dir_.path() / "missing").string();
  EXPECT_FALSE(ReadCredentials(options, credentials, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  options.auth_file = dir_.path().string();
  EXPECT_FALSE(ReadCredentials(options, credentials, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  options.auth_file = File("ann:secret\n", 0600);
  ASSERT_EQ(::chown(options.auth_file->c_str(), 65534, 65534), 0);
  EXPECT_FALSE(ReadCredentials(options, credentials, error));
  EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
}

TEST_F(Credentials, FromTheEnvironmentUnlessAFileIsGiven) {
  LrsOptions options;
  LrsCredentials credentials;
  std::string error;
  ASSERT_TRUE(ReadCredentials(options, credentials, error)) << error;
  EXPECT_EQ(credentials.user, "");
  EXPECT_EQ(credentials.password, "");

  setenv(kLrsAuthVariable, "bob:pa:ss", 1);
  ASSERT_TRUE(ReadCredentials(options, credentials, error)) << error;
  EXPECT_EQ(credentials.user, "bob");
  EXPECT_EQ(credentials.password, "pa:ss");

  options.auth_file = File("ann:secret\n", 0600);
  ASSERT_TRUE(ReadCredentials(options, credentials, error)) << error;
  EXPECT_EQ(credentials.user, "ann");

  options.auth_file.reset();
  setenv(kLrsAuthVariable, "no-colon-secret", 1);
  EXPECT_FALSE(ReadCredentials(options, credentials, error));
  EXPECT_EQ(error, std::string(kLrsAuthVariable) + " is not user:password");
}

}  // namespace
}  // namespace qw
