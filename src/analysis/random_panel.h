/*
 * Declares the random-numbers step and its empty panel state.
 */
#pragma once
#include "app/next.h"

namespace vuzad {

struct App;

struct RandomPanelState {};

Next generateRandomNumbers(App& app);

}  // namespace vuzad
