#include "analysis/statistics_panel.h"

#include "app/app.h"

namespace vuzad {

// FIXME: the statistics panel arrives with the statistics.
Next runStatistics(App&) { return Next::IdleLoop; }

}  // namespace vuzad
