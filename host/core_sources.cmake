# The host's rooms below drawing (files, modules, core) and the scenario
# engine: loading, services, variables, bitmaps, scenarios. The native
# panel and the 32-bit panel-win32 both build this one list, each adding its
# own module loader.
set(GAUGE_HOST_CORE_SOURCES
  files/code_page.cpp
  files/input_files.cpp
  files/json_input.cpp
  files/panel_config.cpp
  files/safe_output.cpp
  modules/bitmap.cpp
  modules/gauge_module.cpp
  modules/module_call.cpp
  modules/module_memory.cpp
  core/air_data.cpp
  core/area_events.cpp
  core/area_names.cpp
  core/beams.cpp
  core/catalogue.cpp
  core/catalogue_report.cpp
  core/follower.cpp
  core/json_report.cpp
  core/named_variables.cpp
  core/panel.cpp
  core/presets.cpp
  core/sim_variables.cpp
  core/systems.cpp
  core/token_values.cpp
  scenario/scenario.cpp)
list(TRANSFORM GAUGE_HOST_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/src/)

# The subcommands both panels have; the native panel adds render (and serve).
set(GAUGE_HOST_COMMAND_SOURCES
  commands/command_inputs.cpp
  commands/inspect_command.cpp
  commands/run_command.cpp
  commands/vars_command.cpp)
list(TRANSFORM GAUGE_HOST_COMMAND_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/src/)
