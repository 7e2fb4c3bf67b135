// The triangles of a decoded model, one list per material, ready to be handed to
// a renderer. No graphics library is involved here.
#pragma once

#include <array>
#include <vector>

#include "model/gmt100.h"

namespace arvenor {

// One corner of a triangle, in the order the view sends it: texture coordinate,
// normal, position. z of normal and position is already negated.
struct DrawVertex {
  std::array<float, 2> TexCoord{};
  std::array<float, 3> Normal{};
  std::array<float, 3> Position{};

  friend bool operator==(const DrawVertex&, const DrawVertex&) = default;
};
static_assert(sizeof(DrawVertex) == 32);

// The triangles of one material: three vertices each.
struct MaterialDrawList {
  std::vector<DrawVertex> Vertices;
  std::size_t TriangleCount() const { return Vertices.size() / 3; }
};

// One list per material (MaterialCount lists). List i holds, in face-table order,
// every face whose ObjectIndex is i, its corners taken from the vertices of object
// i in VertexIndex order. A face whose object does not exist, or which names a
// vertex past that object's vertices, is left out; so is one whose ObjectIndex
// names no material. Built in one pass over the face table.
std::vector<MaterialDrawList> BuildDrawLists(const TGMT100& model);

}  // namespace arvenor
