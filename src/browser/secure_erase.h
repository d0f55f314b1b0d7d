/*
 * Declares one function that takes the application and returns the next step.
 */
#pragma once
#include "app/next.h"

namespace vuzad {

struct App;

Next eraseSelectedFile(App& app);

}  // namespace vuzad
