// Points, rectangles and 2-D affine transforms in stage or local coordinates.
#pragma once

#include <algorithm>
#include <cmath>

namespace he {

// Plain value types for placing things in the plane and testing where they overlap. A Transform
// carries points from an inner space to an outer one; products chain such steps, inverse leads
// back, and applyBounds turns a Rect into the upright box around its image. Nothing here changes
// its operands.
struct Point {
  double x = 0, y = 0;
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;

  bool empty() const { return w <= 0 || h <= 0; }
  double right() const { return x + w; }
  double bottom() const { return y + h; }
  // Left and top edges are inside, right and bottom are not, so a point on the border of two
  // adjoining rectangles belongs to one.
  bool contains(Point p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool intersects(const Rect& o) const {
    return !empty() && !o.empty() && x < o.right() && o.x < right() && y < o.bottom() &&
           o.y < bottom();
  }
  Rect united(const Rect& o) const {
    // An empty rectangle adds nothing, not even its position.
    if (empty()) return o;
    if (o.empty()) return *this;
    double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
  }
  Rect intersected(const Rect& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    // Apart or merely touching gives zero size: {0,0,10,10} with {20,5,4,4} returns {20,5,0,0}.
    if (r <= l || b <= t) return {l, t, 0, 0};
    return {l, t, r - l, b - t};
  }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Transform of(double x, double y, double sx, double sy, double rotationDeg) {
    double r = rotationDeg * M_PI / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    // Scales first, then rotates, then moves: of(10, 20, 2, 3, 90) takes (1, 0) to about (10, 22).
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
  }
  // (*this) applied after `inner`.
  Transform operator*(const Transform& inner) const {
    return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
            a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  double det() const { return a * d - b * c; }
  Transform inverse() const {
    double k = det();
    // A zero scale cannot be undone; the all-zero result sends every point to (0, 0).
    if (k == 0) return {0, 0, 0, 0, 0, 0};
    return {d / k, -b / k, -c / k, a / k, (c * ty - d * tx) / k, (b * tx - a * ty) / k};
  }
  Rect applyBounds(const Rect& r) const {
    Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                  apply({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (auto& q : p) {
      l = std::min(l, q.x);
      t = std::min(t, q.y);
      rr = std::max(rr, q.x);
      bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
  }
  // Length of the transformed x unit vector: rotation leaves it alone, and a mirrored scale of -2
  // gives 2.
  double scaleXLength() const { return std::hypot(a, b); }
  double scaleYLength() const { return std::hypot(c, d); }
};

}  // namespace he
