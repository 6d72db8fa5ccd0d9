#include "stack/clough_tocher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace pel {

namespace {

// A point counts as inside a triangle when no barycentric coordinate is below -kEps: pixels lying
// on an edge of the hull (grid rows and columns through the patch centres) are inside.
constexpr double kEps = 100 * DBL_EPSILON;

// Slack on the hull span of a row, in pixels, so that pixels on the hull are tried.
constexpr double kSpanSlack = 1e-9;

// Ordinates of the cubic Bézier net of the split triangle, named by their indices (i j k l) over
// the vertices P1, P2, P3 and the centroid P0.
enum Ord {
    c3000, c0300, c0030, c0003,
    c2100, c1200, c2010, c1020, c0210, c0120,
    c2001, c0201, c0021, c1002, c0102, c0012,
    c1101, c1011, c0111,
};

// The ten ordinates of each micro-triangle (Pa, Pb, P0), in the order of the Bernstein basis
// u^3, 3u^2v, 3uv^2, v^3, 3u^2w, 6uvw, 3v^2w, 3uw^2, 3vw^2, w^3 with (u, v, w) the barycentric
// coordinates on (Pa, Pb, P0).
constexpr int kMicro[3][10] = {
    // P2, P3, P0: the point is nearest to edge P2P3
    {c0300, c0210, c0120, c0030, c0201, c0111, c0021, c0102, c0012, c0003},
    // P3, P1, P0
    {c0030, c1020, c2010, c3000, c0021, c1011, c2001, c0012, c1002, c0003},
    // P1, P2, P0
    {c3000, c2100, c1200, c0300, c2001, c1101, c0201, c1002, c0102, c0003},
};

}  // namespace

CloughTocher::CloughTocher(std::shared_ptr<const Triangulation> tri) : tri_(std::move(tri)) {
    if (!tri_) throw std::invalid_argument("CloughTocher: no triangulation");
    buildCells();
    buildDirections();
    buildEdges();
}

CloughTocher::CloughTocher(std::shared_ptr<const Triangulation> tri, const std::vector<std::vector<double>>& valueSets,
                           int maxIterations, double tolerance)
    : CloughTocher(std::move(tri)) {
    setValues(valueSets, maxIterations, tolerance);
}

void CloughTocher::setValues(const std::vector<std::vector<double>>& valueSets, int maxIterations, double tolerance) {
    for (const auto& v : valueSets)
        if (v.size() != tri_->x.size()) throw std::invalid_argument("CloughTocher: one value per point is needed");
    sets_ = static_cast<int>(valueSets.size());
    gradients_.resize(sets_);
    cv::parallel_for_(cv::Range(0, sets_), [&](const cv::Range& r) {
        for (int s = r.start; s < r.end; ++s) estimateGradients(valueSets[s], gradients_[s], maxIterations, tolerance);
    });
    buildAllCoefficients(valueSets);
}

void CloughTocher::setValues(const std::vector<std::vector<double>>& valueSets,
                             const std::vector<std::vector<double>>& gradientSets) {
    if (gradientSets.size() != valueSets.size()) throw std::invalid_argument("CloughTocher: one gradient set per value set");
    for (std::size_t k = 0; k < valueSets.size(); ++k)
        if (valueSets[k].size() != tri_->x.size() || gradientSets[k].size() != 2 * tri_->x.size())
            throw std::invalid_argument("CloughTocher: one value and one gradient per point are needed");
    sets_ = static_cast<int>(valueSets.size());
    gradients_ = gradientSets;
    buildAllCoefficients(valueSets);
}

void CloughTocher::buildAllCoefficients(const std::vector<std::vector<double>>& valueSets) {
    micro_.resize(tri_->triangles.size() * 3 * sets_ * 10);  // kept from the last values when the size is
    const int ntri = static_cast<int>(tri_->triangles.size());
    cv::parallel_for_(cv::Range(0, ntri), [&](const cv::Range& r) {
        for (int t = r.start; t < r.end; ++t)
            for (int s = 0; s < sets_; ++s) buildCoefficients(t, s, valueSets[s]);
    });
}

