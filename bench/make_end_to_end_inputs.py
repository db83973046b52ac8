#!/usr/bin/python3
"""Inputs of the end-to-end benchmark: a 512 x 512 x 300 16-bit MetaImage
(0.5 mm voxels, a smooth bone-like field) and a flat Abaqus input file of
1,000,000 linear tetrahedra (a lattice of cubes split in six) inside it.
Usage: make_end_to_end_inputs.py FOLDER
"""
import os
import sys

import numpy as np

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)

dims = (512, 512, 300)
spacing = 0.5
z, y, x = np.meshgrid(np.arange(dims[2], dtype=np.float32),
                      np.arange(dims[1], dtype=np.float32),
                      np.arange(dims[0], dtype=np.float32), indexing="ij")
hu = (400 + 300 * np.sin(x / 40) * np.cos(y / 50) + 2 * z).astype("<i2")
with open(os.path.join(folder, "ct.mha"), "wb") as f:
    f.write(("ObjectType = Image\nNDims = 3\nBinaryData = True\n"
             "BinaryDataByteOrderMSB = False\nCompressedData = False\n"
             "TransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 0 0 0\n"
             "ElementSpacing = %g %g %g\nDimSize = %d %d %d\n"
             "ElementType = MET_SHORT\nElementDataFile = LOCAL\n"
             % ((spacing,) * 3 + dims)).encode("ascii"))
    f.write(hu.tobytes())
del x, y, z, hu

n = 56  # 56^3 cubes x 6 > 1,000,000 tetrahedra, cut at 1,000,000
count = 1000000
extent = np.array([(dims[0] - 1) * spacing, (dims[1] - 1) * spacing, (dims[2] - 1) * spacing]) * 0.98
np1 = n + 1
k, j, i = np.meshgrid(np.arange(np1), np.arange(np1), np.arange(np1), indexing="ij")
points = np.stack([1 + extent[0] * i.ravel() / n, 1 + extent[1] * j.ravel() / n,
                   1 + extent[2] * k.ravel() / n], axis=1)
ck, cj, ci = np.meshgrid(np.arange(n), np.arange(n), np.arange(n), indexing="ij")
base = ((ck * np1 + cj) * np1 + ci).ravel()
corner = np.stack([base, base + 1, base + np1 + 1, base + np1,
                   base + np1 * np1, base + np1 * np1 + 1, base + np1 * np1 + np1 + 1,
                   base + np1 * np1 + np1], axis=1)
tets = np.array([[0, 1, 2, 6], [0, 2, 3, 6], [0, 3, 7, 6], [0, 7, 4, 6], [0, 4, 5, 6],
                 [0, 5, 1, 6]])
cells = corner[:, tets].reshape(-1, 4)[:count] + 1
with open(os.path.join(folder, "mesh.inp"), "w") as f:
    f.write("*Heading\n benchmark\n*NODE\n")
    np.savetxt(f, np.column_stack([np.arange(1, len(points) + 1), points]),
               fmt=["%d", "%.10g", "%.10g", "%.10g"], delimiter=", ")
    f.write("*ELEMENT, type=C3D4, ELSET=BONE\n")
    np.savetxt(f, np.column_stack([np.arange(1, len(cells) + 1), cells]), fmt="%d",
               delimiter=", ")
