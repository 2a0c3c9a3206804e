// The entry point of the window module (qwizard-window.so), which holds the
// SDL presenter; WindowPresenter.cpp loads it with dlopen.
#pragma once

#include <string>

#include "platform/Presenter.h"
#include "presenters/PresenterSettings.h"

// The name the loader looks up in the module.
#define QWIZARD_WINDOW_ENTRY "qwizard_open_window"

extern "C" {
// A new presenter that the caller owns, or null with `error` set.
using QwizardOpenWindow = qw::Presenter* (*)(const qw::PresenterSettings* settings, std::string* error);
}
