#pragma once
// The Clough–Tocher interpolant: a C1 piecewise cubic surface over a Delaunay triangulation.
//
// Each triangle is split at its centroid into three cubic Bézier patches. Values and gradients at
// the vertices fix the patches' corners; along every edge the derivative across the edge, taken
// in the direction that joins the centroids of the two triangles sharing it (towards the own
// centroid on the hull), varies linearly, so neighbouring triangles meet with a continuous
// gradient. The vertex gradients are estimated globally: Gauss–Seidel sweeps minimise the sum
// over all edges of the integral of the squared second derivative of the cubic along the edge
// (the minimum-norm network of Nielson and of Renka and Cline).

#include <array>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "stack/delaunay.h"

namespace pel {

class CloughTocher {
public:
    // One interpolant per value set; every set holds one value per point of `tri`.
    // `maxIterations` and `tolerance` bound the gradient estimation (relative change per sweep).
    CloughTocher(std::shared_ptr<const Triangulation> tri, const std::vector<std::vector<double>>& valueSets,
                 int maxIterations = 400, double tolerance = 1e-6);
    // The geometry only; setValues() before evaluating.
    explicit CloughTocher(std::shared_ptr<const Triangulation> tri);

    // New values on the same points (the geometry is kept: a series of fields on one triangulation).
    void setValues(const std::vector<std::vector<double>>& valueSets, int maxIterations = 400,
                   double tolerance = 1e-6);

    // New values with their gradients given (d/dx, d/dy per point and set), not estimated.
    void setValues(const std::vector<std::vector<double>>& valueSets,
                   const std::vector<std::vector<double>>& gradientSets);

    int sets() const { return sets_; }
    const Triangulation& triangulation() const { return *tri_; }

    // Value of set `s` at (x, y); `fill` outside the convex hull. Searches all triangles: for
    // checks and single points, not for images.
    double at(double x, double y, int s, double fill = 0.0) const;

    // Every pixel (column x, row y) of an image of `size`, one CV_64F map per set; pixels outside
    // the convex hull of the points get `fill`. Each pixel's triangle is found by walking from the
    // previous pixel's triangle. Rows are shared between the cores.
    std::vector<cv::Mat> evaluate(cv::Size size, double fill = 0.0) const;
    // The same into `maps`, reusing their buffers when they already have the size.
    void evaluate(cv::Size size, std::vector<cv::Mat>& maps, double fill = 0.0) const;
    // One row y of `width` pixels into out[set][x]. `t` is the triangle to start the walk from
    // (any index; 0 at first) and returns the one of the row's first pixel inside the hull,
    // from which the next row's walk is short.
    void evaluateRow(int y, int width, double* const* out, int& t, double fill = 0.0) const;

    // Estimated gradients (d/dx, d/dy) at every point for set `s`.
    const std::vector<double>& gradients(int s) const { return gradients_[s]; }

    // The cubic Bernstein basis at barycentric point b of a triangle: the micro-triangle that
    // holds it and the ten weights, for callers that tabulate the points they evaluate.
    struct Basis {
        int micro;
        double w[10];
    };
    static Basis basisAt(const double b[3]);
    // The ten ordinates of micro-triangle `micro` of triangle t for every set, set after set:
    // a value is the sum of the weights times the ordinates.
    const double* coefficients(int t, int micro) const {
        return &micro_[(static_cast<std::size_t>(t) * 3 + micro) * sets_ * 10];
    }

private:
    static constexpr int kCoefficients = 19;  // Bézier ordinates of the split triangle

    struct Cell {
        double x3, y3;            // third vertex
        double t00, t01, t10, t11;  // inverse of [[x1-x3, x2-x3], [y1-y3, y2-y3]]
    };

    void barycentric(int t, double x, double y, double b[3]) const;
    // Bernstein basis of the micro-triangle holding barycentric point b; returns that micro-triangle.
    static int basis(const double b[3], double out[10]);
    double value(int t, int micro, const double basis[10], int s) const;
    // Triangle holding (x, y), walking from `start`; -1 when outside the hull.
    int locate(double x, double y, int start, double b[3]) const;
    int search(double x, double y, double b[3]) const;
    void estimateGradients(const std::vector<double>& values, std::vector<double>& grad, int maxIterations,
                           double tolerance) const;
    void buildCoefficients(int t, int s, const std::vector<double>& values);
    void buildAllCoefficients(const std::vector<std::vector<double>>& valueSets);
    void buildCells();
    void buildDirections();
    void buildEdges();
    // Columns [left, right] of row y that lie inside the convex hull; empty when left > right.
    void hullSpan(double y, double& left, double& right) const;

    std::shared_ptr<const Triangulation> tri_;
    int sets_ = 0;
    std::vector<Cell> cells_;
    std::vector<std::array<double, 3>> dirs_;  // cross-edge direction parameter of each edge
    std::vector<double> ex_, ey_, wx_, wy_;    // per vertex-neighbour edge: e and e / L^3
    std::vector<double> q_;                    // per point: sum 4 e e^T / L^3 (xx, xy, yy)
    std::vector<std::vector<double>> gradients_;
    std::vector<double> micro_;  // [triangle][micro-triangle][set][10]: ordinates in basis order
};

}  // namespace pel
