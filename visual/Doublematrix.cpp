/*
 * Inverts and chains 2-D affine mappings; both return a new matrix and leave their operands
 * unchanged.
 */
#include "visual/Doublematrix.h"

namespace visual {

TDoubleMatrix TDoubleMatrix::Inverted() const {
  const double det = Determinant();
  if (det == 0.0) return *this;
  // Scale 2 with Dx 10 gives det 4, M11 0.5 and Dx -5, so 30 maps back to 10.
  return {M22 / det,  -M12 / det, -M21 / det, M11 / det, (M21 * Dy - M22 * Dx) / det,
          (M12 * Dx - M11 * Dy) / det};
}

TDoubleMatrix TDoubleMatrix::Then(const TDoubleMatrix& next) const {
  return {M11 * next.M11 + M12 * next.M21,
          M11 * next.M12 + M12 * next.M22,
          M21 * next.M11 + M22 * next.M21,
          M21 * next.M12 + M22 * next.M22,
          Dx * next.M11 + Dy * next.M21 + next.Dx,
          Dx * next.M12 + Dy * next.M22 + next.Dy};
}

}  // namespace visual
