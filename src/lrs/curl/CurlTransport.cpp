// The module qwizard-lrs.so: the Learning Record Store's HTTP through
// libcurl (LrsModule.h loads it). Each request runs on a multi handle, so
// that Cancel, from another thread, wakes it and ends it at once; one easy
// handle is kept for all requests, so that they share one connection.
#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "lrs/LrsModule.h"
#include "lrs/LrsTransport.h"

namespace qw {
namespace {

// A longer answer is not a page of statements: the request fails rather
// than the memory swell.
constexpr std::size_t kMostReplyBytes = 32 << 20;

// libcurl takes a return value other than the bytes offered as a failed write and ends the
// transfer with CURLE_WRITE_ERROR, which Transfer words as a too long answer. A body of exactly
// 33554432 bytes still passes.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* reply) {
  auto& body = static_cast<HttpReply*>(reply)->body;
  const std::size_t bytes = size * count;
  if (body.size() + bytes > kMostReplyBytes) return 0;  // ends the transfer
  body.append(data, bytes);
  return bytes;
}

// "https://lrs.example:8080/xapi/" -> "https://lrs.example:8080".
std::string OriginOf(const std::string& endpoint) {
  const auto host = endpoint.find("//");
  if (host == std::string::npos) return endpoint;
  // Starting after the "//" makes the next '/' the start of the path: in the example the search
  // begins at 8 and stops at 24. With no path, find gives npos and the whole endpoint is returned.
  return endpoint.substr(0, endpoint.find('/', host + 2));
}

class CurlTransport final : public LrsTransport {
 public:
  // The endpoint must end in '/', as "statements" is joined to it directly. Either handle may come
  // out null, so ready() has to be asked before the first request.
  explicit CurlTransport(const LrsTransportSettings& settings)
      : settings_(settings),
        statements_(settings.endpoint + "statements"),
        origin_(OriginOf(settings.endpoint)),
        multi_(curl_multi_init()),
        easy_(curl_easy_init()) {}

  ~CurlTransport() override {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    // The password does not outlive its use.
    for (char& c : settings_.password) c = '\0';
  }

  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  bool ready() const { return multi_ != nullptr && easy_ != nullptr; }

  HttpReply PostStatements(const std::string& body) override { return Perform(statements_, &body); }

  // A query starting with '/' is a path from the server's root, the form of the "more" link in an
  // xAPI answer, so it follows the origin; "?limit=10" instead follows the statements address.
  HttpReply GetStatements(const std::string& query) override {
    return Perform(!query.empty() && query[0] == '/' ? origin_ + query : statements_ + query, nullptr);
  }

  // The flag is set before the wakeup, so the loop in Transfer finds it when its poll returns. It
  // is never cleared: later requests fail as cancelled too.
  void Cancel() override {
    cancelled_ = true;
    curl_multi_wakeup(multi_);
  }

 private:
  HttpReply Perform(const std::string& url, const std::string* body) {
    HttpReply reply;
    try {
      reply = Transfer(url, body);
    } catch (const std::exception& e) {
      reply = {};
      reply.error = e.what();
    }
    return reply;
  }

  // A null body makes a GET, otherwise a POST. An HTTP status such as 404 is not an error here: it
  // arrives in reply.status with the body kept.
  HttpReply Transfer(const std::string& url, const std::string* body) {
    HttpReply reply;
    if (cancelled_) {
      reply.error = "cancelled";
      return reply;
    }
    // Drops the previous request's options, among them pointers to a reply and a body that may be
    // gone, while open connections stay usable.
    curl_easy_reset(easy_);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "X-Experience-API-Version: 1.0.3");
    headers = curl_slist_append(headers, "Accept: application/json");
    if (body != nullptr) headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "qwizard");
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, settings_.connect_timeout_ms);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, settings_.request_timeout_ms);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply);
    if (!settings_.user.empty() || !settings_.password.empty()) {
      curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(easy_, CURLOPT_USERNAME, settings_.user.c_str());
      curl_easy_setopt(easy_, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    if (body != nullptr) {
      // libcurl does not copy these bytes, so the body must live until the transfer ends.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = CURLE_OK;
    curl_multi_add_handle(multi_, easy_);
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      // Looked at before the cancel flag, so a transfer that has already finished keeps its real
      // result. That result comes only through the message queue.
      if (running == 0) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
          if (message->msg == CURLMSG_DONE) code = message->data.result;
        }
        break;
      }
      if (cancelled_) {
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      // Sleeps for at most a second, less when a socket is active or Cancel calls the wakeup.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Also stops a transfer still under way, and must come before the header list it uses is
    // freed.
    curl_multi_remove_handle(multi_, easy_);
    curl_slist_free_all(headers);
    if (code == CURLE_OK) {
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply.status);
    } else {
      reply.status = 0;
      reply.body.clear();
      reply.error = code == CURLE_ABORTED_BY_CALLBACK ? "cancelled"
                    : code == CURLE_WRITE_ERROR       ? "its answer is too long"
                                                      : curl_easy_strerror(code);
    }
    return reply;
  }

  LrsTransportSettings settings_;
  std::string statements_;
  std::string origin_;
  CURLM* multi_;
  CURL* easy_;
  // Atomic because Cancel writes it from another thread while Transfer reads it.
  std::atomic<bool> cancelled_{false};
};

}  // namespace
}  // namespace qw

// C linkage keeps the symbol's name plain for lookup at run time. The caller owns the returned
// transport; null means failure, with the reason in *error.
extern "C" __attribute__((visibility("default"))) qw::LrsTransport* qwizard_lrs_open(
    const qw::LrsTransportSettings* settings, std::string* error) {
  try {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      *error = "cannot reach a Learning Record Store: libcurl cannot start";
      return nullptr;
    }
    auto transport = std::make_unique<qw::CurlTransport>(*settings);
    if (!transport->ready()) {
      *error = "cannot reach a Learning Record Store: libcurl cannot start";
      return nullptr;
    }
    return transport.release();
  } catch (const std::exception& e) {
    *error = std::string("cannot reach a Learning Record Store: ") + e.what();
    return nullptr;
  }
}
