# Compile options shared by every target of the project.

find_program(UNDULOR_CCACHE ccache)
if(UNDULOR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${UNDULOR_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${UNDULOR_CCACHE}")
endif()

# Warnings as errors apply to our own files only; JUCE's module sources, compiled into the same
# targets, keep their own settings.
set(UNDULOR_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wconversion
    -Wsign-conversion -Wcast-align -Wunused -Wno-missing-field-initializers -Werror)

# Files named *Avx2.cpp hold code for AVX2 with FMA, chosen at run time after a CPU check; only they
# get those instruction sets, so the bundle still runs on any x86-64 CPU. They are optimised in every
# configuration so that no out-of-line copy of a small inline function from a shared header, compiled
# with AVX2, can stand in for the baseline one at link time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(UNDULOR_AVX2_FLAGS -mavx2 -mfma -O2)
else()
    set(UNDULOR_AVX2_FLAGS "")
endif()

# The fuzzers are guided by the coverage of our own code: its branches decide whether a state or a text
# is taken. Only our files carry libFuzzer's instrumentation (JUCE's modules, instrumented too, made
# every input pay for clearing and scanning their counters); the fuzz targets' own sources add the
# wrapper code they compile. Programs other than the fuzzers get the sanitizer runtime's empty hooks.
if(UNDULOR_SANITIZER STREQUAL "address" AND UNDULOR_BUILD_FUZZERS)
    set(UNDULOR_COVERAGE_FLAGS -fsanitize=fuzzer-no-link)
else()
    set(UNDULOR_COVERAGE_FLAGS "")
endif()

# Adds files of ours to a target, with warnings as errors for them alone.
function(undulor_add_own_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target}
                 APPEND PROPERTY COMPILE_OPTIONS ${UNDULOR_WARNING_FLAGS} ${UNDULOR_COVERAGE_FLAGS})
    foreach(source IN LISTS ARGN)
        if(source MATCHES "Avx2\\.cpp$" AND UNDULOR_AVX2_FLAGS)
            set_property(SOURCE ${source} TARGET_DIRECTORY ${target}
                         APPEND PROPERTY COMPILE_OPTIONS ${UNDULOR_AVX2_FLAGS})
        endif()
    endforeach()
endfunction()

# Shared modules never carry a sanitizer runtime (the executable that loads them does), so they must be
# allowed to leave its symbols undefined.
function(undulor_allow_sanitizer_runtime_symbols target)
    if(NOT UNDULOR_SANITIZER STREQUAL "")
        target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
endfunction()

function(undulor_apply_sanitizer target)
    if(UNDULOR_SANITIZER STREQUAL "address")
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                               -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    elseif(UNDULOR_SANITIZER STREQUAL "thread")
        target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=thread)
    elseif(NOT UNDULOR_SANITIZER STREQUAL "")
        message(FATAL_ERROR "Unknown UNDULOR_SANITIZER '${UNDULOR_SANITIZER}'")
    endif()
endfunction()