void CloughTocher::buildCells() {
    cells_.resize(tri_->triangles.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(cells_.size())), [&](const cv::Range& r) {
        for (int t = r.start; t < r.end; ++t) {
            const auto& v = tri_->triangles[t];
            const double x1 = tri_->x[v[0]], y1 = tri_->y[v[0]], x2 = tri_->x[v[1]], y2 = tri_->y[v[1]];
            const double x3 = tri_->x[v[2]], y3 = tri_->y[v[2]];
            const double a = x1 - x3, b = x2 - x3, c = y1 - y3, d = y2 - y3;
            const double det = a * d - b * c;  // never 0: flat triangles were dropped
            cells_[t] = {x3, y3, d / det, -b / det, -c / det, a / det};
        }
    });
}

inline void CloughTocher::barycentric(int t, double x, double y, double b[3]) const {
    const Cell& c = cells_[t];
    const double dx = x - c.x3, dy = y - c.y3;
    b[0] = c.t00 * dx + c.t01 * dy;
    b[1] = c.t10 * dx + c.t11 * dy;
    b[2] = 1.0 - b[0] - b[1];
}

void CloughTocher::buildDirections() {
    // Cross-edge direction of each edge, as the weight a on the edge's second vertex of the
    // direction a1 Pfirst + a Psecond + P0 (a1 = -1 - a). Towards the neighbour's centroid Q when
    // there is a neighbour (both triangles then use the same line), else towards the own centroid
    // from the edge's middle (a = -1/2).
    const auto& tri = *tri_;
    dirs_.resize(tri.triangles.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(dirs_.size())), [&](const cv::Range& r) {
        for (int t = r.start; t < r.end; ++t)
            for (int k = 0; k < 3; ++k) {
                const int other = tri.neighbours[t][k];
                if (other < 0) {
                    dirs_[t][k] = -0.5;
                    continue;
                }
                const auto& w = tri.triangles[other];
                const double qx = (tri.x[w[0]] + tri.x[w[1]] + tri.x[w[2]]) / 3;
                const double qy = (tri.y[w[0]] + tri.y[w[1]] + tri.y[w[2]]) / 3;
                double b[3];
                barycentric(t, qx, qy, b);
                // Edge opposite vertex k runs from vertex k+1 to vertex k+2; with P3 of the own
                // triangle written 3 P0 - P1 - P2, Q - P0 has weight (b[second] - b[k]) on the second
                // vertex and (3 b[k] - 1) on P0.
                const double bk = b[k], bsecond = b[(k + 2) % 3];
                dirs_[t][k] = (bsecond - bk) / (3 * bk - 1);
            }
    });
}

void CloughTocher::buildEdges() {
    // Geometry of the curvature sums of estimateGradients(): for the edge from point i to a
    // neighbour j, the vector e and e / L^3; for each point the 2x2 matrix sum 4 e e^T / L^3.
    const std::size_t n = tri_->x.size();
    const auto& start = tri_->vertexNeighbourStart;
    const auto& nb = tri_->vertexNeighbours;
    ex_.resize(nb.size());
    ey_.resize(nb.size());
    wx_.resize(nb.size());
    wy_.resize(nb.size());
    q_.assign(3 * n, 0.0);
    cv::parallel_for_(cv::Range(0, static_cast<int>(n)), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i)
            for (int k = start[i]; k < start[i + 1]; ++k) {
                const int j = nb[k];
                ex_[k] = tri_->x[j] - tri_->x[i];
                ey_[k] = tri_->y[j] - tri_->y[i];
                const double len = std::sqrt(ex_[k] * ex_[k] + ey_[k] * ey_[k]);
                const double l3 = len * len * len;
                wx_[k] = ex_[k] / l3;
                wy_[k] = ey_[k] / l3;
                q_[3 * i] += 4 * ex_[k] * wx_[k];
                q_[3 * i + 1] += 4 * ex_[k] * wy_[k];
                q_[3 * i + 2] += 4 * ey_[k] * wy_[k];
            }
    });
}

