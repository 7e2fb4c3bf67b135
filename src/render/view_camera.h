// The model view's camera: where the model sits in front of the viewer and how it is
// turned, and the distance that brings a whole model into sight. No graphics library
// is involved here.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace arvenor {

// The model-view transform of a frame: translate (0, 0, Distance), then turn about x,
// z and y, in this order. Angles in degrees.
struct ViewCamera {
  float Distance = -4.0f;
  float RotX = 20.0f;
  float RotY = -45.0f;
  float RotZ = 0.0f;

  friend bool operator==(const ViewCamera&, const ViewCamera&) = default;
};

// The camera a new view starts with.
inline constexpr ViewCamera kInitialCamera{};

// The fixed projection.
inline constexpr double kFieldOfView = 45.0;  // vertical, degrees
inline constexpr double kNearPlane = 1.0;
inline constexpr double kFarPlane = 2000.0;

// Part of the view's width and height that a framed model may fill; the rest is a
// border around it.
inline constexpr double kFrameFill = 0.92;

// The Distance at which every position (model coordinates as drawn) lies inside the
// view, turned as `camera` turns it, on a view of `aspect` (width / height): the
// positions fill the view up to kFrameFill on the tighter side, and none comes nearer
// than the near plane. Nothing when there are no positions or the aspect is not
// positive. The camera's own Distance plays no part.
std::optional<float> FrameDistance(const std::vector<std::array<float, 3>>& positions, const ViewCamera& camera,
                                   double aspect);

// `position` turned as `camera` turns it (before the translation).
std::array<double, 3> TurnedPosition(const std::array<float, 3>& position, const ViewCamera& camera);

}  // namespace arvenor
