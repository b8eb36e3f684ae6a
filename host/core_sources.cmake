# The host core's sources: loading, services, variables, bitmaps, scenarios
# (no drawing). The native panel and the 32-bit panel-win32 both build this
# one list, each adding its own module loader.
set(GAUGE_HOST_CORE_SOURCES
  area_events.cpp
  area_names.cpp
  bitmap.cpp
  catalogue.cpp
  catalogue_report.cpp
  code_page.cpp
  gauge_module.cpp
  input_files.cpp
  json_input.cpp
  json_report.cpp
  module_memory.cpp
  named_variables.cpp
  panel.cpp
  panel_config.cpp
  presets.cpp
  safe_output.cpp
  scenario.cpp
  sim_variables.cpp
  systems.cpp)
list(TRANSFORM GAUGE_HOST_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/src/)
