#!/usr/bin/python3
"""Makes the orientation-marker models 3dHead.vtk and 3dBody.vtk.

Each model is one closed surface: the zero level of a smooth union of
ellipsoids and capsules, sampled on a grid, contoured, decimated and given
point normals, written as legacy VTK poly data (ASCII). The models are in
patient coordinates as the annotated cube labels them: +X left, +Y
posterior, +Z superior, so the face and the toes point to -Y.

Run from anywhere: /usr/bin/python3 MakeModels.py (writes beside itself).
"""

import os

import numpy as np
import vtk
from vtk.util import numpy_support


def ellipsoid(p, centre, radii):
    q = (p - np.asarray(centre)) / np.asarray(radii)
    return (np.linalg.norm(q, axis=-1) - 1.0) * min(radii)


def capsule(p, a, b, radius):
    a = np.asarray(a)
    b = np.asarray(b)
    ab = b - a
    t = np.clip(((p - a) @ ab) / (ab @ ab), 0.0, 1.0)
    closest = a + t[..., None] * ab
    return np.linalg.norm(p - closest, axis=-1) - radius


def smooth_union(d1, d2, k):
    h = np.clip(0.5 + 0.5 * (d2 - d1) / k, 0.0, 1.0)
    return d2 * (1 - h) + d1 * h - k * h * (1 - h)


def head(p):
    d = ellipsoid(p, (0, 0.03, 0.12), (0.36, 0.44, 0.44))
    d = smooth_union(d, ellipsoid(p, (0, -0.1, -0.12), (0.27, 0.3, 0.32)), 0.08)
    d = smooth_union(d, ellipsoid(p, (0, -0.43, -0.05), (0.06, 0.13, 0.15)), 0.04)
    for side in (-1, 1):
        d = smooth_union(d, ellipsoid(p, (side * 0.36, 0.06, 0.0), (0.04, 0.08, 0.12)), 0.03)
    return smooth_union(d, capsule(p, (0, 0.08, -0.62), (0, 0.08, -0.3), 0.15), 0.06)


def body(p):
    d = ellipsoid(p, (0, 0, 1.62), (0.1, 0.12, 0.13))
    d = smooth_union(d, ellipsoid(p, (0, -0.12, 1.6), (0.02, 0.03, 0.03)), 0.02)
    d = smooth_union(d, capsule(p, (0, 0, 1.4), (0, 0, 1.52), 0.05), 0.03)
    d = smooth_union(d, ellipsoid(p, (0, 0, 1.15), (0.2, 0.12, 0.28)), 0.05)
    d = smooth_union(d, ellipsoid(p, (0, 0, 0.86), (0.18, 0.11, 0.13)), 0.05)
    for side in (-1, 1):
        d = smooth_union(d, capsule(p, (side * 0.22, 0, 1.36), (side * 0.31, 0, 0.8), 0.05), 0.03)
        d = smooth_union(d, capsule(p, (side * 0.09, 0, 0.8), (side * 0.11, 0, 0.08), 0.07), 0.03)
        d = smooth_union(d, capsule(p, (side * 0.11, 0, 0.04), (side * 0.11, -0.16, 0.04), 0.04), 0.02)
    return d


def surface(function, lower, upper, spacing, triangles):
    lower = np.asarray(lower, dtype=float)
    dims = np.ceil((np.asarray(upper) - lower) / spacing).astype(int) + 1
    axes = [lower[i] + spacing * np.arange(dims[i]) for i in range(3)]
    z, y, x = np.meshgrid(axes[2], axes[1], axes[0], indexing="ij")
    values = function(np.stack([x, y, z], axis=-1))
    image = vtk.vtkImageData()
    image.SetDimensions(*dims)
    image.SetOrigin(*lower)
    image.SetSpacing(spacing, spacing, spacing)
    image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(values.ravel(), deep=True))

    contour = vtk.vtkFlyingEdges3D()
    contour.SetInputData(image)
    contour.SetValue(0, 0.0)
    contour.ComputeNormalsOff()
    contour.ComputeGradientsOff()
    contour.Update()
    count = contour.GetOutput().GetNumberOfPolys()

    decimate = vtk.vtkQuadricDecimation()
    decimate.SetInputConnection(contour.GetOutputPort())
    decimate.SetTargetReduction(max(0.0, 1.0 - triangles / count))
    normals = vtk.vtkPolyDataNormals()
    normals.SetInputConnection(decimate.GetOutputPort())
    normals.SplittingOff()
    normals.ConsistencyOn()
    normals.AutoOrientNormalsOn()
    normals.Update()

    # Plain float points and normals only: a small, stable file.
    result = vtk.vtkPolyData()
    points = vtk.vtkPoints()
    points.SetDataTypeToFloat()
    points.DeepCopy(normals.GetOutput().GetPoints())
    result.SetPoints(points)
    result.SetPolys(normals.GetOutput().GetPolys())
    result.GetPointData().SetNormals(normals.GetOutput().GetPointData().GetNormals())
    return result


def write(poly, path, title):
    writer = vtk.vtkPolyDataWriter()
    writer.SetFileName(path)
    writer.SetHeader(title)
    writer.SetFileTypeToASCII()
    writer.SetFileVersion(42)
    writer.SetInputData(poly)
    if not writer.Write():
        raise SystemExit("cannot write " + path)


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    write(surface(head, (-0.5, -0.65, -0.82), (0.5, 0.55, 0.62), 0.02, 1500),
          os.path.join(folder, "3dHead.vtk"), "Orientation marker: head (+X left, +Y posterior, +Z up)")
    write(surface(body, (-0.42, -0.25, -0.02), (0.42, 0.2, 1.8), 0.02, 2000),
          os.path.join(folder, "3dBody.vtk"), "Orientation marker: body (+X left, +Y posterior, +Z up)")


if __name__ == "__main__":
    main()
