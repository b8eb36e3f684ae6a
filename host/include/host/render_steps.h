// Scenario steps that draw: {"render": "FILE.png"} (every loaded gauge side
// by side) or {"render": {"file": "FILE.png", "night": true}}.
#pragma once

namespace host {

void add_render_steps();

}  // namespace host
