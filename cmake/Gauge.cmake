# add_gauge(<GaugeName> <sources...>): one gauge module, built as
# gauges/<GaugeName>.so natively and <GaugeName>.gau for 32-bit Windows.
function(add_gauge name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE gauge_runtime)
  target_compile_options(${name} PRIVATE ${GAUGE_CODE_OPTIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/gauges)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIRECTORY})
  if(WIN32)
    # The simulator's module: exports ImportTable and Linkage only, imports
    # only system DLLs, carries its own C and C++ support code.
    set_target_properties(${name} PROPERTIES SUFFIX ".gau")
    if(GAUGE_WIN32_OUTPUT_DIRECTORY)
      set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${GAUGE_WIN32_OUTPUT_DIRECTORY})
    endif()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/win32/gauge.def)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s)
    target_link_libraries(${name} PRIVATE winmm)
  else()
    set_target_properties(${name} PROPERTIES SUFFIX ".so"
      BUILD_RPATH "\$ORIGIN/../lib" INSTALL_RPATH "\$ORIGIN/../lib")
    # Each module binds its own records first, never another module's.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,-z,defs)
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
