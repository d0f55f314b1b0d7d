#pragma once

namespace vuzad {

// What vuzad-cli tells a script when it ends (its manual page lists them).
enum class ExitStatus {
    AllDone = 0,        // every file is as asked (done now, or already so)
    SomeRefused = 1,    // some files were refused, skipped or failed; nothing was lost
    RunUnfinished = 2,  // a file holds an unfinished run: the same command with the same key finishes it
    CannotCheck = 3,    // check: some files carry no key check, so the key cannot be checked against them
    BadUsage = 64,      // the command line or the key was refused; nothing was done
};

// The status of a command over many files: the gravest that any file
// gave, in the order unfinished run, refusal, cannot check, all done.
class ExitTally {
public:
    void note(ExitStatus status) {
        if (rank(status) > rank(status_)) status_ = status;
    }
    ExitStatus status() const { return status_; }
    int code() const { return static_cast<int>(status_); }

private:
    static int rank(ExitStatus status) {
        switch (status) {
        case ExitStatus::AllDone: return 0;
        case ExitStatus::CannotCheck: return 1;
        case ExitStatus::SomeRefused: return 2;
        case ExitStatus::RunUnfinished: return 3;
        case ExitStatus::BadUsage: return 4;
        }
        return 0;
    }
    ExitStatus status_ = ExitStatus::AllDone;
};

}  // namespace vuzad
