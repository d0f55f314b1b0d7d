#pragma once

namespace vuzad {

// Where control goes next. Every function of the program returns one of
// these instead of calling the next function, so the stack never grows; the
// shell's trampoline runs them one after another.
enum class Next {
    IdleLoop,
    DispatchPendingKey,
    ShowFileList,
    CleanDownWindow,
    ExitProgram,
    GoToParentFolder,
    FindNextEncrypted,
    OpenSelectedFolder,
    KeyEditorAfterOpen,   // the Lock icon: the file is opened first, then the editor
    KeyEditor,            // Enter in the list: the same editor, which opens the file too
    RunStatistics,
    GenerateRandomNumbers,
    ShowContents,
    EraseSelectedFile,
    ShowHelp,
};

}  // namespace vuzad
