# Cross-compiles for 64-bit Windows with MinGW-w64 (scripts/build-windows uses it). The posix
# thread model gives std::thread; linking everything statically needs no MinGW runtime DLL beside
# the programs. Programs built here run under Wine through scripts/wine-run, so ctest and the test
# discovery of gtest_discover_tests work as on Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WBU_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WBU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WBU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WBU_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WBU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run" ABSOLUTE)
