// Draws the environment picture of the model view: a dark night sky with a bright
// moon and clouds above a black tree line; the lower half is black. 256 x 256 pixels,
// written as a classic BMP (40-byte header, BI_RGB, 16 bits per pixel, 5-5-5, rows
// bottom-up) of exactly 131,128 bytes: the pixels are followed by two zero bytes of
// padding, as the file size field says. The picture is committed as
// resources/environment.bmp; run this again after changing the drawing:
//   make_environment_picture resources/environment.bmp
// Everything is computed from fixed numbers, so the output is the same on every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kHorizon = kSize / 2;  // rows from here down are black
constexpr std::size_t kFileSize = 131128;

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A hash of integer coordinates into [0, 1).
double Hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise, wrapping around horizontally (the picture is mapped around a sphere).
double Noise(double x, double y, int period, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const auto s = [](double t) { return t * t * (3 - 2 * t); };
  const auto at = [&](int xi, int yi) { return Hash(((xi % period) + period) % period, yi, seed); };
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * s(fx);
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * s(fx);
  return top + (bottom - top) * s(fy);
}

// Cloud cover at a pixel, 0 (clear) to 1 (thick).
double Cloud(int x, int y) {
  double sum = 0, weight = 0, scale = 1.0 / 32, amplitude = 1;
  int period = kSize / 32;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * Noise(x * scale, y * scale * 2.2, period, 7 + octave);
    weight += amplitude;
    amplitude *= 0.5;
    scale *= 2;
    period *= 2;
  }
  const double band = std::exp(-std::pow((y - 70.0) / 26.0, 2));  // clouds mostly in a band above the trees
  return std::clamp((sum / weight - 0.48) * 3.2, 0.0, 1.0) * band;
}

// The top of the tree line at column x: rows from there down to the horizon are trees.
int TreeTop(int x) {
  double top = kHorizon - 6;
  for (int tree = 0; tree < 40; ++tree) {
    const double centre = tree * (kSize / 40.0) + Hash(tree, 0, 3) * 5;
    const double height = 10 + Hash(tree, 1, 3) * 22;
    const double halfWidth = 3 + Hash(tree, 2, 3) * 4;
    double d = std::abs(x - centre);
    d = std::min(d, kSize - d);  // wrap around
    const double reach = kHorizon - 4 - height * (1 - d / halfWidth);
    if (d < halfWidth) top = std::min(top, reach);
  }
  return static_cast<int>(top);
}

std::vector<Colour> Draw() {
  std::vector<Colour> pixels(kSize * kSize);
  const Colour zenith{0.01, 0.015, 0.06}, horizon{0.08, 0.10, 0.25};
  const Colour cloudDark{0.16, 0.17, 0.24}, cloudLit{0.78, 0.80, 0.86};
  const double moonX = 170, moonY = 42, moonRadius = 15;
  for (int y = 0; y < kHorizon; ++y) {
    for (int x = 0; x < kSize; ++x) {
      Colour c = Mix(zenith, horizon, std::pow(y / double(kHorizon), 1.5));
      // Stars: rare bright pixels, dimmer near the horizon.
      const double star = Hash(x, y, 1);
      if (star > 0.9965) {
        const double bright = 0.5 + 0.5 * Hash(x, y, 2);
        c = Mix(c, Colour{0.9, 0.92, 1.0}, bright * (1 - y / double(kHorizon)));
      }
      // The moon's glow, then the moon itself with a few darker seas.
      const double dx = x - moonX, dy = y - moonY, d = std::sqrt(dx * dx + dy * dy);
      c = Mix(c, Colour{0.55, 0.58, 0.70}, 0.6 * std::exp(-std::pow(d / (moonRadius * 2.4), 2)));
      if (d < moonRadius + 1) {
        const double seas = Noise((x + 3) / 5.0, (y + 5) / 5.0, 64, 11);
        const Colour moon = Mix(Colour{1.0, 0.99, 0.92}, Colour{0.80, 0.80, 0.76}, (seas - 0.55) * 2.5);
        c = Mix(c, moon, moonRadius + 1 - d);  // a soft edge of one pixel
      }
      // Clouds, lit from the moon's side, passing in front of it.
      const double cloud = Cloud(x, y);
      if (cloud > 0) {
        const double lit = std::exp(-std::pow(d / 70.0, 2)) * 0.9 + 0.1;
        const Colour cloudColour = Mix(cloudDark, cloudLit, lit * (0.6 + 0.4 * cloud));
        c = Mix(c, cloudColour, cloud * 0.85);
      }
      pixels[static_cast<std::size_t>(y) * kSize + x] = c;
    }
  }
  // The black tree line; the lower half stays black.
  for (int x = 0; x < kSize; ++x)
    for (int y = std::max(0, TreeTop(x)); y < kHorizon; ++y) pixels[static_cast<std::size_t>(y) * kSize + x] = {};
  return pixels;
}

void Put16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string EncodeBmp555(const std::vector<Colour>& pixels) {
  std::string out(kFileSize, '\0');
  const std::uint32_t pixelBytes = kSize * kSize * 2;
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(kFileSize));
  Put32(out, 10, 54);  // pixels right after the two headers
  Put32(out, 14, 40);
  Put32(out, 18, kSize);
  Put32(out, 22, kSize);  // positive height: rows bottom-up
  Put16(out, 26, 1);
  Put16(out, 28, 16);
  Put32(out, 30, 0);  // BI_RGB: 5-5-5, top bit unused
  Put32(out, 34, pixelBytes);
  Put32(out, 38, 2835);  // 72 dots per inch
  Put32(out, 42, 2835);
  const auto channel = [](double v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 31)); };
  for (int row = 0; row < kSize; ++row) {
    const int y = kSize - 1 - row;
    for (int x = 0; x < kSize; ++x) {
      const Colour& c = pixels[static_cast<std::size_t>(y) * kSize + x];
      const auto v = static_cast<std::uint16_t>((channel(c.r) << 10) | (channel(c.g) << 5) | channel(c.b));
      Put16(out, 54 + (static_cast<std::size_t>(row) * kSize + x) * 2, v);
    }
  }
  // The last two bytes stay zero.
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_environment_picture OUTPUT.bmp\n");
    return 2;
  }
  const std::string bytes = EncodeBmp555(Draw());
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
