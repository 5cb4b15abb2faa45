// Value noise in one and two dimensions and improved Perlin noise in three, all in double precision.
#pragma once

#include <cstdint>
#include <vector>

// Sum of `octaves` octaves of cosine-interpolated lattice noise; octaves below 1 give 0.
double OctaveValueNoise1D(std::int32_t octaves, double x, double scale, double persistence);

// Lattice noise smoothed over the eight neighbours of each cell and blended with a cubic weight.
double SmoothValueNoise2D(double x, double y);

// Fills the owner's table with a shuffled permutation of 0..255, repeated once (512 entries).
std::vector<std::int32_t>& BuildPermutationTable(std::vector<std::int32_t>& table);

// Improved Perlin noise over a table from BuildPermutationTable; roughly in [-1, 1].
double PerlinNoise3D(const std::vector<std::int32_t>& table, double x, double y, double z);
