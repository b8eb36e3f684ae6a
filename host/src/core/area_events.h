// Which key events each mouse area of a gauge can send, found by clicking:
// every area, in every state of the gauge's own selectors (the areas that
// send nothing and so switch what the others send), with the simulator's
// on/off variables all off and all on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace host {

// One set per child area, in list order.
std::vector<std::set<std::uint32_t>> explore_area_events(const std::filesystem::path& modules_dir,
                                                         const std::string& gauge);

}  // namespace host
