// The Clough–Tocher interpolant and its triangulation against scipy's (fixtures written by
// tests/data/stack/make_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "stack/clough_tocher.h"
#include "stack/dedistord.h"
#include "stack/delaunay.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace {

// The expected triangles are stored with their vertices sorted, so comparing sets ignores both
// triangle order and vertex order.
struct Fixture {
    std::vector<double> x, y, v;
    std::set<std::array<int, 3>> triangles;  // each sorted
    cv::Mat grid;                            // CV_64F, rows x cols of the image
};

// The fixture is read as follows: one comment line; a label word and a count n, then n lines of x,
// y, value; a label and a count m, then m vertex triples; a label with width and height, then the
// grid values row by row. The label words are read and discarded.
Fixture load(const std::string& name) {
    std::ifstream in(std::string(PELORIN_TEST_DATA) + "/stack/" + name);
    EXPECT_TRUE(in) << name;
    Fixture f;
    std::string line, word;
    std::getline(in, line);  // comment
    int n = 0;
    in >> word >> n;
    for (int i = 0; i < n; ++i) {
        double a, b, c;
        in >> a >> b >> c;
        f.x.push_back(a);
        f.y.push_back(b);
        f.v.push_back(c);
    }
    int m = 0;
    in >> word >> m;
    for (int i = 0; i < m; ++i) {
        std::array<int, 3> t;
        in >> t[0] >> t[1] >> t[2];
        std::sort(t.begin(), t.end());
        f.triangles.insert(t);
    }
    int w = 0, h = 0;
    in >> word >> w >> h;
    f.grid.create(h, w, CV_64F);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) in >> f.grid.at<double>(r, c);
    // Any extraction that ran short sets the stream's failbit, so this one check covers the whole
    // file.
    EXPECT_TRUE(in) << name << " is truncated";
    return f;
}

class AgainstScipy : public ::testing::TestWithParam<const char*> {};

TEST_P(AgainstScipy, SameTrianglesAndValuesAtEveryPixel) {
    const Fixture f = load(GetParam());
    const pel::Triangulation tri = pel::delaunay(f.x, f.y);
    std::set<std::array<int, 3>> ours;
    for (auto t : tri.triangles) {
        std::sort(t.begin(), t.end());
        ours.insert(t);
    }
    EXPECT_EQ(ours, f.triangles);

    const cv::Mat map = pel::interpolate_displacement(f.x, f.y, f.v, f.grid.size());
    ASSERT_EQ(map.size(), f.grid.size());
    int inside = 0;
    for (int r = 0; r < map.rows; ++r)
        for (int c = 0; c < map.cols; ++c) {
            const double want = f.grid.at<double>(r, c);
            // The tolerance is relative, 1e-9 times |want|, and becomes absolute 1e-9 once |want|
            // drops below 1.
            ASSERT_NEAR(map.at<double>(r, c), want, 1e-9 * std::max(1.0, std::fabs(want))) << "pixel x " << c << " y " << r;
            // Pixels outside the hull are expected to be exactly zero, so nonzero values count the
            // pixels covered by the interpolant.
            inside += want != 0;
        }
    EXPECT_GT(inside, map.total() / 4);  // the fixture really covers the interior
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AgainstScipy, ::testing::Values("ct_grid.txt", "ct_scattered.txt"));

