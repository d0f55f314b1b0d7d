#include "base/paths.h"

#include <algorithm>

namespace vuzad {

namespace {

bool isSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The end of the name that starts at `from` (the next separator or the end).
size_t nameEnd(std::string_view path, size_t from, PathStyle style) {
    while (from < path.size() && !isSeparator(path[from], style)) ++from;
    return from;
}

// A drive ("C:" and its separator, if any) at `from`; 0 when there is none.
size_t driveLength(std::string_view path, size_t from) {
    if (path.size() < from + 2 || !isLetter(path[from]) || path[from + 1] != ':') return 0;
    return path.size() > from + 2 && isSeparator(path[from + 2], PathStyle::Windows) ? 3 : 2;
}

// "server\share" and the separator after it, at `from`.
size_t shareLength(std::string_view path, size_t from) {
    size_t end = nameEnd(path, from, PathStyle::Windows);
    if (end < path.size()) end = nameEnd(path, end + 1, PathStyle::Windows);
    if (end < path.size()) ++end;
    return end - from;
}

size_t windowsRootLength(std::string_view path) {
    auto sep = [&](size_t i) { return i < path.size() && isSeparator(path[i], PathStyle::Windows); };
    if (sep(0) && sep(1)) {
        // "\\?\" and "\\.\" lead to a drive or to "UNC\server\share".
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(3)) {
            if (size_t drive = driveLength(path, 4)) return 4 + drive;
            const std::string_view rest = path.substr(4);
            if (rest.size() >= 3 && (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
                (rest[2] == 'C' || rest[2] == 'c') && (rest.size() == 3 || sep(7)))
                return rest.size() == 3 ? 7 : 8 + shareLength(path, 8);
            // Any other device: its name is the root.
            const size_t end = nameEnd(path, 4, PathStyle::Windows);
            return end < path.size() ? end + 1 : end;
        }
        return 2 + shareLength(path, 2);
    }
    if (size_t drive = driveLength(path, 0)) return drive;
    return sep(0) ? 1 : 0;
}

// The path without the separators that end it, the root kept whole.
std::string_view withoutTrailing(std::string_view path, PathStyle style) {
    const size_t root = rootLength(path, style);
    size_t end = path.size();
    while (end > root && isSeparator(path[end - 1], style)) --end;
    return path.substr(0, end);
}

}  // namespace

size_t rootLength(std::string_view path, PathStyle style) {
    if (style == PathStyle::Windows) return windowsRootLength(path);
    size_t n = 0;
    while (n < path.size() && path[n] == '/') ++n;
    return n;
}

bool isAbsolute(std::string_view path, PathStyle style) {
    auto sep = [&](size_t i) { return i < path.size() && isSeparator(path[i], style); };
    if (style == PathStyle::Posix) return sep(0);
    return (sep(0) && sep(1)) || driveLength(path, 0) == 3;
}

std::string rootOf(std::string_view path, PathStyle style) {
    return std::string(path.substr(0, rootLength(path, style)));
}

bool isRoot(std::string_view path, PathStyle style) {
    return !path.empty() && withoutTrailing(path, style).size() <= rootLength(path, style);
}

int depthOf(std::string_view path, PathStyle style) {
    const std::string_view p = withoutTrailing(path, style);
    int depth = 0;
    size_t i = rootLength(path, style);
    while (i < p.size()) {
        while (i < p.size() && isSeparator(p[i], style)) ++i;  // doubled separators count once
        if (i >= p.size()) break;
        ++depth;
        i = nameEnd(p, i, style);
    }
    return depth;
}

std::string parentOf(std::string_view path, PathStyle style) {
    const size_t root = rootLength(path, style);
    std::string_view p = withoutTrailing(path, style);
    if (p.size() <= root) return std::string(path.substr(0, root));
    size_t end = p.size();
    while (end > root && !isSeparator(p[end - 1], style)) --end;  // the last name goes
    while (end > root && isSeparator(p[end - 1], style)) --end;   // and the separators before it
    return std::string(p.substr(0, end));
}

std::string lastNameOf(std::string_view path, PathStyle style) {
    const size_t root = rootLength(path, style);
    std::string_view p = withoutTrailing(path, style);
    size_t start = p.size();
    while (start > root && !isSeparator(p[start - 1], style)) --start;
    return std::string(p.substr(std::min(start, p.size())));
}

std::string childOf(std::string_view folder, std::string_view name, PathStyle style) {
    // A bare drive ("C:") is its root, so its child is "C:\name" too.
    std::string path(folder);
    if (path.empty() || !isSeparator(path.back(), style)) path += style == PathStyle::Windows ? '\\' : '/';
    return path.append(name);
}

}  // namespace vuzad
