/*
 * Copies the settings into the presenter's own options and releases the smart pointer, so the
 * presenter outlives this call.
 */
#include "presenters/window/WindowModule.h"

#include "presenters/window/SdlWindowPresenter.h"

extern "C" __attribute__((visibility("default"))) qw::Presenter* qwizard_open_window(
    const qw::PresenterSettings* settings, std::string* error) {
  qw::SdlWindowPresenter::Options options;
  options.settings = *settings;
  return qw::SdlWindowPresenter::Open(std::move(options), *error).release();
}