void CloughTocher::estimateGradients(const std::vector<double>& f, std::vector<double>& grad, int maxIterations,
                                     double tolerance) const {
    // Along the edge from point i to point j (vector e, length L) the cubic with end values fi, fj
    // and end slopes di = gi.e, dj = gj.e has
    //     integral of (f'')^2 ds = [4 (di^2 + di dj + dj^2) - 12 (fj - fi)(di + dj) + 12 (fj - fi)^2] / L^3.
    // Setting the derivative of the sum over i's edges with respect to gi to zero, the others fixed:
    //     [sum 4 e e^T / L^3] gi = sum (6 (fj - fi) - 2 gj.e) e / L^3.
    // The 2x2 matrix on the left depends only on the geometry.
    const std::size_t n = tri_->x.size();
    const auto& start = tri_->vertexNeighbourStart;
    const auto& nb = tri_->vertexNeighbours;
    const auto &ex = ex_, &ey = ey_, &wx = wx_, &wy = wy_, &q = q_;
    std::vector<double> s0(2 * n, 0.0);  // the part of the right side that does not change
    for (std::size_t i = 0; i < n; ++i)
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int j = nb[k];
            s0[2 * i] += 6 * (f[j] - f[i]) * wx[k];
            s0[2 * i + 1] += 6 * (f[j] - f[i]) * wy[k];
        }
    grad.assign(2 * n, 0.0);
    for (int iter = 0; iter < maxIterations; ++iter) {
        double err = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (start[i] == start[i + 1]) continue;  // not a vertex: no gradient needed
            double sx = s0[2 * i], sy = s0[2 * i + 1];
            for (int k = start[i]; k < start[i + 1]; ++k) {
                const int j = nb[k];
                const double dj = grad[2 * j] * ex[k] + grad[2 * j + 1] * ey[k];
                sx -= 2 * dj * wx[k];
                sy -= 2 * dj * wy[k];
            }
            const double q00 = q[3 * i], q01 = q[3 * i + 1], q11 = q[3 * i + 2];
            const double det = q00 * q11 - q01 * q01;
            const double gx = (q11 * sx - q01 * sy) / det;
            const double gy = (-q01 * sx + q00 * sy) / det;
            double change = std::max(std::fabs(grad[2 * i] - gx), std::fabs(grad[2 * i + 1] - gy));
            change /= std::max(1.0, std::max(std::fabs(gx), std::fabs(gy)));
            err = std::max(err, change);
            grad[2 * i] = gx;
            grad[2 * i + 1] = gy;
        }
        if (err < tolerance) break;
    }
}

void CloughTocher::buildCoefficients(int t, int s, const std::vector<double>& f) {
    const auto& v = tri_->triangles[t];
    const auto& g = gradients_[s];
    const double x1 = tri_->x[v[0]], y1 = tri_->y[v[0]], x2 = tri_->x[v[1]], y2 = tri_->y[v[1]];
    const double x3 = tri_->x[v[2]], y3 = tri_->y[v[2]];
    const double e12x = x2 - x1, e12y = y2 - y1, e23x = x3 - x2, e23y = y3 - y2, e31x = x1 - x3, e31y = y1 - y3;
    const double g1x = g[2 * v[0]], g1y = g[2 * v[0] + 1], g2x = g[2 * v[1]], g2y = g[2 * v[1] + 1];
    const double g3x = g[2 * v[2]], g3y = g[2 * v[2] + 1];
    // Derivatives along the edges at their ends (dij: at Pi towards Pj).
    const double d12 = g1x * e12x + g1y * e12y, d21 = -(g2x * e12x + g2y * e12y);
    const double d23 = g2x * e23x + g2y * e23y, d32 = -(g3x * e23x + g3y * e23y);
    const double d31 = g3x * e31x + g3y * e31y, d13 = -(g1x * e31x + g1y * e31y);

    double c[kCoefficients];
    c[c3000] = f[v[0]];
    c[c0300] = f[v[1]];
    c[c0030] = f[v[2]];
    c[c2100] = c[c3000] + d12 / 3;
    c[c2010] = c[c3000] + d13 / 3;
    c[c1200] = c[c0300] + d21 / 3;
    c[c0210] = c[c0300] + d23 / 3;
    c[c1020] = c[c0030] + d31 / 3;
    c[c0120] = c[c0030] + d32 / 3;
    // Tangent planes at the vertices reach the first ring around the centroid.
    c[c2001] = (c[c2100] + c[c2010] + c[c3000]) / 3;
    c[c0201] = (c[c1200] + c[c0300] + c[c0210]) / 3;
    c[c0021] = (c[c1020] + c[c0120] + c[c0030]) / 3;

    const auto& dir = dirs_[t];
    // The derivative across each edge in its direction is linear along the edge.
    c[c1101] = (dir[2] * (-c[c3000] + 3 * c[c2100] - 3 * c[c1200] + c[c0300]) +
                (-c[c3000] + 2 * c[c2100] - c[c1200] + c[c2001] + c[c0201])) / 2;
    c[c0111] = (dir[0] * (-c[c0300] + 3 * c[c0210] - 3 * c[c0120] + c[c0030]) +
                (-c[c0300] + 2 * c[c0210] - c[c0120] + c[c0201] + c[c0021])) / 2;
    c[c1011] = (dir[1] * (-c[c0030] + 3 * c[c1020] - 3 * c[c2010] + c[c3000]) +
                (-c[c0030] + 2 * c[c1020] - c[c2010] + c[c0021] + c[c2001])) / 2;
    // C1 across the three inner edges, which meet at the centroid.
    c[c1002] = (c[c1101] + c[c1011] + c[c2001]) / 3;
    c[c0102] = (c[c1101] + c[c0111] + c[c0201]) / 3;
    c[c0012] = (c[c1011] + c[c0111] + c[c0021]) / 3;
    c[c0003] = (c[c1002] + c[c0102] + c[c0012]) / 3;
    // Laid out per micro-triangle in basis order, so that a pixel reads ten neighbouring values.
    for (int m = 0; m < 3; ++m) {
        double* out = &micro_[((static_cast<std::size_t>(t) * 3 + m) * sets_ + s) * 10];
        for (int i = 0; i < 10; ++i) out[i] = c[kMicro[m][i]];
    }
}

