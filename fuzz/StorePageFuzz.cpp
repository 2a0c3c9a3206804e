// Fuzz target: what a Learning Record Store may answer, on any bytes. The
// first byte chooses: a page of statements (the rest as its body; its `more`
// link leads to the same body again, twice) read back as record lines, each
// a JSON object; or a record line mapped to its statement and read back from
// it as the same line.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "lrs/LrsReader.h"
#include "lrs/StatementJson.h"
#include "lrs/Statements.h"

namespace {

// Gives `body` to every request, three times, then an empty page.
class Pages final : public qw::LrsTransport {
 public:
  explicit Pages(std::string body) : body_(std::move(body)) {}
  qw::HttpReply PostStatements(const std::string&) override { return {}; }
  qw::HttpReply GetStatements(const std::string&) override {
    qw::HttpReply reply;
    reply.status = 200;
    reply.body = ++asked_ <= 3 ? body_ : R"({"statements":[]})";
    return reply;
  }
  void Cancel() override {}

 private:
  std::string body_;
  int asked_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    Pages pages(rest);
    qw::StoreLines out;
    out.line = [](const std::string& line) {
      if (!nlohmann::json::parse(line, nullptr, false).is_object()) std::abort();
    };
    out.run_end = [] {};
    std::string error;
    qw::LrsQuery query;
    query.learner = "ann";
    qw::ReadStoreLines(pages, qw::StatementSettings{}, query, out, error);
    return 0;
  }
  std::string statement;
  std::string why;
  if (!qw::StatementOfLine(rest, 1, qw::StatementSettings{}, statement, why)) {
    if (why.empty()) std::abort();  // every line refused says why
    return 0;
  }
  const auto parsed = nlohmann::ordered_json::parse(statement, nullptr, false);
  qw::HeldLine held;
  if (parsed.is_discarded() || !qw::LineOfStatement(parsed, held)) std::abort();
  // The line as it was read (a field named twice is taken once).
  if (nlohmann::json::parse(held.text) != nlohmann::json::parse(nlohmann::ordered_json::parse(rest).dump()))
    std::abort();
  return 0;
}
