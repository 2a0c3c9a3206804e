/*
 * Passes each call on to Module.qwizardRecord, which the page must have set up first, and turns
 * the C strings, UTF-8 up to their terminating zero, into JavaScript ones.
 */
#include "presenters/web/BrowserRecord.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, qw_record_open, (const char* learner, const char* run), {
  Module.qwizardRecord.open(UTF8ToString(learner), UTF8ToString(run));
});
EM_JS(int, qw_record_append, (const char* line), { return Module.qwizardRecord.append(UTF8ToString(line)); });
EM_JS(void, qw_record_copy, (const char* path), {
  FS.writeFile(UTF8ToString(path), Module.qwizardRecord.stored());
});
// clang-format on

namespace qw {

void OpenBrowserRecord(const std::string& learner, const std::string& run) {
  qw_record_open(learner.c_str(), run.c_str());
}

// The page's append answers 0 for a kept line, hence the comparison.
bool AppendBrowserRecord(const std::string& line) { return qw_record_append(line.c_str()) == 0; }

void CopyBrowserRecord(const std::filesystem::path& path) { qw_record_copy(path.c_str()); }

}  // namespace qw
