#pragma once
#include <cstdint>
#include <optional>

#include "platform/files.h"
#include "ui/next.h"

namespace vuzad {

struct App;

// The one way a data file is opened: the selected entry, closing any other
// data file first, exclusively (a file another process holds locked is
// refused); for reading only, its mode is never touched. On a refusal the message is shown, the key is wiped, and the
// result says where control goes next; on success it is empty and
// app.dataFile is open.
// The one exception: a file the key editor holds for its run (app.heldForRun)
// is handed to the run's open for writing as it is, without a gap in which
// another program could take it.
std::optional<Next> openSelectedFile(App& app, OpenPurpose purpose, LinkPolicy links = LinkPolicy::Follow);

// The chunk size of the open data file: MIN(its size, 262150).
uint32_t dataChunkSize(const App& app);

}  // namespace vuzad
