# The gauge list. gauges/CMakeLists.txt declares every gauge once:
#
#   add_gauge(<Name> DESCRIPTION "<what the instrument is>" [OWNS <shared name>...] [QEMU32])
#
# - the folder gauges/<Name>/ holds its sources (every *.cpp there);
# - DESCRIPTION is what Windows shows in the .gau file's properties and what
#   the install guide's table says;
# - OWNS lists the shared names the gauge registers (the soak and the fuzz
#   harnesses check that it registers exactly these and withdraws them);
# - QEMU32 builds a current-generation gauge 32-bit for the qemu-i386 run
#   too (every older-generation gauge is built there anyway).
# The generation is not listed: it is read from the gauge's own source, the
# GAUGE_MODULE_RECORDS(older|current, ...) line.
#
# gauge_list_write() then writes what everything else iterates over:
#   <build>/generated/gauge_list.h  (tests, fuzz harnesses, benchmarks)
#   <build>/gauge_list.json         (tools, the .gau checks)

set(GAUGE_LIST_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../gauges)
get_filename_component(GAUGE_LIST_SOURCE_DIR ${GAUGE_LIST_SOURCE_DIR} ABSOLUTE)

# The generation a gauge declares, from its sources and the gauge-local
# headers they include ("<Folder>/<file>.h" under gauges/); also whether they
# hand the host their mouse areas' names (a GAUGE_AREA_NAMES(...) line) and
# every file read.
function(_gauge_list_generation name sources out_var names_var files_var)
  set(files ${sources})
  set(read)
  set(found)
  set(names_declared OFF)
  while(files)
    list(POP_FRONT files file)
    if(file IN_LIST read)
      continue()
    endif()
    list(APPEND read ${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "^(GAUGE_MODULE_RECORDS\\(|GAUGE_AREA_NAMES\\(|#include \")")
    foreach(line IN LISTS lines)
      if(line MATCHES "^GAUGE_MODULE_RECORDS\\((older|current),")
        list(APPEND found ${CMAKE_MATCH_1})
      elseif(line MATCHES "^GAUGE_AREA_NAMES\\(")
        set(names_declared ON)
      elseif(line MATCHES "^#include \"([A-Za-z0-9_]+/[A-Za-z0-9_]+\\.h)\"")
        set(header ${GAUGE_LIST_SOURCE_DIR}/${CMAKE_MATCH_1})
        if(EXISTS ${header})
          list(APPEND files ${header})
        endif()
      endif()
    endforeach()
  endwhile()
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "gauges/${name}: its sources must hold exactly one GAUGE_MODULE_RECORDS(older|current, ...) "
                        "line, found ${count}")
  endif()
  set(${out_var} ${found} PARENT_SCOPE)
  set(${names_var} ${names_declared} PARENT_SCOPE)
  set(${files_var} ${read} PARENT_SCOPE)
endfunction()

