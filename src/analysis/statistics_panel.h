/*
 * Declares the statistics step and its empty panel state.
 */
#pragma once
#include "app/next.h"

namespace vuzad {

struct App;

struct StatisticsPanelState {};

Next runStatistics(App& app);

}  // namespace vuzad
