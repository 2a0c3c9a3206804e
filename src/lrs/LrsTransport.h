// The HTTP of the Learning Record Store, as narrow as the sender and the
// reader need it: a POST of statements, a GET of a page of them, and a way
// to end a request under way from another thread. The program's own is
// libcurl's, in the module qwizard-lrs.so (LrsModule.h); the tests give
// fakes, so that what is sent when is tested without a network.
#pragma once

#include <string>

namespace qw {

struct HttpReply {
  // The HTTP status; 0 when no answer came (the server could not be
  // reached, the time ran out, the request was cancelled).
  long status = 0;
  std::string body;   // at most a few MiB: a longer answer is a failure
  std::string error;  // why no answer came, in a few words
};

class LrsTransport {
 public:
  virtual ~LrsTransport() = default;

  // POSTs `body` (a JSON array of statements) to the statements resource.
  virtual HttpReply PostStatements(const std::string& body) = 0;

  // GETs `url`: the statements resource with `query` ("?since=..."), or,
  // when `query` starts with '/', that path on the endpoint's server (the
  // `more` link of a page of statements).
  virtual HttpReply GetStatements(const std::string& query) = 0;

  // From any thread: the request under way, and every one after it, ends at
  // once with no answer.
  virtual void Cancel() = 0;
};

// What a transport is made with.
struct LrsTransportSettings {
  std::string endpoint;  // the xAPI endpoint, "https://lrs.example/xapi/" ('/' at the end)
  std::string user;      // Basic authentication; no header when both are empty
  std::string password;
  long connect_timeout_ms = 10000;
  long request_timeout_ms = 60000;
};

}  // namespace qw