inline int CloughTocher::basis(const double b[3], double out[10]) {
    // Micro-triangle: the one whose outer edge is opposite the smallest coordinate.
    int m = 0;
    if (b[1] < b[m]) m = 1;
    if (b[2] < b[m]) m = 2;
    const double bm = b[m];
    const double u = b[(m + 1) % 3] - bm, v = b[(m + 2) % 3] - bm, w = 3 * bm;
    const double uu = u * u, vv = v * v, ww = w * w;
    out[0] = uu * u;
    out[1] = 3 * uu * v;
    out[2] = 3 * u * vv;
    out[3] = vv * v;
    out[4] = 3 * uu * w;
    out[5] = 6 * u * v * w;
    out[6] = 3 * vv * w;
    out[7] = 3 * u * ww;
    out[8] = 3 * v * ww;
    out[9] = ww * w;
    return m;
}

CloughTocher::Basis CloughTocher::basisAt(const double b[3]) {
    Basis out{};
    out.micro = basis(b, out.w);
    return out;
}

double CloughTocher::value(int t, int micro, const double basis[10], int s) const {
    const double* c = &micro_[((static_cast<std::size_t>(t) * 3 + micro) * sets_ + s) * 10];
    double sum = 0;
    for (int i = 0; i < 10; ++i) sum += basis[i] * c[i];
    return sum;
}

int CloughTocher::search(double x, double y, double b[3]) const {
    for (int t = 0; t < static_cast<int>(cells_.size()); ++t) {
        barycentric(t, x, y, b);
        if (b[0] >= -kEps && b[1] >= -kEps && b[2] >= -kEps) return t;
    }
    return -1;
}

int CloughTocher::locate(double x, double y, int start, double b[3]) const {
    // Walk towards the point across the edge it lies furthest beyond. In a Delaunay triangulation
    // this walk cannot cycle; the cap only guards against rounding in degenerate spots.
    const int cap = static_cast<int>(cells_.size()) + 8;
    int t = start;
    for (int step = 0; step < cap; ++step) {
        barycentric(t, x, y, b);
        int k = 0;
        if (b[1] < b[k]) k = 1;
        if (b[2] < b[k]) k = 2;
        if (b[k] >= -kEps) return t;
        const int next = tri_->neighbours[t][k];
        if (next < 0) break;  // beyond a hull edge, or beside a dropped sliver
        t = next;
    }
    return search(x, y, b);
}

