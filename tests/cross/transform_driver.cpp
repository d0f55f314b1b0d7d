// Encrypts or decrypts one file in place exactly as the program does, for
// the check that the Linux and the Windows builds give the same bytes: the
// file is opened through DataFile (so each build's own file code runs), the
// key words are mixed with the year and month, and the file run transforms
// it. The key is the list of switched-on positions.
//
// Usage: vuzad_transform_driver <file> <year> <month> <position>...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/file_run.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: vuzad_transform_driver <file> <year> <month> <position>...\n");
        return 2;
    }
    vuzad::KeyBits key;
    for (int i = 4; i < argc; ++i) {
        const long position = std::strtol(argv[i], nullptr, 10);
        if (position < 0 || position > vuzad::KeyMaxPosition) {
            std::fprintf(stderr, "key position out of range: %s\n", argv[i]);
            return 2;
        }
        key.toggle(static_cast<int32_t>(position));
    }
    vuzad::OpenStatus status = vuzad::OpenStatus::Missing;
    vuzad::DataFile file = vuzad::DataFile::openExclusive(argv[1], vuzad::LinkPolicy::Follow, status);
    if (status != vuzad::OpenStatus::Opened || !file.writable()) {
        std::fprintf(stderr, "cannot open %s for writing\n", argv[1]);
        return 1;
    }
    vuzad::KeystreamState state{key.words()};
    vuzad::prepareKeyWords(state, static_cast<uint16_t>(std::atoi(argv[2])), static_cast<uint16_t>(std::atoi(argv[3])));
    const vuzad::FileRunOutcome result = vuzad::transformOpenFile(file, state, vuzad::PieceSums());
    key.clear();
    if (result != vuzad::FileRunResult::Done) {
        std::fprintf(stderr, "the run on %s did not finish\n", argv[1]);
        return 1;
    }
    return 0;
}
