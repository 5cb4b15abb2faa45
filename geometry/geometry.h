// 2D geometry, curves and noise: what this folder offers the rest of the player.
//
// - noise.h: value noise in one and two dimensions, Perlin noise in three.
// - vector_utils.h: random plane directions, scaling about a point, the turn between two directions.
// - value_graphs.h: value graphs (polylines through points) and gradients, with the gradient parameter.
// - control_points.h, curve.h, curve_samples.h, paths.h, cubic_spline.h: control points, the curve
//   interface with its samples and arc-length cursor, control-point paths and the interpolation kernels.
// - smart_curves.h: the editable curves of the node-defined figures and LineIntersect2D.
// - offset_maker.h: curve offsetting (onion layers, closed loops) and the tracers that walk it.
// - straight_skeleton.h, stripe_mesh.h: the straight-skeleton offsetter and the stripe mesh it writes.
// - placement_figures.h: the placement figures of particle geometries and their parameter.
// - figures_2d.h: the flat-figure family: its curve-defined and parametric figures.
// - freeform_figures.h: the flat figures given by stored rectangles (free form, text) and the stripe.
//
// RegisterGeometryReaders registers the readers under their class names; start-up calls it before any
// project is read.
#pragma once

#include "geometry/figures_2d.h"
#include "geometry/freeform_figures.h"
#include "geometry/noise.h"
#include "geometry/placement_figures.h"
#include "geometry/straight_skeleton.h"
#include "geometry/value_graphs.h"
#include "geometry/vector_utils.h"

// Registers the readers of the figures, graphs and gradients (once; later calls do nothing). The
// by-name constructors of this folder call it themselves.
void RegisterGeometryReaders();
