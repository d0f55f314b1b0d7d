/*
 * Maps a command to the shell's next step from the folder depth and the page size; every command
 * first clears the pending message.
 */
#include "ui/command.h"

#include "engine/list_navigation.h"
#include "ui/app.h"

namespace vuzad {

Next carryOut(App& app, Command command) {
    ShellState& shell = app.shell;
    shell.messageText.clear();
    switch (command) {
    case Command::GoUp: return shell.folderDepth > 0 ? Next::GoToParentFolder : Next::IdleLoop;
    case Command::FindNextEncrypted:
        return shell.rowsPerPage < MaxRowsPerPage ? Next::ShowFileList : Next::FindNextEncrypted;
    }
    return Next::IdleLoop;
}

}  // namespace vuzad
