/*
 * Declares two commands that act on the App and return the Next step.
 */
#pragma once
#include "ui/next.h"

namespace vuzad {

struct App;

Next goToParentFolder(App& app);
Next findNextEncrypted(App& app);

}  // namespace vuzad
