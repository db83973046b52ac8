#!/usr/bin/python3
"""Writes the example CT: a 16-bit MetaImage of a bone shaft along z.

The shaft is 8 mm in radius: cortical bone (1600 HU) in its outer 2 mm,
trabecular bone inside (200 HU rising to 500 HU along the shaft), soft
tissue (0 HU) around it. 0.5 mm voxels, origin at (-12, -12, -4) mm.
Usage: make_ct.py OUTPUT.mha
"""
import sys

import numpy as np

spacing = 0.5
origin = (-12.0, -12.0, -4.0)
dims = (49, 49, 97)  # x, y, z

z, y, x = np.meshgrid(
    origin[2] + spacing * np.arange(dims[2]),
    origin[1] + spacing * np.arange(dims[1]),
    origin[0] + spacing * np.arange(dims[0]),
    indexing="ij",
)
r = np.sqrt(x * x + y * y)
hu = np.zeros(r.shape)
inside = r <= 8.0
hu[inside] = 200.0 + 300.0 * np.clip(z[inside] / 40.0, 0.0, 1.0)
hu[(r > 6.0) & inside] = 1600.0

out = sys.argv[1]
raw = hu.astype("<i2").tobytes()
header = (
    "ObjectType = Image\n"
    "NDims = 3\n"
    "BinaryData = True\n"
    "BinaryDataByteOrderMSB = False\n"
    "CompressedData = False\n"
    "TransformMatrix = 1 0 0 0 1 0 0 0 1\n"
    "Offset = %g %g %g\n"
    "ElementSpacing = %g %g %g\n"
    "DimSize = %d %d %d\n"
    "ElementType = MET_SHORT\n"
    "ElementDataFile = LOCAL\n"
) % (origin + (spacing, spacing, spacing) + dims)
with open(out, "wb") as f:
    f.write(header.encode("ascii"))
    f.write(raw)
