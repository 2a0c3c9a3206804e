/*
 * Passes text to the page's Module.qwizardPage object, which must exist before either call.
 */
#include "presenters/web/WebPage.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, qw_page_message, (const char* text), { Module.qwizardPage.message(UTF8ToString(text)); });
EM_JS(void, qw_page_ended, (const char* message), { Module.qwizardPage.ended(UTF8ToString(message)); });
// clang-format on

namespace qw {

void ShowPageMessage(const std::string& text) { qw_page_message(text.c_str()); }

// An empty message still goes across, as an empty string.
void ShowRunEnded(const std::string& message) { qw_page_ended(message.c_str()); }

}  // namespace qw
