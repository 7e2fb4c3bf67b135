/*
 * Checks BuildDrawLists, which turns a model's faces into one triangle vertex list per material.
 * In these cases a face's ObjectIndex picks both the object whose vertices it indexes and the
 * material list it joins. A face is dropped when its object does not exist, when an index runs
 * past that object's vertices, or when its object has no material. Each corner is passed on with
 * the z of its position and of its normal negated.
 */
#include "model/draw_lists.h"

#include <gtest/gtest.h>

#include "model/gmt_builder.h"

namespace arvenor {
namespace {

// Normal x and y stay at 0.5 and -0.5, so only nz differs between vertices.
TGMT_Vertex Vertex(float x, float y, float z, float nz, float u, float v) {
  TGMT_Vertex vertex;
  vertex.Position = {x, y, z};
  vertex.Normal = {0.5f, -0.5f, nz};
  vertex.TexCoord = {u, v};
  return vertex;
}

TGMT_Face Face(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::int32_t object) {
  TGMT_Face face;
  face.VertexIndex = {a, b, c};
  face.ObjectIndex = object;
  return face;
}

// The expected draw vertex, holding texcoord, normal and position in that order, with both z
// values negated.
DrawVertex Corner(const TGMT_Vertex& v) {
  return DrawVertex{v.TexCoord, {v.Normal[0], v.Normal[1], -v.Normal[2]}, {v.Position[0], v.Position[1], -v.Position[2]}};
}

TEST(BuildDrawLists, OneTriangleListPerMaterial) {
  TGMT100 model;
  TGMT_ObjectHeader a, b;
  a.Vertices = {Vertex(0, 0, 1, 1, 0, 0), Vertex(1, 0, 2, -1, 1, 0), Vertex(1, 1, -3, 0, 1, 1), Vertex(0, 1, 4, 2, 0, 1)};
  b.Vertices = {Vertex(5, 5, 5, 5, 0.5f, 0.5f), Vertex(6, 5, 6, 6, 0.25f, 0.75f), Vertex(5, 6, 7, 7, 1, 0)};
  TGMT_ObjectHeader c = b;
  model.Cube.Objects = {a, b, c};
  model.Cube.Faces = {
      Face(2, 1, 0, 0),
      Face(0, 1, 2, 1),
      Face(0, 1, 3, 1),   // vertex 3 is past object 1's three vertices
      Face(0, 2, 3, 0),
      Face(0, 1, 2, -1),  // no such object
      Face(0, 1, 2, 2),
      Face(0, 1, 2, 3),   // material 3 has no object
      Face(0, 1, 2, 9),
  };
  // Three materials for the three objects, and a fourth without an object.
  model.Materials = {MakeMaterial("A"), MakeMaterial("B"), MakeMaterial("C"), MakeMaterial("D")};
  model.MaterialCount = 4;

  const std::vector<MaterialDrawList> lists = BuildDrawLists(model);
  // There are four lists, one per material, including the fourth that no face reaches.
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[0].Vertices, (std::vector<DrawVertex>{Corner(a.Vertices[2]), Corner(a.Vertices[1]), Corner(a.Vertices[0]),
                                                         Corner(a.Vertices[0]), Corner(a.Vertices[2]), Corner(a.Vertices[3])}));
  EXPECT_EQ(lists[1].Vertices, (std::vector<DrawVertex>{Corner(b.Vertices[0]), Corner(b.Vertices[1]), Corner(b.Vertices[2])}));
  EXPECT_EQ(lists[2].TriangleCount(), 1u);
  EXPECT_TRUE(lists[3].Vertices.empty());

  // z of position and normal turned, the rest passed on.
  const DrawVertex& first = lists[0].Vertices[0];
  // Taken from a.Vertices[2] = (1, 1, -3): z turns to 3.
  EXPECT_EQ(first.Position, (std::array<float, 3>{1, 1, 3}));
  // Normal z 0 negates to -0, which compares equal to 0.
  EXPECT_EQ(first.Normal, (std::array<float, 3>{0.5f, -0.5f, 0}));
  EXPECT_EQ(first.TexCoord, (std::array<float, 2>{1, 1}));
}

TEST(BuildDrawLists, FacesOfObjectsWithoutMaterialAreNotDrawn) {
  // Trimming to one material leaves only object 0's faces: 10 triangles, the facesPerObject count.
  TGMT100 model = GenerateModel({.materialCount = 3, .facesPerObject = 10});
  model.Materials.resize(1);
  model.MaterialCount = 1;
  const auto lists = BuildDrawLists(model);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].TriangleCount(), 10u);

  model.Materials.clear();
  model.MaterialCount = 0;
  // With no materials there are no lists, whatever faces remain.
  EXPECT_TRUE(BuildDrawLists(model).empty());
}

}  // namespace
}  // namespace arvenor
