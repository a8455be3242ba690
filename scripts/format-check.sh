#!/usr/bin/env bash
# Fails (without rewriting anything) when a C++ file of ours is not clang-formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -vE '^(build|third_party)/')
if (( ${#files[@]} == 0 )); then
    exit 0
fi

if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Formatting differs from .clang-format in the files above; run: clang-format -i <file>" >&2
    exit 1
fi
echo "clang-format: ${#files[@]} files clean"
