# The .gau files are part of the ordinary build: `cmake --build build`
# rebuilds build/win32/<Gauge>.gau whenever a gauge source, the runtime or a
# bitmap changed. The cross build itself lives in build/win32-cross, the same
# tree that tools/win32/build.sh configures (same settings, so either may
# run first).
include(ExternalProject)
find_program(GAUGE_MINGW_CXX NAMES i686-w64-mingw32-g++-win32 i686-w64-mingw32-g++)
option(GAUGE_WIN32_MODULES "Cross-build the .gau files and the 32-bit panel that runs them" ON)
if(GAUGE_WIN32_MODULES AND NOT GAUGE_MINGW_CXX)
  message(WARNING "i686-w64-mingw32-g++ not found (Debian g++-mingw-w64-i686): the .gau files are not built")
endif()

if(GAUGE_WIN32_MODULES AND GAUGE_MINGW_CXX)
  ExternalProject_Add(win32_gauges
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/win32-cross
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake
               -DCMAKE_BUILD_TYPE=Release -DGAUGES_BUILD_HOST=OFF
               -DGAUGE_WIN32_OUTPUT_DIRECTORY=${CMAKE_BINARY_DIR}/win32
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
               -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/win32-cross
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
endif()
