#include "stack/grid_field.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace pel {

PatchGrid patch_grid(cv::Size size, int patch_size, int step_size) {
    PatchGrid g;
    g.step = std::max(1, step_size);
    g.x0 = g.y0 = patch_size / 2;
    g.nx = size.width >= patch_size ? (size.width - patch_size) / g.step + 1 : 0;
    g.ny = size.height >= patch_size ? (size.height - patch_size) / g.step + 1 : 0;
    return g;
}

Triangulation grid_triangulation(const PatchGrid& g) {
    if (g.nx < 2 || g.ny < 2) throw TriangulationError("a grid of one row or one column has no triangles");
    Triangulation t;
    const int nx = g.nx, ny = g.ny, cx = nx - 1, cy = ny - 1;
    auto node = [nx](int i, int j) { return j * nx + i; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            t.x.push_back(g.x0 + i * g.step);
            t.y.push_back(g.y0 + j * g.step);
        }
    auto tri = [cx](int i, int j, int k) { return (j * cx + i) * 2 + k; };
    t.triangles.reserve(2 * static_cast<std::size_t>(cx) * cy);
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            // (a, b, c) below the diagonal, (a, c, d) above it; both turn the same way.
            t.triangles.push_back({a, b, c});
            t.neighbours.push_back({i + 1 < cx ? tri(i + 1, j, 1) : -1, tri(i, j, 1), j > 0 ? tri(i, j - 1, 1) : -1});
            t.triangles.push_back({a, c, d});
            t.neighbours.push_back({j + 1 < cy ? tri(i, j + 1, 0) : -1, i > 0 ? tri(i - 1, j, 0) : -1, tri(i, j, 0)});
        }
    t.hull = {node(0, 0), node(cx, 0), node(cx, cy), node(0, cy)};
    t.vertexNeighbourStart.push_back(0);
    const int di[6] = {1, -1, 0, 0, 1, -1}, dj[6] = {0, 0, 1, -1, 1, -1};
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            for (int k = 0; k < 6; ++k) {
                const int u = i + di[k], v = j + dj[k];
                if (u >= 0 && v >= 0 && u < nx && v < ny) t.vertexNeighbours.push_back(node(u, v));
            }
            t.vertexNeighbourStart.push_back(static_cast<int>(t.vertexNeighbours.size()));
        }
    return t;
}

