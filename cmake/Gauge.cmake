# add_gauge(<GaugeName> DESCRIPTION ... ): one line of the gauge list
# (gauges/CMakeLists.txt, see GaugeList.cmake), one gauge module built from
# gauges/<GaugeName>/*.cpp as gauges/<GaugeName>.so natively and
# <GaugeName>.gau for 32-bit Windows.
# When resources/<GaugeName>/bitmaps.txt exists, the bitmaps it lists are
# rendered into the build tree and carried by the module (see
# resources/README.md).

include(${CMAKE_CURRENT_LIST_DIR}/GaugeList.cmake)

set(GAUGE_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/resources)
set(GAUGE_ARTWORK_TOOL ${PROJECT_SOURCE_DIR}/tools/artwork/make_bitmaps.py)
set(GAUGE_AREA_NAMES_TOOL ${PROJECT_SOURCE_DIR}/tools/win32/area_names_rc.py)
# A new resources/<GaugeName>/bitmaps.txt reconfigures the build.
file(GLOB GAUGE_BITMAP_LISTS CONFIGURE_DEPENDS ${GAUGE_RESOURCES_DIR}/*/bitmaps.txt)
if(WIN32)
  enable_language(RC)
  include(${CMAKE_CURRENT_LIST_DIR}/GaugeVersionInfo.cmake)
endif()

# The artwork tool needs a Python with Pillow, and librsvg either as Python
# bindings (fast, in process) or as rsvg-convert. Debian's own python3 has
# both once python3-pil, python3-gi and gir1.2-rsvg-2.0 are installed, so it
# is tried before whatever python3 comes first on PATH.
function(_gauge_find_artwork_tools)
  if(NOT GAUGE_ARTWORK_PYTHON)
    find_program(_gauge_path_python python3)
    foreach(candidate /usr/bin/python3 ${_gauge_path_python})
      if(EXISTS ${candidate})
        execute_process(COMMAND ${candidate} -c "import PIL.Image"
          RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(status EQUAL 0)
          set(GAUGE_ARTWORK_PYTHON ${candidate} CACHE FILEPATH "Python with Pillow for the gauge artwork")
          break()
        endif()
      endif()
    endforeach()
    if(NOT GAUGE_ARTWORK_PYTHON)
      message(FATAL_ERROR "Gauge bitmaps need python3 with Pillow (Debian: python3-pil; tools/install-deps.sh)")
    endif()
  endif()
  find_program(GAUGE_RSVG_CONVERT rsvg-convert)
  execute_process(
    COMMAND ${GAUGE_ARTWORK_PYTHON} -c "import gi; gi.require_version('Rsvg', '2.0'); from gi.repository import Rsvg"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0 AND NOT GAUGE_RSVG_CONVERT)
    message(FATAL_ERROR "Gauge bitmaps need librsvg: python3-gi with gir1.2-rsvg-2.0, or rsvg-convert "
                        "(librsvg2-bin); tools/install-deps.sh installs them")
  endif()
endfunction()
if(GAUGE_BITMAP_LISTS)
  _gauge_find_artwork_tools()
endif()

# One build step per gauge renders all its bitmaps into
# <build>/resources/<GaugeName>/, then: natively, a C++ source that embeds
# them as the exported table GaugeBitmapResources; for Windows, a resource
# script naming the .bmp files. A depfile names every list and picture read,
# so the step runs again only when one of them changes.
function(_gauge_add_bitmaps name list)
  set(out ${CMAKE_BINARY_DIR}/resources/${name})
  if(WIN32)
    set(generated ${out}/${name}.rc)
    set(output_option --rc ${generated})
  else()
    set(generated ${out}/${name}_bitmaps.cpp)
    set(output_option --cpp ${generated})
  endif()
  set(rsvg_option)
  if(GAUGE_RSVG_CONVERT)
    set(rsvg_option --rsvg ${GAUGE_RSVG_CONVERT})
  endif()
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${GAUGE_ARTWORK_PYTHON} ${GAUGE_ARTWORK_TOOL} ${list} --gauge ${name} --out-dir ${out}
            ${output_option} ${rsvg_option} --depfile ${out}/${name}.d --dep-target ${generated}
    DEPENDS ${list} ${GAUGE_ARTWORK_TOOL}
    DEPFILE ${out}/${name}.d
    COMMENT "Rendering the bitmaps of ${name}"
    VERBATIM)
  target_sources(${name} PRIVATE ${generated})
  set_property(GLOBAL APPEND PROPERTY GAUGE_BITMAP_GAUGES ${name})
endfunction()

# A Windows module exports ImportTable and Linkage only, so the names of its
# mouse areas (GAUGE_AREA_NAMES in a native build) travel as a resource,
# read from the same mouse list in the gauge's source.
function(_gauge_add_area_names name sources files_read)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(generated ${CMAKE_BINARY_DIR}/resources/${name}/${name}_area_names.rc)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND Python3::Interpreter ${GAUGE_AREA_NAMES_TOOL} --gauges ${PROJECT_SOURCE_DIR}/gauges --rc ${generated}
            ${sources}
    DEPENDS ${files_read} ${GAUGE_AREA_NAMES_TOOL}
    COMMENT "Writing the area names of ${name}"
    VERBATIM)
  target_sources(${name} PRIVATE ${generated})
endfunction()

# The simulator's module: exports ImportTable and Linkage only, imports only
# system DLLs, carries its own C and C++ support code.
function(gauge_windows_module name)
  set_target_properties(${name} PROPERTIES SUFFIX ".gau")
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/win32/gauge.def)
  # Reproducible: no link time stamp, no build paths in the file, and an
  # image base of its own taken from the module's name (the linker's
  # automatic base hashes the output path).
  string(MD5 name_hash ${name})
  string(SUBSTRING ${name_hash} 0 3 base_digits)
  target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp
    -Wl,--image-base=0x6${base_digits}0000)
  target_compile_options(${name} PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  target_link_libraries(${name} PRIVATE winmm)
endfunction()

function(add_gauge name)
  gauge_list_entry(${name} ${ARGN})
  add_library(${name} MODULE ${GAUGE_SOURCES})
  target_link_libraries(${name} PRIVATE gauge_runtime)
  target_compile_options(${name} PRIVATE ${GAUGE_CODE_OPTIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/gauges)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIRECTORY})
  if(WIN32)
    gauge_windows_module(${name})
    if(GAUGE_WIN32_OUTPUT_DIRECTORY)
      set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${GAUGE_WIN32_OUTPUT_DIRECTORY})
    endif()
    _gauge_add_version_info(${name})
    if(GAUGE_AREA_NAMES_DECLARED)
      _gauge_add_area_names(${name} "${GAUGE_SOURCES}" "${GAUGE_FILES_READ}")
    endif()
  else()
    set_target_properties(${name} PROPERTIES SUFFIX ".so"
      BUILD_RPATH "\$ORIGIN/../lib" INSTALL_RPATH "\$ORIGIN/../lib")
    # Each module binds its own records first, never another module's.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,-z,defs)
  endif()
  if(EXISTS ${GAUGE_RESOURCES_DIR}/${name}/bitmaps.txt)
    _gauge_add_bitmaps(${name} ${GAUGE_RESOURCES_DIR}/${name}/bitmaps.txt)
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
