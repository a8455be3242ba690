#!/usr/bin/env bash
# Every file the package's install rules take from the build is made by the one target that
# scripts/package.sh builds (undulor_package_contents), so that the package can be made right after
# any other command, in any order, on a fresh checkout. Reads the build's install scripts and Ninja's
# graph; builds nothing.
#
#   check-package-inputs.sh BUILD_DIR [TARGET...]    (default: undulor_package_contents)
set -euo pipefail

build="$(cd "$1" && pwd)"
shift
targets=("${@:-undulor_package_contents}")
target="${targets[*]}"

if [[ ! -f "$build/build.ninja" ]]; then
    echo "$build is not a Ninja build" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

absolute() {
    sed "s|^\([^/]\)|$build/\1|" | sort -u
}

# The files in the target's dependency graph (sources and every file made on the way) and the
# commands it runs; the same for the whole build.
ninja -C "$build" -t graph "${targets[@]}" | sed -n 's/^"[^"]*" \[label="\([^"]*\)"\]$/\1/p' | absolute >"$work/files"
ninja -C "$build" -t commands "${targets[@]}" >"$work/commands"
ninja -C "$build" -t targets all | sed 's/: [^:]*$//' | absolute >"$work/all-outputs"
ninja -C "$build" -t commands >"$work/all-commands"

# The sources of the install rules that lie in the build folder.
mapfile -t sources < <(grep -h 'file(INSTALL' $(find "$build" -name cmake_install.cmake) |
    grep -o '"/[^"]*"' | tr -d '"' | grep "^$build/" | sed 's|/$||' | sort -u)

if (( ${#sources[@]} == 0 )); then
    echo "no install rule takes anything from $build" >&2
    exit 1
fi

# A path is made by a set of rules when one of them outputs it or a file inside it, or when one of
# their commands names it (a folder a tool writes into).
made_by() {
    local path="$1" files="$2" commands="$3"
    grep -Fxq -e "$path" "$files" || grep -Fq -e "$path/" "$files" || grep -Fq -e "$path" "$commands"
}

failed=0
for source in "${sources[@]}"; do
    if made_by "$source" "$work/files" "$work/commands"; then
        echo "ok   $source (built by $target)"
    elif made_by "$source" "$work/all-outputs" "$work/all-commands"; then
        echo "FAIL $source: the build makes it, but $target does not"
        failed=1
    elif [[ -e "$source" ]]; then
        echo "ok   $source (written when the build is configured)"
    else
        echo "FAIL $source: nothing makes it"
        failed=1
    fi
done

exit $failed
