# add_gauge(<GaugeName> <sources...>): one gauge module, built as
# gauges/<GaugeName>.so natively and <GaugeName>.gau for 32-bit Windows.
function(add_gauge name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE gauge_runtime)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/gauges)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIRECTORY})
  if(WIN32)
    set_target_properties(${name} PROPERTIES SUFFIX ".gau")
  else()
    set_target_properties(${name} PROPERTIES SUFFIX ".so"
      BUILD_RPATH "\$ORIGIN/../lib" INSTALL_RPATH "\$ORIGIN/../lib")
    # Each module binds its own records first, never another module's.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,-z,defs)
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
