# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/windows/toolchain-x86_64-w64-mingw32.cmake
# scripts/build-windows.sh does this and packages the result.
#
# The POSIX-thread compilers: the win32-thread ones have no std::mutex or std::thread in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(UNDULOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${UNDULOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UNDULOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${UNDULOR_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only (never /usr/include); programs run at build
# time (juceaide, python3, patch) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${UNDULOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC keeps the stack 16-byte aligned on Windows while AVX spills want 32: let the assembler turn
# aligned vector moves into unaligned ones, so a spilled __m256 can never fault.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# The C and C++ runtimes and winpthreads linked in: the plug-in module and the programs need no
# MinGW DLLs beside them.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# JUCE: Debian's CMake support and modules, completed with the third-party code Debian leaves out
# (cmake/windows/JUCEConfig.cmake).
set(JUCE_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE PATH "JUCE's CMake configuration for the Windows build")
