#include "geometry/noise.h"

#include <cmath>
#include <random>
#include <utility>

#include "platform/base/random.h"

namespace {

// Lattice value in (-1, 1]; all arithmetic wraps in 32 bits.
double LatticeValue(std::int32_t n) {
  std::uint32_t m = static_cast<std::uint32_t>(n);
  m = m ^ (m << 13);
  const std::uint32_t h = ((m * m * 15731u + 789221u) * m - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - static_cast<double>(h) / 1073741824.0;
}

double CubicWeight(double t) { return 3.0 * t * t - 2.0 * t * t * t; }

double SmoothedLattice(std::int32_t n) {
  const double corners = LatticeValue(n - 58) + LatticeValue(n - 56) + LatticeValue(n + 56) + LatticeValue(n + 58);
  const double sides = LatticeValue(n - 1) + LatticeValue(n + 1) + LatticeValue(n - 57) + LatticeValue(n + 57);
  return corners / 16.0 + sides / 8.0 + LatticeValue(n) / 4.0;
}

// Truncates toward zero into a lattice coordinate; values far outside the int range saturate instead of
// being undefined behaviour.
std::int32_t TruncateToLattice(double t) {
  if (!(t > -2147483648.0)) return INT32_MIN;
  if (!(t < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(t);
}

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
double Lerp(double t, double a, double b) { return a + t * (b - a); }

double Gradient(std::int32_t hash, double x, double y, double z) {
  const int h = hash & 15;
  const double u = h < 8 ? x : y;
  const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// The low 8 bits of floor(v); a value outside the int range maps to cell 0.
std::int32_t Cell(double floored) {
  if (!(floored > -2147483648.0 && floored < 2147483647.0)) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(floored) & 255);
}

}  // namespace

double OctaveValueNoise1D(std::int32_t octaves, double x, double scale, double persistence) {
  constexpr double kPi = static_cast<double>(3.1415927f);
  double sum = 0.0;
  for (std::int32_t i = 0; i < octaves; ++i) {
    const double frequency = std::pow(2.0, i);
    const double amplitude = std::pow(persistence, i);
    const double t = frequency * x / scale;
    const std::int32_t i0 = TruncateToLattice(t);
    const double f = t - i0;
    const double w = (1.0 - std::cos(f * kPi)) * 0.5;
    const double value = LatticeValue(i0) * (1.0 - w) + LatticeValue(static_cast<std::int32_t>(
                                                            static_cast<std::uint32_t>(i0) + 1u)) * w;
    sum += value * amplitude;
  }
  return sum;
}

double SmoothValueNoise2D(double x, double y) {
  const std::int32_t ix = TruncateToLattice(x);
  const std::int32_t iy = TruncateToLattice(y);
  const double fx = x - ix;
  const double fy = y - iy;
  const std::int32_t n = static_cast<std::int32_t>(static_cast<std::uint32_t>(ix) + 57u * static_cast<std::uint32_t>(iy));
  auto at = [n](std::uint32_t d) { return SmoothedLattice(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + d)); };
  return (at(0) * CubicWeight(1.0 - fx) + at(1) * CubicWeight(fx)) * CubicWeight(1.0 - fy) +
         (at(57) * CubicWeight(1.0 - fx) + at(58) * CubicWeight(fx)) * CubicWeight(fy);
}

std::vector<std::int32_t>& BuildPermutationTable(std::vector<std::int32_t>& table) {
  table.assign(512, 0);
  for (std::int32_t i = 0; i < 256; ++i) table[i] = i;
  // Seeded from the process's one generator, so that a show draws the same field on every run.
  std::mt19937 generator(static_cast<std::uint32_t>(svi_rand()));
  for (std::size_t i = 1; i < 256; ++i) {
    std::uniform_int_distribution<std::size_t> pick(0, i);
    std::swap(table[i], table[pick(generator)]);
  }
  for (std::size_t i = 0; i < 256; ++i) table[256 + i] = table[i];
  return table;
}

double PerlinNoise3D(const std::vector<std::int32_t>& table, double x, double y, double z) {
  if (table.size() < 512) return 0.0;  // an unbuilt table has no noise to give
  const double fx0 = std::floor(x), fy0 = std::floor(y), fz0 = std::floor(z);
  const std::int32_t X = Cell(fx0), Y = Cell(fy0), Z = Cell(fz0);
  x -= fx0;
  y -= fy0;
  z -= fz0;
  const double u = Fade(x), v = Fade(y), w = Fade(z);
  const auto& p = table;
  // Entries are 0..255, so every index below stays inside the 512 entries.
  const std::int32_t A = (p[X] & 255) + Y, AA = (p[A] & 255) + Z, AB = (p[A + 1] & 255) + Z;
  const std::int32_t B = (p[X + 1] & 255) + Y, BA = (p[B] & 255) + Z, BB = (p[B + 1] & 255) + Z;
  return Lerp(w,
              Lerp(v, Lerp(u, Gradient(p[AA], x, y, z), Gradient(p[BA], x - 1, y, z)),
                   Lerp(u, Gradient(p[AB], x, y - 1, z), Gradient(p[BB], x - 1, y - 1, z))),
              Lerp(v, Lerp(u, Gradient(p[AA + 1], x, y, z - 1), Gradient(p[BA + 1], x - 1, y, z - 1)),
                   Lerp(u, Gradient(p[AB + 1], x, y - 1, z - 1), Gradient(p[BB + 1], x - 1, y - 1, z - 1))));
}
