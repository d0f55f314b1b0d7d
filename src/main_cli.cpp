#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#ifdef _WIN32
#include "platform/utf16_names.h"
#endif

namespace {

int runGuarded(int argc, char** argv) {
    try {
        return vuzad::runCommandLine(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vuzad-cli: %s\n", e.what());
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; the program's paths are bytes
// (WTF-8), as its file layer expects them.
int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> args;
    for (int k = 0; k < argc; ++k) {
        const std::wstring_view arg(wargv[k]);
        args.push_back(
            vuzad::utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(arg.data()), arg.size())));
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return runGuarded(argc, argv.data());
}
#else
int main(int argc, char** argv) { return runGuarded(argc, argv); }
#endif
