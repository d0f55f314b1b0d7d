#!/usr/bin/env bash
# Every C++ file of src/, tests/ and bench/ is as clang-format (Debian's, with
# the root's .clang-format) writes it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$top"
find src tests bench \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z | xargs -0 clang-format --dry-run --Werror
echo "every file follows .clang-format"
