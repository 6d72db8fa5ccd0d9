#pragma once
// Delaunay triangulation of scattered points in the plane, built with qhull.
//
// The measured patch centres of a distortion field lie on a regular grid, so four of them are
// often cocircular and the Delaunay triangulation is not unique. qhull is run with the options
// "d Qbb Qc Qz Q12" (Delaunay, scaled paraboloid, coplanar points kept, point at infinity, wide
// merges allowed) and its cells are split as its triangulated output ("Qt") splits them: the
// split chosen for such squares is then the one every qhull-based Delaunay with these default
// options makes, which keeps our fields comparable with those computed elsewhere from the same
// measurements.

#include <array>
#include <stdexcept>
#include <vector>

namespace pel {

// No triangulation exists: fewer than three points, or all of them on one line.
class TriangulationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Triangulation {
    std::vector<double> x, y;                     // the input points, in input order
    std::vector<std::array<int, 3>> triangles;    // vertex indices, counter-clockwise
    std::vector<std::array<int, 3>> neighbours;   // triangle across the edge opposite vertex k, -1 on the hull
    std::vector<int> hull;                        // convex hull vertices, counter-clockwise, no collinear ones

    // Indices of the vertices joined to vertex i by an edge (compressed rows).
    std::vector<int> vertexNeighbourStart, vertexNeighbours;
};

// True when at least three of the points do not lie on one line, so that a triangulation exists.
bool spans_plane(const std::vector<double>& x, const std::vector<double>& y);

// Triangulates the points (x[i], y[i]). Throws TriangulationError when no triangulation exists
// or qhull fails. Points that are not vertices (duplicates) belong to no triangle.
Triangulation delaunay(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace pel
