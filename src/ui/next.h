#pragma once

namespace vuzad {

// Where control goes next: a panel to show, or a step the shell takes
// before it shows one. Panels answer with one of these instead of calling
// the next function, so the stack never grows; the shell takes them one
// after another.
enum class Next {
    IdleLoop,
    ShowFileList,
    CleanDownWindow,
    ExitProgram,
    GoToParentFolder,
    FindNextEncrypted,
    OpenSelectedFolder,
    KeyEditorAfterOpen,  // the Lock icon: the file is opened first, then the editor
    KeyEditor,           // Enter in the list: the same editor, which opens the file too
    RunStatistics,
    GenerateRandomNumbers,
    ShowContents,
    EraseSelectedFile,
    ShowHelp,
};

}  // namespace vuzad
