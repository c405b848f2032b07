#!/usr/bin/env bash
# Fails, listing the files, when a tracked C++ file does not follow .clang-format.
# Pass --fix to rewrite them in place instead. Uses clang-format 14 (Debian 12's), whose
# output the committed files match; another version may format some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$formatter" ] || { echo "clang-format is not installed" >&2; exit 1; }

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found: not a git checkout?" >&2; exit 1; }

if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    "$formatter" --dry-run --Werror "$file" > /dev/null 2>&1 || unformatted+=("$file")
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (fix with scripts/check-format.sh --fix):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "Formatting: ${#files[@]} files follow .clang-format"
