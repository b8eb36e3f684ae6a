// Scenario steps that draw:
//   {"render": "FILE.png"} or {"render": {"file": "FILE.png", "night": true, "scale": 0.5}}:
//     the panel window of the run's panel configuration, or every loaded
//     gauge side by side;
//   {"record": {"dir": "frames/", "every": K, "animation": "run.png", "scale": 0.5, "frame_files": false}}:
//     from then on every K-th frame as frames/frame_NNNNN.png (none written
//     when frame_files is false), joined at the end of the run into an
//     animated PNG (default frames/animation.png).
// Their paths lie inside the run's output folder: relative, without "..",
// through no symbolic link; pictures are .png files.
#pragma once

namespace host {

void add_render_steps();

}  // namespace host
