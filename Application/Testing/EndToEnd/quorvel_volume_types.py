#!/usr/bin/python3
"""Whole runs of QuorvelCLI on MetaImage volumes of every element type.

The same voxel values, written as each element type (raw little-endian, and
deflated big-endian), give output files byte-identical to those of the
float volume: the importer keeps each file's own type and the sampler reads
every type to the same doubles.

Usage: quorvel_volume_types.py PATH_TO_QuorvelCLI [unittest options]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quorvel_end_to_end_support import CONFIG, DEFAULT_LAW  # noqa: E402

CLI = None

# Element type, NumPy type; values 0 to 119, less 50 for signed types, which
# every type (and float) holds exactly.
TYPES = [
    ("MET_CHAR", "i1"), ("MET_UCHAR", "u1"), ("MET_SHORT", "i2"), ("MET_USHORT", "u2"),
    ("MET_INT", "i4"), ("MET_UINT", "u4"), ("MET_LONG", "i4"), ("MET_ULONG", "u4"),
    ("MET_LONG_LONG", "i8"), ("MET_ULONG_LONG", "u8"), ("MET_FLOAT", "f4"),
    ("MET_DOUBLE", "f8"),
]

DIMS = (10, 9, 8)
ORIGIN = (-1.0, -1.5, -0.5)
SPACING = (1.0, 0.75, 1.25)


def voxel_values(signed):
    k, j, i = np.meshgrid(np.arange(DIMS[2]), np.arange(DIMS[1]), np.arange(DIMS[0]),
                          indexing="ij")
    values = (i * 7 + j * 13 + k * 3) % 120
    return values - 50 if signed else values


def write_metaimage(path, element, dtype, values, msb, compressed):
    data = np.ascontiguousarray(values, dtype=(">" if msb else "<") + dtype).tobytes()
    header = ("ObjectType = Image\nNDims = 3\nBinaryData = True\n"
              "BinaryDataByteOrderMSB = %s\nCompressedData = %s\n"
              % ("True" if msb else "False", "True" if compressed else "False"))
    if compressed:
        data = zlib.compress(data, 9)
        header += "CompressedDataSize = %d\n" % len(data)
    header += ("TransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = %r %r %r\n"
               "ElementSpacing = %r %r %r\nDimSize = %d %d %d\n"
               "ElementType = %s\nElementDataFile = LOCAL\n"
               % (ORIGIN + SPACING + DIMS + (element,)))
    with open(path, "wb") as f:
        f.write(header.encode("ascii"))
        f.write(data)


def write_mesh(path, n=5):
    """A lattice of n^3 cubes split in six tetrahedra, inside the volume."""
    low, size = np.array([0.2, 0.1, 0.3]), np.array([6.8, 4.2, 7.1])
    with open(path, "w") as f:
        f.write("*NODE\n")
        ids = {}
        for k in range(n + 1):
            for j in range(n + 1):
                for i in range(n + 1):
                    ids[i, j, k] = len(ids) + 1
                    x, y, z = low + size * np.array([i, j, k]) / n
                    f.write("%d, %.10g, %.10g, %.10g\n" % (ids[i, j, k], x, y, z))
        f.write("*ELEMENT, type=C3D4, ELSET=BONE\n")
        tets = [(0, 1, 2, 6), (0, 2, 3, 6), (0, 3, 7, 6), (0, 7, 4, 6), (0, 4, 5, 6),
                (0, 5, 1, 6)]
        offsets = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1),
                   (1, 1, 1), (0, 1, 1)]
        element = 0
        for k in range(n):
            for j in range(n):
                for i in range(n):
                    corner = [ids[i + a, j + b, k + c] for a, b, c in offsets]
                    for tet in tets:
                        element += 1
                        f.write("%d, %s\n" % (element, ", ".join(str(corner[t]) for t in tet)))


class VolumeTypes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qvl-types-")
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home)
        self.mesh = self.path("mesh.inp")
        write_mesh(self.mesh)
        law = dict(DEFAULT_LAW, slope=0.01, intercept=0.6)
        self.config = self.path("config.xml")
        with open(self.config, "w") as f:
            f.write(CONFIG % law)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def output(self, volume, name):
        """The VTK file of the mapped mesh (every element's modulus and density)."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = self.home
        run = subprocess.run([CLI, "ABAQUS", self.mesh, volume, self.config, self.path(name),
                              "0", "OFF"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, cwd=self.folder, timeout=120)
        self.assertEqual(0, run.returncode, run.stdout.decode(errors="replace") +
                         run.stderr.decode(errors="replace"))
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_every_element_type_gives_the_output_of_the_float_volume(self):
        for signed in (False, True):
            values = voxel_values(signed)
            reference = self.path("float.mha")
            write_metaimage(reference, "MET_FLOAT", "f4", values, msb=False, compressed=False)
            expected = self.output(reference, "float%d.vtk" % signed)
            self.assertIn(b"EX", expected)
            for element, dtype in TYPES:
                if signed and dtype.startswith("u"):
                    continue
                for msb, compressed in ((False, False), (True, True)):
                    with self.subTest(element=element, signed=signed, msb=msb,
                                      compressed=compressed):
                        volume = self.path("ct.mha")
                        write_metaimage(volume, element, dtype, values, msb, compressed)
                        self.assertEqual(expected, self.output(volume, "typed.vtk"))


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
