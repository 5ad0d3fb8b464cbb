#pragma once

#include <cairo.h>

#include <cstddef>

#include "pdf/graphics/vn_pd_export_device.h"

class TvnPDShadingPattern;

// Caps on what one shading may ask of the painter.
// Bytes of mesh data read from one shading stream.
constexpr size_t kMaxMeshDataBytes = size_t(64) << 20;
// Triangles or patches of one mesh shading.
constexpr size_t kMaxMeshPatches = 250000;
// Device pixels all patches of one mesh shading may cover together (each
// counted by its box): cairo's cost grows with it, so a mesh of many
// page-sized patches stops there.
constexpr double kMaxMeshPaintArea = double(1 << 26);
// Vertices per row of a lattice mesh.
constexpr int kMaxLatticeRow = 1 << 16;
// Samples along each side of a function-based shading's grid.
constexpr int kMaxFunctionShadingSamples = 512;
// Samples of an axial or radial shading's function along its axis (about
// one per device pixel), and breaks of its function kept as sharp steps.
constexpr int kMaxShadingSamples = 4096;
constexpr size_t kMaxShadingBreaks = 1024;

// A cairo pattern painting AShading in the shading's own space (the
// space the caller paints it through: user space for sh, pattern space for
// a pattern fill): axial and radial shadings as gradients (an end that is
// not extended stays transparent; stops where the colour leaves a straight
// line between them, and a sharp step at each break of the function),
// function-based shadings as a sampled image over their domain, the four
// mesh kinds as cairo mesh patterns. AShadingToDevice maps shading space
// to device pixels and sets the sampling density of the function. Null for
// a shading that paints nothing (no usable function, no data, degenerate
// geometry).
cairo_pattern_t* MakeShadingPaint(const TvnShadingDesc& AShading, const cairo_matrix_t& AShadingToDevice);

// The description of a shading (or shading pattern) that the painter and
// the device work from: read from the shading's dictionary, its function
// and colour space (kept by the callback, lent by AShading, which must
// outlive it) and, for the mesh kinds, its decoded data (at most
// kMaxMeshDataBytes).
TvnShadingDesc DescribeShading(TvnPDShadingPattern* AShading);
