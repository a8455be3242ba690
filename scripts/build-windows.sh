#!/usr/bin/env bash
# Builds Undulor for 64-bit Windows on this Debian machine (cross-compiled with MinGW-w64, the
# toolchain file cmake/windows/toolchain-x86_64-w64-mingw32.cmake) and packages it into ./dist:
#
#   undulor-<version>-windows-x64.zip        Undulor.vst3 (the VST3 bundle), Undulor.exe (the
#                                            standalone application), the factory presets, README.txt
#   undulor-<version>-windows-x64-setup.exe  an installer (NSIS) that puts them where they belong and
#                                            an uninstaller that takes exactly those files away again
#
# The Release build is in build-windows; the preset writer, a program of that build, runs under Wine
# (a private prefix in build-windows/wine). Installs the Debian packages it needs first. Safe to run
# again (the build is incremental).
#
#   scripts/build-windows.sh           build and package
#   scripts/build-windows.sh --tests   and build the host tests and run them under Wine: the built
#                                      bundle through JUCE's VST3 hosting, the tools, the installer
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

run_tests=0
case "${1:-}" in
    --tests) run_tests=1 ;;
    "") ;;
    *) echo "usage: scripts/build-windows.sh [--tests]" >&2; exit 2 ;;
esac

scripts/deps.sh --windows

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-windows"
jobs="$(nproc)"

echo "== Building the Windows VST3, the standalone application and the factory presets in $build"
cmake -S "$root" -B "$build" -G Ninja --toolchain "$root/cmake/windows/toolchain-x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DUNDULOR_BUILD_TESTS=ON -DUNDULOR_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target Undulor_VST3 Undulor_Standalone undulor_presets

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
vendor="$(sed -n 's/^UNDULOR_VENDOR:STRING=//p' "$build/CMakeCache.txt")"
product="$(sed -n 's/^UNDULOR_PRODUCT_NAME:STRING=//p' "$build/CMakeCache.txt")"
name="undulor-$version-windows-x64"

echo "== Packaging"
stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage/Presets"
cp -r "$build/Undulor_artefacts/Release/VST3/$product.vst3" "$stage/"
cp "$build/Undulor_artefacts/Release/Standalone/$product.exe" "$stage/"
cp "$build/presets/"*.vstpreset "$stage/Presets/"
# The package carries no symbol tables (as the Debian package).
x86_64-w64-mingw32-strip --strip-unneeded "$stage/$product.vst3/Contents/x86_64-win/$product.vst3" "$stage/$product.exe"
sed -e "s/@VERSION@/$version/g" -e "s/@VENDOR@/$vendor/g" -e "s/@PRODUCT@/$product/g" \
    "$root/packaging/windows/README.txt.in" | sed 's/$/\r/' >"$stage/README.txt"

mkdir -p "$root/dist"
rm -f "$root/dist/$name.zip"
(cd "$build/package" && zip -q -r -X "$root/dist/$name.zip" "$name")

# The installer lists every file it installs and its uninstaller deletes exactly those, then the
# folders it made if they are empty.
files="$build/package/files.nsh"
{
    echo '!macro InstallBundle'
    (cd "$stage" && find "$product.vst3" -type d | sort) | while read -r folder; do
        echo "  SetOutPath \"\$COMMONFILES64\\VST3\\${folder//\//\\}\""
        (cd "$stage" && find "$folder" -maxdepth 1 -type f | sort) | while read -r file; do
            echo "  File \"\${STAGE}\\${file//\//\\}\""
        done
    done
    echo '!macroend'
    echo '!macro UninstallBundle'
    (cd "$stage" && find "$product.vst3" -type f | sort) | while read -r file; do
        echo "  Delete \"\$COMMONFILES64\\VST3\\${file//\//\\}\""
    done
    (cd "$stage" && find "$product.vst3" -type d | sort -r) | while read -r folder; do
        echo "  RMDir \"\$COMMONFILES64\\VST3\\${folder//\//\\}\""
    done
    echo '!macroend'
    echo '!macro InstallPresets'
    (cd "$stage/Presets" && find . -name '*.vstpreset' | sort) | while read -r file; do
        echo "  File \"\${STAGE}\\Presets\\${file#./}\""
    done
    echo '!macroend'
    echo '!macro UninstallPresets'
    (cd "$stage/Presets" && find . -name '*.vstpreset' | sort) | while read -r file; do
        echo "  Delete \"\$DOCUMENTS\\VST3 Presets\\$vendor\\$product\\${file#./}\""
    done
    echo '!macroend'
} >"$files"

installer="$root/dist/$name-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVENDOR="$vendor" -DPRODUCT="$product" \
    -DSTAGE="$stage" -DFILES="$files" -DOUTFILE="$installer" \
    "$root/packaging/windows/undulor.nsi"

echo
echo "The zip file:  $root/dist/$name.zip"
echo "The installer: $installer"

if [[ "$run_tests" == 1 ]]; then
    echo "== Building the host tests for Windows"
    cmake --build "$build" -j "$jobs"
    echo "== Running them under Wine"
    "$root/tests/windows/run-wine-tests.sh" "$build" "$installer" "$root/dist/$name.zip"
fi
