#include "analysis/random_panel.h"

#include "app/app.h"

namespace vuzad {

// FIXME: the random numbers arrive with their panel.
Next generateRandomNumbers(App&) { return Next::IdleLoop; }

}  // namespace vuzad
