#include "engine/analysis/erase_file.h"

#include "base/shared_random.h"
#include "engine/analysis/erase_passes.h"
#include "platform/files.h"

namespace vuzad {

std::string eraseResultText(const EraseResult& result) {
    const std::string cause = result.error != 0 ? errorText(result.error) : std::string();
    switch (result.outcome) {
    case EraseOutcome::Erased: return "File erased";
    case EraseOutcome::NotWritable: return "The file cannot be written: nothing was erased";
    case EraseOutcome::WriteFailed:
        return "Overwriting failed: " + (cause.empty() ? "" : cause + ": ") +
               "the file is partly overwritten and was not deleted";
    case EraseOutcome::Stopped: return "Erase stopped: the file is partly overwritten and was not deleted";
    case EraseOutcome::DateNotChanged: return "File overwritten and deleted, but its date could not be changed";
    case EraseOutcome::NotDeleted:
        return "File overwritten, but it could not be deleted" + (cause.empty() ? "" : ": " + cause);
    case EraseOutcome::NameTaken:
        return "File overwritten, but its name now leads to another file: nothing was deleted";
    case EraseOutcome::DeletionNotFlushed:
        return "File overwritten and deleted, but the deletion may not be on the disk";
    }
    return "";
}

EraseResult eraseOpenFile(DataFile& file, const std::string& name, SharedRandom& random,
                          const EraseProgress& beforeWrite) {
    if (!file.isOpen() || !file.writable()) return {EraseOutcome::NotWritable};

    // Every pass covers the whole file and is flushed before the next one
    // starts; otherwise the system may keep only the last pass's bytes and
    // write the file once. The writes stay inside the size at open, so the
    // file never grows.
    OverwriteSchedule schedule(random, file.size());
    for (int pass = 0; pass < OverwritePasses; ++pass) {
        bool stopped = false;
        IoResult failure;
        bool written = schedule.runPass(pass, [&](const RegionWrite& region) {
            if (beforeWrite && !beforeWrite(pass, region.position)) {
                stopped = true;
                return false;
            }
            for (const RegionWrite::Piece& piece : region.pieces()) {
                if (piece.length == 0) continue;
                failure = file.writeAt(piece.position, piece.bytes, piece.length);
                if (!failure) return false;
            }
            return true;
        });
        if (stopped) return {EraseOutcome::Stopped};
        if (!written) return {EraseOutcome::WriteFailed, failure.error};
        if (IoResult flushed = file.syncData(); !flushed) return {EraseOutcome::WriteFailed, flushed.error};
    }
    random = schedule.after();

    // The date goes through the same carrier as the encryption marker, so an
    // encrypted file loses its mark before its name goes. The dates lie after
    // 1900 and are never a marker. A date that cannot be stored does not keep
    // the file: its contents are gone already, and the user asked for it to go.
    const ErasedDate date = drawErasedDate(random);
    const bool dated = file.writeCreationTime(fileTimeOfLocalMidnight(date.year, date.month, date.day));
    // The deletion goes by name: should another file have taken the name
    // meanwhile, removing it would destroy a file that was never overwritten.
    const bool sameFile = file.isStillNamed(name);
    file.close();
    if (!sameFile) return {EraseOutcome::NameTaken};

    if (IoResult removed = removeFile(name); !removed) return {EraseOutcome::NotDeleted, removed.error};
    if (IoResult flushed = syncFolder("."); !flushed) return {EraseOutcome::DeletionNotFlushed, flushed.error};
    return {dated ? EraseOutcome::Erased : EraseOutcome::DateNotChanged};
}

}  // namespace vuzad