void extend_unmeasured(cv::Mat& values, const cv::Mat& measured) {
    CV_Assert(values.type() == CV_64F && measured.type() == CV_8U && values.size() == measured.size());
    if (static_cast<std::size_t>(cv::countNonZero(measured)) == values.total()) return;
    // Nearest measured node of every node: the distance transform labels each node with the
    // measured node (a zero of `holes`) nearest to it.
    cv::Mat holes = measured == 0, dist, labels;
    cv::distanceTransform(holes, dist, labels, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
    std::vector<double> byLabel(values.total() + 1, 0.0);
    for (int j = 0; j < values.rows; ++j)
        for (int i = 0; i < values.cols; ++i)
            if (measured.at<std::uint8_t>(j, i)) byLabel[labels.at<int>(j, i)] = values.at<double>(j, i);
    cv::Mat nearest(values.size(), CV_64F);
    for (int j = 0; j < values.rows; ++j)
        for (int i = 0; i < values.cols; ++i) nearest.at<double>(j, i) = byLabel[labels.at<int>(j, i)];
    // The nearest values jump where two measured nodes are equally near; a wide average smooths
    // the jumps away from the measured region, and next to it the nearest values hold.
    constexpr double kReach = 3;  // nodes
    cv::Mat smooth;
    cv::GaussianBlur(nearest, smooth, cv::Size(), kReach, kReach, cv::BORDER_REPLICATE);
    for (int j = 0; j < values.rows; ++j)
        for (int i = 0; i < values.cols; ++i) {
            if (measured.at<std::uint8_t>(j, i)) continue;
            const double w = std::min(1.0, dist.at<float>(j, i) / kReach);
            values.at<double>(j, i) = (1 - w) * nearest.at<double>(j, i) + w * smooth.at<double>(j, i);
        }
}

GridField::GridField(const PatchGrid& grid) : grid_(grid) {
    ct_ = std::make_unique<CloughTocher>(std::make_shared<const Triangulation>(grid_triangulation(grid)));
    const int s = grid.step;
    for (int py = 0; py <= s; ++py)
        for (int px = 0; px <= s; ++px) {
            const double u = double(px) / s, v = double(py) / s;
            double b[3];
            if (px >= py) {  // (a, b, c): a + (u - v)(b - a) + v (c - a)
                b[0] = 1 - u;
                b[1] = u - v;
                b[2] = v;
                triangleOfOffset_.push_back(0);
            } else {  // (a, c, d)
                b[0] = 1 - v;
                b[1] = u;
                b[2] = v - u;
                triangleOfOffset_.push_back(1);
            }
            table_.push_back(CloughTocher::basisAt(b));
        }
}

void GridField::setValues(const std::vector<cv::Mat>& nodeValues) {
    const int nx = grid_.nx, ny = grid_.ny;
    const double h = grid_.step;
    std::vector<std::vector<double>> values, gradients;
    for (const cv::Mat& m : nodeValues) {
        CV_Assert(m.type() == CV_64F && m.rows == ny && m.cols == nx);
        std::vector<double> v(static_cast<std::size_t>(nx) * ny), g(2 * v.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                v[j * nx + i] = m.at<double>(j, i);
                const int il = std::max(0, i - 1), ir = std::min(nx - 1, i + 1);
                const int ju = std::max(0, j - 1), jd = std::min(ny - 1, j + 1);
                g[2 * (j * nx + i)] = (m.at<double>(j, ir) - m.at<double>(j, il)) / ((ir - il) * h);
                g[2 * (j * nx + i) + 1] = (m.at<double>(jd, i) - m.at<double>(ju, i)) / ((jd - ju) * h);
            }
        values.push_back(std::move(v));
        gradients.push_back(std::move(g));
    }
    ct_->setValues(values, gradients);
}

void GridField::evaluateRow(int y, int width, double* const* out) const {
    const int nx = grid_.nx, ny = grid_.ny, s = grid_.step, sets = ct_->sets();
    const int lastY = grid_.y0 + (ny - 1) * s;
    // The cell of the row and the offset in it, nearest point of the rectangle beyond it.
    const int cy = std::clamp(y, grid_.y0, lastY);
    const int j = std::min((cy - grid_.y0) / s, ny - 2), py = cy - grid_.y0 - j * s;
    const CloughTocher::Basis* rowTable = &table_[static_cast<std::size_t>(py) * (s + 1)];
    const int* rowTriangle = &triangleOfOffset_[static_cast<std::size_t>(py) * (s + 1)];
    const int firstTriangle = j * (nx - 1) * 2;
    // Pixel x at offset px of cell i of the row.
    auto put = [&](int x, int i, int px) {
        const CloughTocher::Basis& b = rowTable[px];
        const double* c = ct_->coefficients(firstTriangle + 2 * i + rowTriangle[px], b.micro);
        for (int k = 0; k < sets; ++k, c += 10) {
            double sum = 0;
            for (int n = 0; n < 10; ++n) sum += b.w[n] * c[n];
            out[k][x] = sum;
        }
    };
    // Cell by cell, so that no pixel needs a division to find its cell. Left of the first node
    // the values of the grid's left edge, right of the last node those of its right edge.
    const int left = std::min(width, grid_.x0);
    if (left > 0) {
        put(0, 0, 0);
        for (int k = 0; k < sets; ++k) std::fill(out[k] + 1, out[k] + left, out[k][0]);
    }
    int x = left;
    for (int i = 0; i < nx - 1 && x < width; ++i) {
        const int start = grid_.x0 + i * s, end = std::min(width, start + s);
        for (; x < end; ++x) put(x, i, x - start);
    }
    if (x < width) {
        put(x, nx - 2, s);
        for (int k = 0; k < sets; ++k) std::fill(out[k] + x + 1, out[k] + width, out[k][x]);
    }
}

}  // namespace pel
