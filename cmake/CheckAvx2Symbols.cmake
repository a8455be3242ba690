# Fails when an object of AVX2 kernels (a file named *Avx2.cpp) shares a weak (inline or template)
# function, or a virtual table that points to functions, with the rest of the program: the linker
# keeps one copy of such a symbol, and an AVX2 copy would then run on CPUs without AVX2. Every weak
# function there must live in the kernels' own xsimd namespace. Shared plain data (type information) is harmless.
#   cmake -DARCHIVE=<core static library> -DNM=<nm> -P CheckAvx2Symbols.cmake
execute_process(COMMAND "${NM}" -A -C --defined-only "${ARCHIVE}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${ARCHIVE}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(kernel_symbols 0)
set(shared "")
foreach(line IN LISTS lines)
    if(line MATCHES "Avx2\\.cpp\\.o:")
        math(EXPR kernel_symbols "${kernel_symbols} + 1")
        if((line MATCHES " W " OR line MATCHES " [Vu] vtable for ") AND NOT line MATCHES "undulor_xsimd_avx2")
            string(APPEND shared "\n  ${line}")
        endif()
    endif()
endforeach()

foreach(kernels IN ITEMS EngineKernelsAvx2 TraceKernelsAvx2)
    if(NOT symbols MATCHES "${kernels}\\.cpp\\.o:")
        message(FATAL_ERROR "no symbols of ${kernels}.cpp found in ${ARCHIVE}")
    endif()
endforeach()
if(NOT shared STREQUAL "")
    message(FATAL_ERROR "AVX2 kernels define weak symbols shared with the baseline code:${shared}")
endif()
message(STATUS "AVX2 kernels: ${kernel_symbols} symbols, none shared")