// qhull's own triangulated output ("Qt") of the same points, as sorted vertex triples.
std::set<std::array<int, 3>> qhullTriangulatedOutput(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<coordT> coords;
    for (std::size_t i = 0; i < x.size(); ++i) {
        coords.push_back(x[i]);
        coords.push_back(y[i]);
    }
    // qhull's messages and errors are sent to /dev/null.
    std::FILE* devnull = std::fopen("/dev/null", "w");
    // d asks for a Delaunay triangulation. Qz adds a point at infinity, which helps with
    // cocircular input such as grid squares. Qt splits non-simplicial facets into triangles, which
    // is the output the test compares against.
    char options[] = "qhull d Qbb Qc Qz Q12 Qt";
    qhT qhData;
    qhT* qh = &qhData;
    qh_zero(qh, devnull);
    // Passing False for ismalloc means qhull does not take ownership of coords, and the vector
    // frees them.
    EXPECT_EQ(qh_new_qhull(qh, 2, static_cast<int>(x.size()), coords.data(), False, options, nullptr, devnull), 0);
    std::set<std::array<int, 3>> out;
    facetT* facet;
    // Only facets of the lower hull are Delaunay triangles. Vertex ids are recovered from the
    // point pointers with qh_pointid. Triangles of zero signed area, which Qt can produce, are
    // left out.
    FORALLfacets {
        if (facet->upperdelaunay) continue;
        std::array<int, 3> t{};
        int k = 0;
        vertexT *vertex, **vertexp;
        FOREACHvertex_(facet->vertices) t[k++ % 3] = qh_pointid(qh, vertex->point);
        const double area = (x[t[1]] - x[t[0]]) * (y[t[2]] - y[t[0]]) - (y[t[1]] - y[t[0]]) * (x[t[2]] - x[t[0]]);
        if (area == 0) continue;
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    // Releases qhull's long memory first and then its short-memory pools.
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    std::fclose(devnull);
    return out;
}

TEST(Delaunay, SplitsGridCellsAsQhullsTriangulatedOutputDoes) {
    // Patch centres as a run measures them: a whole grid, a disk, a disk with dark spots, and a
    // grid with many gaps, where the cells are squares and larger cocircular polygons.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int kind = 0; kind < 4; ++kind)
        for (int round = 0; round < 3; ++round) {
            const int nx = 25 + 13 * round, ny = 20 + 17 * round;
            // The disk is centred anywhere in the grid, and its radius is between 0.4 and 0.8 of
            // the shorter side.
            const double cx = nx * uniform(rng), cy = ny * uniform(rng), r = std::min(nx, ny) * (0.4 + 0.4 * uniform(rng));
            std::vector<double> x, y;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const bool onDisk = (i - cx) * (i - cx) + (j - cy) * (j - cy) <= r * r;
                    // Kind 0 keeps the whole grid, 1 keeps a disk, 2 keeps a disk with about 5% of
                    // its points dropped, and 3 drops about 30% of the grid at random.
                    const bool keep = kind == 0   ? true
                                      : kind == 1 ? onDisk
                                      : kind == 2 ? onDisk && uniform(rng) > 0.05
                                                  : uniform(rng) > 0.3;
                    if (!keep) continue;
                    x.push_back(16 + 10 * i);
                    y.push_back(16 + 10 * j);
                }
            // Fewer than three points cannot form a triangle, so the round is skipped.
            if (x.size() < 3) continue;
            std::set<std::array<int, 3>> ours;
            for (auto t : pel::delaunay(x, y).triangles) {
                std::sort(t.begin(), t.end());
                ours.insert(t);
            }
            EXPECT_EQ(ours, qhullTriangulatedOutput(x, y)) << "kind " << kind << " round " << round;
        }
}

TEST(CloughTocher, ReproducesALinearFieldExactlyAndIsZeroOutsideTheHull) {
    // A plane is reproduced by the cubic scheme when the vertex gradients are exact; the global
    // estimate converges to them (zero curvature), to its stopping tolerance of 1e-6.
    std::vector<double> x, y, v;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) {
            x.push_back(16 + 10 * i);
            y.push_back(16 + 10 * j);
            v.push_back(0.25 * x.back() - 0.5 * y.back() + 3);
        }
    const cv::Mat map = pel::interpolate_displacement(x, y, v, cv::Size(90, 70));
    for (int r = 0; r < map.rows; ++r)
        for (int c = 0; c < map.cols; ++c) {
            // A 6 x 5 grid at a step of 10 from 16 spans x 16..66 and y 16..56. Pixels on the hull
            // boundary count as inside. For example, at (16, 16) the value is 4 - 8 + 3 = -1.
            const bool inside = c >= 16 && c <= 66 && r >= 16 && r <= 56;
            const double want = inside ? 0.25 * c - 0.5 * r + 3 : 0.0;
            ASSERT_NEAR(map.at<double>(r, c), want, 1e-5) << "x " << c << " y " << r;
        }
}

TEST(CloughTocher, NoTriangulationForFewOrCollinearPoints) {
    const std::vector<double> v3{1, 2, 3};
    // Two points are too few, three collinear points enclose no area, and a right triangle of
    // three points is enough.
    EXPECT_THROW(pel::interpolate_displacement({16, 26}, {16, 16}, {1, 2}, cv::Size(40, 40)), pel::DistortionError);
    EXPECT_THROW(pel::interpolate_displacement({16, 26, 36}, {16, 26, 36}, v3, cv::Size(40, 40)), pel::DistortionError);
    EXPECT_NO_THROW(pel::interpolate_displacement({16, 26, 16}, {16, 16, 26}, v3, cv::Size(40, 40)));
}

}  // namespace