void CloughTocher::hullSpan(double y, double& left, double& right) const {
    left = INFINITY;
    right = -INFINITY;
    const auto& h = tri_->hull;
    const std::size_t n = h.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double xa = tri_->x[h[i]], ya = tri_->y[h[i]];
        const double xb = tri_->x[h[(i + 1) % n]], yb = tri_->y[h[(i + 1) % n]];
        if (y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
        if (ya == yb) {
            left = std::min({left, xa, xb});
            right = std::max({right, xa, xb});
        } else {
            const double xi = xa + (y - ya) * (xb - xa) / (yb - ya);
            left = std::min(left, xi);
            right = std::max(right, xi);
        }
    }
}

double CloughTocher::at(double x, double y, int s, double fill) const {
    double b[3];
    const int t = search(x, y, b);
    if (t < 0) return fill;
    double bs[10];
    const int micro = basis(b, bs);
    return value(t, micro, bs, s);
}

std::vector<cv::Mat> CloughTocher::evaluate(cv::Size size, double fill) const {
    std::vector<cv::Mat> maps;
    evaluate(size, maps, fill);
    return maps;
}

void CloughTocher::evaluate(cv::Size size, std::vector<cv::Mat>& maps, double fill) const {
    maps.resize(sets_);
    for (auto& m : maps) m.create(size, CV_64F);  // keeps the buffer of a map of that size
    // Stripes of rows: each starts its walk anew, so not too many of them.
    const double stripes = std::max(1, cv::getNumThreads()) * 4.0;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        int t = 0;
        std::vector<double*> out(sets_);
        for (int y = rows.start; y < rows.end; ++y) {
            for (int s = 0; s < sets_; ++s) out[s] = maps[s].ptr<double>(y);
            evaluateRow(y, size.width, out.data(), t, fill);
        }
    }, stripes);
}

void CloughTocher::evaluateRow(int y, int width, double* const* out, int& t, double fill) const {
    double left, right;
    hullSpan(y, left, right);
    int x0 = 0, x1 = -1;  // no pixel of this row inside the hull
    if (left <= right) {
        x0 = std::max(0, static_cast<int>(std::ceil(std::clamp(left - kSpanSlack, -1.0, double(width)))));
        x1 = std::min(width - 1, static_cast<int>(std::floor(std::clamp(right + kSpanSlack, -1.0, double(width)))));
    }
    for (int s = 0; s < sets_; ++s) {
        std::fill(out[s], out[s] + std::min(x0, width), fill);
        if (x1 + 1 < width) std::fill(out[s] + std::max(x1 + 1, 0), out[s] + width, fill);
    }
    if (t < 0 || t >= static_cast<int>(cells_.size())) t = 0;
    const Cell* cells = cells_.data();
    double b[3], bs[10];
    int first = -1;  // the triangle of the row's first pixel: the next row starts beside it
    for (int x = x0; x <= x1; ++x) {
        // Most pixels lie in the triangle of the previous one.
        const Cell& c = cells[t];
        b[0] = c.t00 * (x - c.x3) + c.t01 * (y - c.y3);
        b[1] = c.t10 * (x - c.x3) + c.t11 * (y - c.y3);
        b[2] = 1.0 - b[0] - b[1];
        if (!(b[0] >= -kEps && b[1] >= -kEps && b[2] >= -kEps)) {
            const int found = locate(x, y, t, b);
            if (found < 0) {
                for (int s = 0; s < sets_; ++s) out[s][x] = fill;
                continue;
            }
            t = found;
        }
        if (first < 0) first = t;
        const int micro = basis(b, bs);
        const double* coef = &micro_[(static_cast<std::size_t>(t) * 3 + micro) * sets_ * 10];
        int s = 0;
        // Two sets at a time: each sum is a chain of dependent additions, and two chains run
        // side by side in the processor (every sum keeps its own order, so its bits).
        for (; s + 1 < sets_; s += 2, coef += 20) {
            double sum0 = 0, sum1 = 0;
            for (int i = 0; i < 10; ++i) {
                sum0 += bs[i] * coef[i];
                sum1 += bs[i] * coef[10 + i];
            }
            out[s][x] = sum0;
            out[s + 1][x] = sum1;
        }
        for (; s < sets_; ++s, coef += 10) {
            double sum = 0;
            for (int i = 0; i < 10; ++i) sum += bs[i] * coef[i];
            out[s][x] = sum;
        }
    }
    if (first >= 0) t = first;
}

}  // namespace pel
