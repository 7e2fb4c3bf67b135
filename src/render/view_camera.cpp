#include "render/view_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace arvenor {

namespace {

struct Turn {
  double c, s;
  explicit Turn(float degrees) {
    const double a = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    c = std::cos(a);
    s = std::sin(a);
  }
};

}  // namespace

std::array<double, 3> TurnedPosition(const std::array<float, 3>& position, const ViewCamera& camera) {
  // The last rotation given is the first applied: y, then z, then x.
  const Turn y(camera.RotY), z(camera.RotZ), x(camera.RotX);
  double px = position[0], py = position[1], pz = position[2];
  double nx = y.c * px + y.s * pz, nz = -y.s * px + y.c * pz;
  px = nx;
  pz = nz;
  nx = z.c * px - z.s * py;
  double ny = z.s * px + z.c * py;
  px = nx;
  py = ny;
  ny = x.c * py - x.s * pz;
  nz = x.s * py + x.c * pz;
  return {px, ny, nz};
}

std::optional<float> FrameDistance(const std::vector<std::array<float, 3>>& positions, const ViewCamera& camera,
                                   double aspect) {
  if (positions.empty() || !(aspect > 0)) return std::nullopt;
  const double tanV = std::tan(kFieldOfView / 2 * std::numbers::pi / 180.0) * kFrameFill;
  const double tanH = tanV * aspect;
  // A point q (turned) is seen from the distance d when it lies in front of the near
  // plane, d - q.z >= near, and inside the view's sides, |q.x| <= (d - q.z) tanH and
  // |q.y| <= (d - q.z) tanV. Each condition gives d a lower bound.
  double d = -std::numeric_limits<double>::infinity();
  for (const std::array<float, 3>& p : positions) {
    const std::array<double, 3> q = TurnedPosition(p, camera);
    d = std::max({d, q[2] + kNearPlane, q[2] + std::abs(q[0]) / tanH, q[2] + std::abs(q[1]) / tanV});
  }
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<float>(-d);
}

}  // namespace arvenor
