// One presenter reaching into another: the layer check must refuse it.
#pragma once

#include "presenters/window/Window.h"
