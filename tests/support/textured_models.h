// Models shared by the tests of the model view and of `gtrtool render` (link
// arvenor_model_builder).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/gmt100.h"
#include "model/gmt_builder.h"

namespace arvenor::test {

// A cube from -size to size on each axis, centred on the origin, one material with
// `bitmaps` and one object. Each side carries the whole texture, upright as seen from
// outside (v = 0 at its top; the top and bottom sides have their top towards -z and
// +z of the view). Seen with no turn, the side facing the viewer shows the texture
// as it is. Positions are stored in the file's handedness (z negated).
inline TGMT100 TexturedCube(std::vector<TGMT100_Bitmap> bitmaps, float size = 1) {
  using Vec = std::array<float, 3>;
  struct Side {
    Vec normal, right, up;
  };
  // In the view's coordinates; right x up = normal.
  const Side sides[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  TGMT100 model;
  model.Materials.push_back(MakeMaterial("CUBE", std::move(bitmaps)));
  TGMT_ObjectHeader object;
  for (const Side& side : sides) {
    const auto first = static_cast<std::uint16_t>(object.Vertices.size());
    // Top left, top right, bottom left, bottom right.
    for (const std::array<float, 2> corner : {std::array<float, 2>{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}) {
      TGMT_Vertex v;
      for (int k = 0; k < 3; ++k) {
        v.Position[k] = size * (side.normal[k] + corner[0] * side.right[k] + corner[1] * side.up[k]);
        v.Normal[k] = side.normal[k];
      }
      v.Position[2] = -v.Position[2];
      v.Normal[2] = -v.Normal[2];
      v.TexCoord = {(corner[0] + 1) / 2, (1 - corner[1]) / 2};
      object.Vertices.push_back(v);
    }
    for (const std::array<int, 3> corners : {std::array<int, 3>{0, 2, 1}, {1, 2, 3}}) {
      TGMT_Face face;
      for (int k = 0; k < 3; ++k) face.VertexIndex[k] = static_cast<std::uint16_t>(first + corners[k]);
      face.ObjectIndex = 0;
      model.Cube.Faces.push_back(face);
    }
  }
  model.Cube.Objects.push_back(std::move(object));
  return model;
}

}  // namespace arvenor::test
