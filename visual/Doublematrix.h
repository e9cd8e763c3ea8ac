// The visual editor's view matrix: six doubles mapping world units (the boxes' rectangles) to
// device-independent pixels of the panel, with the same layout as the 2-D affine matrices of the
// drawing layer: x' = x*M11 + y*M21 + Dx, y' = x*M12 + y*M22 + Dy.
#pragma once

namespace visual {

struct TPointD {
  double X = 0.0;
  double Y = 0.0;
};

struct TDoubleMatrix {
  double M11 = 1.0, M12 = 0.0, M21 = 0.0, M22 = 1.0, Dx = 0.0, Dy = 0.0;

  static TDoubleMatrix Translation(double dx, double dy) { return {1.0, 0.0, 0.0, 1.0, dx, dy}; }
  // Scaling by f that keeps the point about where it is.
  static TDoubleMatrix Scaling(double f, TPointD about) {
    return {f, 0.0, 0.0, f, about.X - f * about.X, about.Y - f * about.Y};
  }

  double Determinant() const { return M11 * M22 - M21 * M12; }
  TPointD Map(TPointD p) const { return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy}; }
  // The inverse; a singular matrix is returned unchanged (the panel then keeps the old mapping
  // rather than dividing by zero).
  TDoubleMatrix Inverted() const;
  // This mapping followed by next.
  TDoubleMatrix Then(const TDoubleMatrix& next) const;
  bool operator==(const TDoubleMatrix&) const = default;
};

}  // namespace visual
