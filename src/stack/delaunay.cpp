#include "stack/delaunay.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace pel {

namespace {

double cross(const Triangulation& t, int o, int a, int b) {
    return (t.x[a] - t.x[o]) * (t.y[b] - t.y[o]) - (t.y[a] - t.y[o]) * (t.x[b] - t.x[o]);
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Runs qhull and collects the lower Delaunay facets as vertex triples.
//
// Grid points come four to a circle, so most Delaunay cells qhull finds are squares (merged
// coplanar facets of the lifted points). Its triangulated output ("Qt") cuts each such cell into
// a fan from the cell's newest vertex, the first of its vertex set, to every ridge that does not
// hold that vertex. qhull's own pass does this through its general facet machinery and takes as
// long as building the hull; the same fan is made here directly from the merged cells.
std::vector<std::array<int, 3>> qhullTriangles(const std::vector<double>& x, const std::vector<double>& y) {
    const int n = static_cast<int>(x.size());
    std::vector<coordT> coords(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        coords[2 * i] = x[i];
        coords[2 * i + 1] = y[i];
    }
    // qhull reports to a stream; its diagnostics are of no use to our users.
    std::unique_ptr<std::FILE, FileCloser> devnull(std::fopen("/dev/null", "w"));
    std::FILE* errfile = devnull ? devnull.get() : stderr;

    char options[] = "qhull d Qbb Qc Qz Q12";
    qhT qhData;
    qhT* qh = &qhData;
    qh_zero(qh, errfile);
    const int exitcode = qh_new_qhull(qh, 2, n, coords.data(), False, options, nullptr, errfile);

    std::vector<std::array<int, 3>> tris;
    if (exitcode == 0) {
        tris.reserve(2 * static_cast<std::size_t>(qh->num_facets));
        facetT* facet;
        FORALLfacets {
            if (facet->upperdelaunay) continue;
            if (facet->simplicial) {
                std::array<int, 3> v{};
                int k = 0;
                vertexT *vertex, **vertexp;
                FOREACHvertex_(facet->vertices) {
                    if (k < 3) v[k] = qh_pointid(qh, vertex->point);
                    ++k;
                }
                if (k == 3) tris.push_back(v);
                continue;
            }
            const auto* apex = static_cast<vertexT*>(SETfirst_(facet->vertices));
            const int a = qh_pointid(qh, apex->point);
            ridgeT *ridge, **ridgep;
            FOREACHridge_(facet->ridges) {
                const auto* b = static_cast<vertexT*>(SETfirst_(ridge->vertices));
                const auto* c = static_cast<vertexT*>(SETsecond_(ridge->vertices));
                if (b == apex || c == apex) continue;
                tris.push_back({a, qh_pointid(qh, b->point), qh_pointid(qh, c->point)});
            }
        }
    }
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    if (exitcode != 0) throw TriangulationError("qhull could not triangulate the points (code " + std::to_string(exitcode) + ")");
    return tris;
}

// The triangles around each vertex, as compressed rows.
struct Incidence {
    std::vector<int> start, triangles;
};

Incidence incidence(const Triangulation& t) {
    Incidence in;
    in.start.assign(t.x.size() + 1, 0);
    for (const auto& tri : t.triangles)
        for (int v : tri) ++in.start[v + 1];
    for (std::size_t i = 1; i < in.start.size(); ++i) in.start[i] += in.start[i - 1];
    in.triangles.resize(3 * t.triangles.size());
    std::vector<int> fill(in.start.begin(), in.start.end() - 1);
    for (int k = 0; k < static_cast<int>(t.triangles.size()); ++k)
        for (int v : t.triangles[k]) in.triangles[fill[v]++] = k;
    return in;
}

bool hasVertex(const std::array<int, 3>& tri, int v) { return tri[0] == v || tri[1] == v || tri[2] == v; }

void buildNeighbours(Triangulation& t, const Incidence& in) {
    // The other triangle of an edge is the other one among its first vertex's triangles that
    // also holds the second vertex.
    t.neighbours.assign(t.triangles.size(), {-1, -1, -1});
    for (int tri = 0; tri < static_cast<int>(t.triangles.size()); ++tri)
        for (int k = 0; k < 3; ++k) {
            const int a = t.triangles[tri][(k + 1) % 3], b = t.triangles[tri][(k + 2) % 3];
            for (int i = in.start[a]; i < in.start[a + 1]; ++i) {
                const int other = in.triangles[i];
                if (other != tri && hasVertex(t.triangles[other], b)) {
                    t.neighbours[tri][k] = other;
                    break;
                }
            }
        }
}

void buildVertexNeighbours(Triangulation& t, const Incidence& in) {
    const std::size_t n = t.x.size();
    t.vertexNeighbourStart.assign(n + 1, 0);
    t.vertexNeighbours.clear();
    t.vertexNeighbours.reserve(2 * t.triangles.size() + n);
    std::vector<int> around;
    for (std::size_t v = 0; v < n; ++v) {
        around.clear();
        for (int i = in.start[v]; i < in.start[v + 1]; ++i)
            for (int w : t.triangles[in.triangles[i]])
                if (w != static_cast<int>(v)) around.push_back(w);
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
        t.vertexNeighbours.insert(t.vertexNeighbours.end(), around.begin(), around.end());
        t.vertexNeighbourStart[v + 1] = static_cast<int>(t.vertexNeighbours.size());
    }
}

// Convex hull of the triangulation's vertices (monotone chain), counter-clockwise.
void buildHull(Triangulation& t) {
    std::vector<int> pts;
    std::vector<char> used(t.x.size(), 0);
    for (const auto& tri : t.triangles)
        for (int v : tri) used[v] = 1;
    for (int i = 0; i < static_cast<int>(used.size()); ++i)
        if (used[i]) pts.push_back(i);
    std::sort(pts.begin(), pts.end(), [&](int a, int b) { return t.x[a] < t.x[b] || (t.x[a] == t.x[b] && t.y[a] < t.y[b]); });
    std::vector<int> h(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(t, h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(t, h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k > 0 ? k - 1 : 0);
    t.hull = std::move(h);
}

}  // namespace

bool spans_plane(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = std::min(x.size(), y.size());
    std::size_t second = n;
    for (std::size_t i = 1; i < n; ++i)
        if (x[i] != x[0] || y[i] != y[0]) {
            second = i;
            break;
        }
    if (second == n) return false;
    const double ex = x[second] - x[0], ey = y[second] - y[0];
    for (std::size_t i = second + 1; i < n; ++i)
        if (ex * (y[i] - y[0]) - ey * (x[i] - x[0]) != 0) return true;
    return false;
}

Triangulation delaunay(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) throw std::invalid_argument("delaunay: x and y differ in length");
    if (x.size() < 3) throw TriangulationError("fewer than three points");
    if (!spans_plane(x, y)) throw TriangulationError("all points lie on one line");

    Triangulation t;
    t.x = x;
    t.y = y;
    for (auto tri : qhullTriangles(x, y)) {
        const double area = cross(t, tri[0], tri[1], tri[2]);
        if (area == 0) continue;  // a flat sliver carries no surface
        if (area < 0) std::swap(tri[0], tri[1]);
        t.triangles.push_back(tri);
    }
    if (t.triangles.empty()) throw TriangulationError("no triangle");
    const Incidence in = incidence(t);
    buildNeighbours(t, in);
    buildVertexNeighbours(t, in);
    buildHull(t);
    return t;
}

}  // namespace pel
