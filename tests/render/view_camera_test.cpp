// The distance that brings a model into sight: which side of the view binds, the
// near plane, the turn, and nothing to frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/view_camera.h"

namespace arvenor {
namespace {

using Positions = std::vector<std::array<float, 3>>;

// tan of half the field of view, as much of it as a framed model fills.
const double kTan = std::tan(kFieldOfView / 2 * std::numbers::pi / 180) * kFrameFill;

// The corners of a 2 x 2 square around the origin, facing the viewer.
const Positions kSquare = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};

struct Case {
  const char* name;
  Positions positions;
  ViewCamera camera;
  double aspect;
  double distance;  // expected -Distance
};

TEST(FrameDistanceTest, TightestSideBinds) {
  const ViewCamera straight{.Distance = -4, .RotX = 0, .RotY = 0, .RotZ = 0};
  const Case cases[] = {
      // Height binds on a wide view, width on a tall one.
      {"wide view", kSquare, straight, 2.0, 1 / kTan},
      {"tall view", kSquare, straight, 0.5, 1 / (kTan * 0.5)},
      // A point off to one side needs only that side's room.
      {"one point right", {{3, 0, 0}}, straight, 1.0, 3 / kTan},
      // Points nearer the eye (positive z) push the camera back by their depth.
      {"nearer point", {{0, 1, 2}}, straight, 1.0, 2 + 1 / kTan},
      // A tiny model is kept behind the near plane.
      {"tiny", {{0.01f, 0, 0.5f}}, straight, 1.0, 0.5 + kNearPlane},
      // Turned a quarter about y, the square is seen edge on: its x becomes depth.
      {"turned about y", kSquare, {.RotX = 0, .RotY = 90}, 1.0, 1 + 1 / kTan},
      // The camera's own distance plays no part.
      {"distance ignored", kSquare, {.Distance = 500, .RotX = 0, .RotY = 0}, 1.0, 1 / kTan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<float> d = FrameDistance(c.positions, c.camera, c.aspect);
    ASSERT_TRUE(d.has_value());
    EXPECT_NEAR(-*d, c.distance, 1e-4 * c.distance);
  }
}

TEST(FrameDistanceTest, TurnsAsTheFrameDoes) {
  // The frame turns about x, then z, then y, as the view's three rotations give it:
  // with x turned by 90, a point up the y axis comes towards the eye.
  const auto q = TurnedPosition({0, 1, 0}, {.RotX = 90, .RotY = 0, .RotZ = 0});
  EXPECT_NEAR(q[0], 0, 1e-6);
  EXPECT_NEAR(q[1], 0, 1e-6);
  EXPECT_NEAR(q[2], 1, 1e-6);
  // y first: (1, 0, 0) turned by 90 about y goes to (0, 0, -1); x by 90 then takes it to (0, 1, 0).
  const auto r = TurnedPosition({1, 0, 0}, {.RotX = 90, .RotY = 90, .RotZ = 0});
  EXPECT_NEAR(r[0], 0, 1e-6);
  EXPECT_NEAR(r[1], 1, 1e-6);
  EXPECT_NEAR(r[2], 0, 1e-6);
}

TEST(FrameDistanceTest, NothingToFrame) {
  EXPECT_FALSE(FrameDistance({}, kInitialCamera, 1.0));
  EXPECT_FALSE(FrameDistance(kSquare, kInitialCamera, 0.0));
}

}  // namespace
}  // namespace arvenor
