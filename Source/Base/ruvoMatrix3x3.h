#ifndef ruvoMatrix3x3_h
#define ruvoMatrix3x3_h

// Static numerics on small dense matrices used by the pose code: the Jacobi
// eigen-decomposition of a real symmetric n x n matrix and the nearest
// rotation to a 3x3 matrix (quaternion method). No state; nothing is
// allocated for n <= 4.
class ruvoMatrix3x3
{
public:
  // Decomposes the symmetric matrix a (row pointers, n x n). Eigenvalues go
  // to w in decreasing order; eigenvector j is column j of v (v[i][j] is its
  // component i), unit length, with at least half of its components >= 0.
  // The strictly upper triangle of a is destroyed. Returns 1 on success,
  // 0 (and logs a warning) when 20 sweeps did not converge.
  static int Jacobi(double** a, int n, double* w, double** v);

  // The rotation nearest to in (for a negative determinant, that rotation
  // with the mirror put back). out may be in.
  static void Orthogonalize(const double in[3][3], double out[3][3]);

  ruvoMatrix3x3() = delete;
};

#endif
