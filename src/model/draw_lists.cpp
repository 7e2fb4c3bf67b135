/*
 * Turns a decoded model into per-material triangle lists for a renderer, mirroring z into the
 * renderer's space.
 */
#include "model/draw_lists.h"

#include <algorithm>
#include <cstdint>

namespace arvenor {

std::vector<MaterialDrawList> BuildDrawLists(const TGMT100& model) {
  std::vector<MaterialDrawList> lists(model.Materials.size());
  // Objects past the material count, or materials past the object count, get no faces; their lists
  // stay empty.
  const std::size_t drawn = std::min(lists.size(), model.Cube.Objects.size());
  for (const TGMT_Face& face : model.Cube.Faces) {
    // A negative ObjectIndex, or one past either count, skips the face.
    if (face.ObjectIndex < 0 || static_cast<std::size_t>(face.ObjectIndex) >= drawn) continue;
    const auto i = static_cast<std::size_t>(face.ObjectIndex);
    const std::vector<TGMT_Vertex>& vertices = model.Cube.Objects[i].Vertices;
    const std::size_t count = vertices.size();
    // All three corners are checked before any is added, so a list never holds a partial triangle.
    if (face.VertexIndex[0] >= count || face.VertexIndex[1] >= count || face.VertexIndex[2] >= count) continue;
    std::vector<DrawVertex>& out = lists[i].Vertices;
    for (std::uint16_t index : face.VertexIndex) {
      const TGMT_Vertex& v = vertices[index];
      // Only z of the normal and position is negated; texture coordinates are copied unchanged.
      out.push_back(DrawVertex{v.TexCoord,
                               {v.Normal[0], v.Normal[1], -v.Normal[2]},
                               {v.Position[0], v.Position[1], -v.Position[2]}});
    }
  }
  return lists;
}

}  // namespace arvenor
