#pragma once
#include <array>
#include <string>

#include "ui/next.h"

namespace vuzad {

struct App;

std::array<std::string, 23> helpText(const std::string& updateDate, const std::string& systemVersion);
// " 2017 March 29": the update date as the help window shows it.
std::string updateDateText();
Next showHelp(App& app);

}  // namespace vuzad
