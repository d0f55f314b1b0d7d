#pragma once
#include <string>
#include <string_view>

namespace vuzad {

// Folder paths as byte strings, split the one way the whole program splits
// them. Two forms:
//  - POSIX: '/' separates; "/" is the root. Any other byte, '\' included,
//    belongs to a name.
//  - Windows: '\' and '/' both separate. Roots are a drive ("C:\", "C:/",
//    or "C:" alone), a share ("\\server\share\"), either of them behind the
//    long-path prefix ("\\?\C:\", "\\?\UNC\server\share\"; "\\.\" as well),
//    and a lone separator (the current drive's root).
// A trailing separator is allowed and changes nothing. Paths are absolute,
// as the program only keeps absolute folder paths; a relative one counts
// from an empty root.
enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle NativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle NativePathStyle = PathStyle::Posix;
#endif

// The length of the root at the start of the path, its separator included
// where it has one ("C:\x" -> 3, "\\srv\share\x" -> 12, "/x" -> 1).
size_t rootLength(std::string_view path, PathStyle style = NativePathStyle);
// The root itself, as written in the path.
std::string rootOf(std::string_view path, PathStyle style = NativePathStyle);
// True for a root, with or without its trailing separator ("C:", "C:\").
bool isRoot(std::string_view path, PathStyle style = NativePathStyle);
// The number of names below the root: "/" 0, "/a/b" 2, "C:\x\inner\" 2.
int depthOf(std::string_view path, PathStyle style = NativePathStyle);
// The folder one up; a root is its own parent ("C:\x" -> "C:\", "/a" -> "/").
std::string parentOf(std::string_view path, PathStyle style = NativePathStyle);
// The last name, trailing separators left out; empty for a root.
std::string lastNameOf(std::string_view path, PathStyle style = NativePathStyle);
// True for a path that names one place whatever the current folder is:
// POSIX "/..."; Windows a drive with its separator ("C:\...") or a share or
// device ("\\..."), but not "C:x" (from that drive's current folder) nor
// "\x" (from the current drive's root).
bool isAbsolute(std::string_view path, PathStyle style = NativePathStyle);
// A name inside a folder, with one separator between them.
std::string childOf(std::string_view folder, std::string_view name, PathStyle style = NativePathStyle);

}  // namespace vuzad