# Reads one manifest line; sets GAUGE_SOURCES, GAUGE_GENERATION,
# GAUGE_QEMU32, GAUGE_AREA_NAMES_DECLARED and GAUGE_FILES_READ (sources and
# gauge-local headers) in the caller and records the gauge for
# gauge_list_write().
function(gauge_list_entry name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QEMU32" "DESCRIPTION" "OWNS")
  set(dir ${GAUGE_LIST_SOURCE_DIR}/${name})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_gauge(${name}): unknown words ${arg_UNPARSED_ARGUMENTS}; "
                        "the line is add_gauge(<Name> DESCRIPTION \"...\" [OWNS <name>...] [QEMU32])")
  endif()
  if(NOT name MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
    message(FATAL_ERROR "add_gauge(${name}): a gauge name is letters, digits and underscores")
  endif()
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "add_gauge(${name}): there is no folder gauges/${name}/")
  endif()
  if(NOT arg_DESCRIPTION OR arg_DESCRIPTION MATCHES "[\"\\\\]")
    message(FATAL_ERROR "add_gauge(${name}): DESCRIPTION \"<what the instrument is>\" is needed, "
                        "without quotes or backslashes")
  endif()
  get_property(known GLOBAL PROPERTY GAUGE_LIST)
  if(name IN_LIST known)
    message(FATAL_ERROR "add_gauge(${name}): the gauge is listed twice")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "add_gauge(${name}): gauges/${name}/ holds no .cpp file")
  endif()
  _gauge_list_generation(${name} "${sources}" generation area_names files_read)
  set_property(GLOBAL APPEND PROPERTY GAUGE_LIST ${name})
  set_property(GLOBAL PROPERTY GAUGE_LIST_${name}_DESCRIPTION "${arg_DESCRIPTION}")
  set_property(GLOBAL PROPERTY GAUGE_LIST_${name}_GENERATION ${generation})
  set_property(GLOBAL PROPERTY GAUGE_LIST_${name}_OWNS "${arg_OWNS}")
  set(GAUGE_SOURCES ${sources} PARENT_SCOPE)
  set(GAUGE_GENERATION ${generation} PARENT_SCOPE)
  set(GAUGE_QEMU32 ${arg_QEMU32} PARENT_SCOPE)
  set(GAUGE_AREA_NAMES_DECLARED ${area_names} PARENT_SCOPE)
  set(GAUGE_FILES_READ ${files_read} PARENT_SCOPE)
endfunction()

set(GAUGE_LIST_MAX_OWNED 8)

function(gauge_list_write)
  get_property(names GLOBAL PROPERTY GAUGE_LIST)
  list(LENGTH names count)
  set(cpp_entries)
  set(json_entries)
  foreach(name IN LISTS names)
    get_property(description GLOBAL PROPERTY GAUGE_LIST_${name}_DESCRIPTION)
    get_property(generation GLOBAL PROPERTY GAUGE_LIST_${name}_GENERATION)
    get_property(owns GLOBAL PROPERTY GAUGE_LIST_${name}_OWNS)
    list(LENGTH owns owned_count)
    if(owned_count GREATER GAUGE_LIST_MAX_OWNED)
      message(FATAL_ERROR "add_gauge(${name}): at most ${GAUGE_LIST_MAX_OWNED} OWNS names")
    endif()
    set(cpp_owned)
    set(json_owned)
    foreach(owned IN LISTS owns)
      list(APPEND cpp_owned "\"${owned}\"")
      list(APPEND json_owned "\"${owned}\"")
    endforeach()
    list(JOIN cpp_owned ", " cpp_owned)
    list(JOIN json_owned ", " json_owned)
    string(APPEND cpp_entries "    {\"${name}\", \"${description}\", Generation::${generation}, {${cpp_owned}}},\n")
    list(APPEND json_entries
         "  {\"name\": \"${name}\", \"description\": \"${description}\", \"generation\": \"${generation}\", \"owns\": [${json_owned}]}")
  endforeach()
  list(JOIN json_entries ",\n" json_body)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/gauge_list.h CONTENT [[
// Written by the build from gauges/CMakeLists.txt, the one list of gauges.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace gauge_list {

enum class Generation { older, current };

struct Gauge {
  const char* name;
  const char* description;
  Generation generation;
  std::array<const char*, @GAUGE_LIST_MAX_OWNED@> owned;  // shared names it registers; the rest null
};

inline constexpr std::array<Gauge, @count@> kGauges = {{
@cpp_entries@}};

inline std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const Gauge& g : kGauges) out.push_back(g.name);
  return out;
}

}  // namespace gauge_list
]] @ONLY)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/gauge_list.json CONTENT "[\n${json_body}\n]\n")
  if(NOT TARGET gauge_list)
    add_library(gauge_list INTERFACE)
    target_include_directories(gauge_list INTERFACE ${CMAKE_BINARY_DIR}/generated)
  endif()
endfunction()
