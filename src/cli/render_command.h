// `gtrtool render MODEL [-o out.png] [--size 800x600] [--yaw D] [--pitch D]
// [--distance Z | --frame]` and `gtrtool render ARCHIVE ENTRY ...`: a GMT 1.00 model
// drawn as the editor's model view draws it, into a PNG file, with no display.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace arvenor {

struct RenderCommandOptions {
  std::string source;                // a model file, or an archive with `entry`
  std::optional<std::string> entry;  // the model entry of the archive
  std::string output;                // empty: NAME.png in the current folder
  int width = 800;
  int height = 600;
  std::optional<float> yaw;       // turn about y, degrees (the view starts at -45)
  std::optional<float> pitch;     // turn about x, degrees (the view starts at 20)
  std::optional<float> distance;  // how far the model's origin is from the eye (the view starts at 4)
  bool frame = false;             // the distance that brings the whole model into sight
  std::string pictureHelper;      // empty: the helper next to the running program
};

// Parses "WIDTHxHEIGHT" (e.g. "800x600"), each from 1 to 16384.
bool ParseRenderSize(const std::string& text, int& width, int& height);

// Returns 0 when the picture was written (its path printed to `out`); 1 after
// printing the failure to `err`: a model that does not decode (the decoder's text),
// an entry or file that is not there, no OpenGL, a file that cannot be written; 2 for
// an archive named without an entry.
int RunRenderCommand(const RenderCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace arvenor
