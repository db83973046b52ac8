"""Inputs, readers and the base case shared by the whole runs of QuorvelCLI.

The geometry scripts for gmsh, the configuration and its law, the writers of
CT volumes (MetaImage, VTK, DICOM through dcmtk, ISQ, AIM, PLY with its
binary values) and of Ansys archives, the readers of Abaqus cards and CalculiX
results, and the test case that runs the program in a private folder and
reads its results back. CLI is the program under test; the runner sets it.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import numpy as np

CLI = None
# The repository's Ansys fixtures.
ANSYS_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                          "Testing", "Data", "Ansys")

BOX_GEO = """SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 10, 10, 10};
Physical Volume("BOX") = {1};
Mesh.MeshSizeMax = %(size)g;
Mesh.MeshSizeMin = %(size)g;
Mesh.RandomSeed = 1;
"""

# Hexahedra (x < 5) beside wedges (x > 5, z < 4), tetrahedra above the wedges:
# every shared face is a quadrangle between hexahedra and wedges or a triangle
# between wedges and tetrahedra, so the mesh is conforming.
MIXED_GEO = """n = 3;
Point(1) = {0, 0, 0}; Point(2) = {5, 0, 0}; Point(3) = {10, 0, 0};
Point(4) = {10, 10, 0}; Point(5) = {5, 10, 0}; Point(6) = {0, 10, 0};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 5};
Line(5) = {5, 6}; Line(6) = {6, 1}; Line(7) = {2, 5};
Curve Loop(1) = {1, 7, 5, 6}; Plane Surface(1) = {1};
Curve Loop(2) = {2, 3, 4, -7}; Plane Surface(2) = {2};
Transfinite Curve{1, 7, 5, 6, 2, 3, 4} = n + 1;
Transfinite Surface{1}; Recombine Surface{1};
Mesh.MeshSizeMax = 10 / n;
hex[] = Extrude {0, 0, 4} { Surface{1}; Layers{2}; Recombine; };
wedge[] = Extrude {0, 0, 4} { Surface{2}; Layers{2}; Recombine; };
top[] = Extrude {0, 0, 6} { Surface{wedge[0]}; };
Physical Volume("HEX") = {hex[1]};
Physical Volume("WEDGE") = {wedge[1]};
Physical Volume("TET") = {top[1]};
Mesh.RandomSeed = 1;
Mesh.ElementOrder = %(order)d;
Mesh.SecondOrderIncomplete = 1;
"""

CONFIG = """<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<CONFIGURATION Version="2">
  <CT_DENSITOMETRIC_CALIBRATION ROIntercept="%(intercept).17g" ROSlope="%(slope).17g" ROCalibrationCorrectionIsActive="false"/>
  <CORRECTION_OF_CALIBRATION IntervalsType="SINGLE">
    <CALIBRATION_SINGLE_INTERVAL a="0" b="1"/>
    <CALIBRATION_LIMITS RhoQCT1="0" RhoQCT2="0"/>
    <CALIBRATION_INTERVAL_1 a="0" b="1"/>
    <CALIBRATION_INTERVAL_2 a="0" b="1"/>
    <CALIBRATION_INTERVAL_3 a="0" b="1"/>
  </CORRECTION_OF_CALIBRATION>
  <RO_WET_CONVERSION a="1" ROWetConversionIsActive="false"/>
  <DENSITY_ELASTICITY_RELATIONSHIP IntervalsType="%(intervals)s" MinElasticity="%(emin).17g" MaxElasticity="%(emax).17g">
    <DENSITY_SINGLE_INTERVAL a="%(a).17g" b="%(b).17g" c="%(c).17g"/>
    <DENSITY_LIMITS Rho1="%(rho1).17g" Rho2="%(rho2).17g"/>
    <DENSITY_INTERVAL_1 a="%(a1).17g" b="%(b1).17g" c="%(c1).17g"/>
    <DENSITY_INTERVAL_2 a="%(a2).17g" b="%(b2).17g" c="%(c2).17g"/>
    <DENSITY_INTERVAL_3 a="%(a3).17g" b="%(b3).17g" c="%(c3).17g"/>
  </DENSITY_ELASTICITY_RELATIONSHIP>
  <YOUNGMODULE CalculationModality="%(modality)s" StepsNumber="%(steps)d"/>
  <ADVANCED RhoUsage="rhoQCT" PoissonRatio="0.3" ElasticityBoundsOnIntegration="%(bounds)s"/>
</CONFIGURATION>
"""

DEFAULT_LAW = dict(intercept=0.0, slope=0.001, intervals="SINGLE", emin=0.0, emax=1e9,
                   a=0.0, b=6850.0, c=1.49, rho1=0.0, rho2=0.0,
                   a1=0.0, b1=0.0, c1=0.0, a2=0.0, b2=0.0, c2=0.0, a3=0.0, b3=0.0, c3=0.0,
                   modality="HU", steps=4, bounds="false")


def law_e(rho, law):
    if law["intervals"] == "SINGLE":
        return law["a"] + law["b"] * rho ** law["c"]
    if rho < law["rho1"]:
        k = "1"
    elif rho <= law["rho2"]:
        k = "2"
    else:
        k = "3"
    return law["a" + k] + law["b" + k] * rho ** law["c" + k]


def expected_e(hu, law):
    rho = hu * law["slope"] + law["intercept"]
    if rho <= 0:
        rho = 0.000001
    e = law_e(rho, law)
    return min(max(e, law["emin"]), law["emax"])


def write_metaimage(path, origin, spacing, dims, values, matrix=(1, 0, 0, 0, 1, 0, 0, 0, 1)):
    """values: array indexed [z, y, x]; matrix: the TransformMatrix as the file holds it."""
    header = ("ObjectType = Image\nNDims = 3\nBinaryData = True\n"
              "BinaryDataByteOrderMSB = False\nCompressedData = False\n"
              "TransformMatrix = %s\n"
              "Offset = %r %r %r\nElementSpacing = %r %r %r\nDimSize = %d %d %d\n"
              "ElementType = MET_DOUBLE\nElementDataFile = LOCAL\n"
              % ((" ".join("%g" % m for m in matrix),) + tuple(origin) + tuple(spacing) +
                 tuple(dims)))
    with open(path, "wb") as f:
        f.write(header.encode("ascii"))
        f.write(np.ascontiguousarray(values, dtype="<f8").tobytes())


def write_vtk_volume(path, origin, spacing, dims, values):
    import vtk
    from vtk.util import numpy_support
    image = vtk.vtkImageData()
    image.SetDimensions(*dims)
    image.SetOrigin(*origin)
    image.SetSpacing(*spacing)
    array = numpy_support.numpy_to_vtk(np.ascontiguousarray(values.ravel(), dtype=np.float64),
                                       deep=True)
    array.SetName("HU")
    image.GetPointData().SetScalars(array)
    writer = vtk.vtkStructuredPointsWriter()
    writer.SetFileName(path)
    writer.SetInputData(image)
    writer.SetFileTypeToBinary()
    if writer.Write() != 1:
        raise RuntimeError("VTK could not write " + path)


def write_dicom_series(folder, field, series_uid, slices, conversion=None):
    """A CT series made by dcmtk's dump2dcm (and optionally converted by
    gdcmconv): 25 rows of 0.5 mm (y) by 49 columns of 0.25 mm (x) from
    (-1, -1), slices 0.5 mm apart from z = -1; stored value = HU."""
    os.makedirs(folder, exist_ok=True)
    rows, cols = 25, 49
    y = -1.0 + 0.5 * np.arange(rows)
    x = -1.0 + 0.25 * np.arange(cols)
    for k in range(slices):
        z = -1.0 + 0.5 * k
        xx, yy = np.meshgrid(x, y)
        pixels = np.rint(field(xx, yy, z)).astype("<i2")
        base = os.path.join(folder, "%s-%03d" % (series_uid.split(".")[-1], k))
        with open(base + ".raw", "wb") as f:
            f.write(pixels.tobytes())
        dump = "\n".join([
            "(0008,0016) UI =CTImageStorage",
            "(0008,0018) UI [%s.%d]" % (series_uid, k + 1),
            "(0008,0060) CS [CT]",
            "(0010,0010) PN [PHANTOM]",
            "(0020,000d) UI [1.2.826.0.1.3680043.9.7777.1]",
            "(0020,000e) UI [%s]" % series_uid,
            "(0020,0013) IS [%d]" % (k + 1),
            "(0020,0032) DS [-1\\-1\\%r]" % z,
            "(0020,0037) DS [1\\0\\0\\0\\1\\0]",
            "(0028,0002) US 1",
            "(0028,0004) CS [MONOCHROME2]",
            "(0028,0010) US %d" % rows,
            "(0028,0011) US %d" % cols,
            "(0028,0030) DS [0.5\\0.25]",
            "(0028,0100) US 16",
            "(0028,0101) US 16",
            "(0028,0102) US 15",
            "(0028,0103) US 1",
            "(0028,1052) DS [0]",
            "(0028,1053) DS [1]",
            "(7fe0,0010) OW =%s.raw" % base,
        ]) + "\n"
        with open(base + ".dump", "w") as f:
            f.write(dump)
        target = base + (".tmp" if conversion else ".dcm")
        subprocess.run(["dump2dcm", "+te", base + ".dump", target], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if conversion:
            subprocess.run(["gdcmconv", conversion, target, base + ".dcm"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.remove(target)
        os.remove(base + ".raw")
        os.remove(base + ".dump")


def write_isq(path, dims, voxel_um, values):
    """A Scanco ISQ volume: the 512-byte header (short voxels, mu scaling 1,
    so stored values are HU), then the voxels, x fastest."""
    header = bytearray(512)
    header[0:16] = b"CTDATA-HEADER_V1"
    struct.pack_into("<i", header, 16, 3)
    struct.pack_into("<3i", header, 44, *dims)
    struct.pack_into("<3i", header, 56, *(d * voxel_um for d in dims))
    struct.pack_into("<i", header, 88, 1)
    with open(path, "wb") as f:
        f.write(bytes(header))
        f.write(np.ascontiguousarray(values, dtype="<i2").tobytes())


def write_aim(path, dims, voxel_mm, position, log, values):
    """A Scanco AIM version 3 volume of unsigned 16-bit voxels: pre-header,
    image structure (the block's position, the voxel counts and sizes), the
    processing log, then the voxels, x fastest."""
    pre, structure = 24, 280
    header = bytearray(16 + pre + structure)
    header[0:16] = b"AIMDATA_V030   \0"
    struct.pack_into("<3Q", header, 16, pre, structure, len(log))
    code = 16 + pre + 12
    struct.pack_into("<I", header, code, 0x170002)
    for i in range(3):
        struct.pack_into("<q", header, code + 4 + 8 * i, position[i])
        struct.pack_into("<q", header, code + 4 + 8 * (3 + i), dims[i])
        struct.pack_into("<q", header, code + 4 + 8 * (21 + i), int(round(voxel_mm * 1e6)))
    with open(path, "wb") as f:
        f.write(bytes(header) + log.encode())
        f.write(np.ascontiguousarray(values, dtype="<u2").tobytes())


def write_ply_and_bin(ply, bin_path, low, high, value):
    """A closed box surface from `low` to `high` as ASCII PLY and one value
    per point as little-endian doubles."""
    corners = [(x, y, z) for z in (low, high) for y in (low, high) for x in (low, high)]
    faces = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    with open(ply, "w") as f:
        f.write("ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\n"
                "property float y\nproperty float z\nelement face %d\n"
                "property list uchar int vertex_indices\nend_header\n" % (2 * len(faces)))
        for c in corners:
            f.write("%r %r %r\n" % c)
        for a, b, c, d in faces:
            f.write("3 %d %d %d\n3 %d %d %d\n" % (a, b, c, a, c, d))
    with open(bin_path, "wb") as f:
        f.write(np.full(len(corners), value, dtype="<f8").tobytes())


def alarming_lines(result):
    """The lines of a run's standard output and error that speak of an error
    or a warning."""
    text = (result.stdout + result.stderr).decode(errors="replace")
    return [line for line in text.splitlines() if "Error" in line or "Warning" in line]


def sample_field(field, origin, spacing, dims):
    z, y, x = np.meshgrid(origin[2] + spacing[2] * np.arange(dims[2]),
                          origin[1] + spacing[1] * np.arange(dims[1]),
                          origin[0] + spacing[0] * np.arange(dims[0]), indexing="ij")
    return field(x, y, z)


def abaqus_cards(path):
    """Element id -> (E, nu, density) from the file's sets, sections and materials."""
    with open(path) as f:
        lines = f.read().splitlines()
    sets, sections, materials = {}, {}, {}
    i = 0
    current = None
    while i < len(lines):
        line = lines[i].strip()
        low = line.lower()
        if low.startswith("*elset"):
            name = re.search(r"elset\s*=\s*([^,\s]+)", line, re.I).group(1)
            sets[name] = []
            current = sets[name]
        elif low.startswith("*solid section"):
            elset = re.search(r"elset\s*=\s*([^,\s]+)", line, re.I).group(1)
            material = re.search(r"material\s*=\s*([^,\s]+)", line, re.I).group(1)
            sections[elset] = material
            current = None
        elif low.startswith("*material"):
            name = re.search(r"name\s*=\s*([^,\s]+)", line, re.I).group(1)
            materials[name] = {}
            current = None
            j = i + 1
            while j < len(lines) and not lines[j].strip().lower().startswith("*material"):
                key = lines[j].strip().lower()
                if key.startswith("*density"):
                    materials[name]["rho"] = float(lines[j + 1].split(",")[0])
                elif key.startswith("*elastic"):
                    e, nu = lines[j + 1].split(",")[:2]
                    materials[name]["e"] = float(e)
                    materials[name]["nu"] = float(nu)
                j += 1
        elif line.startswith("*"):
            current = None
        elif current is not None and line:
            current.extend(int(t) for t in line.split(",") if t.strip())
        i += 1
    by_element = {}
    for name, ids in sets.items():
        m = materials[sections[name]]
        for e in ids:
            by_element[e] = (m["e"], m["nu"], m["rho"])
    return by_element


def abaqus_nodes(text):
    """Node id -> coordinates from the *Node block of an Abaqus input."""
    block = text.split("*Element")[0].split("*Node")[1]
    ids = re.findall(r"^\s*(\d+),\s*([-+0-9.Ee]+),\s*([-+0-9.Ee]+),\s*([-+0-9.Ee]+)\s*$",
                     block, re.M)
    return {int(i): (float(x), float(y), float(z)) for i, x, y, z in ids}


def ccx_total_reaction(folder, job):
    """Runs CalculiX on job.inp; the last total force printed in job.dat."""
    subprocess.run(["ccx", job], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    with open(os.path.join(folder, job + ".dat")) as f:
        dat = f.read()
    totals = re.findall(r"total force.*?\n\s*\n?\s*([-+0-9.Ee]+)\s+([-+0-9.Ee]+)\s+([-+0-9.Ee]+)",
                        dat, re.I | re.S)
    if not totals:
        raise AssertionError("no total force in " + job + ".dat:\n" + dat)
    return [float(v) for v in totals[-1]]


def cdb_solid_records(path):
    """(element id, type number, node count) of every record of the solid EBLOCKs."""
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    records, i = [], 0
    while i < len(lines):
        if lines[i].upper().startswith("EBLOCK") and "SOLID" in lines[i].upper():
            width = int(re.search(r"i(\d+)", lines[i + 1]).group(1))
            i += 2
            while i < len(lines):
                line = lines[i].rstrip()
                fields = [int(line[k:k + width]) for k in range(0, len(line), width)]
                if fields[0] == -1:
                    break
                records.append((fields[10], fields[1], fields[8]))
                i += 2 if fields[8] > 8 else 1
        i += 1
    return records


def write_cdb(path, nodes, elements, tail="", types=("ET,1,185", "ET,2,187")):
    """An archive of `nodes` (number -> point) and `elements` ((number, type,
    node numbers), material 1), then the lines `tail`."""
    lines = ["/PREP7"] + list(types) + [
        "NBLOCK,6,SOLID,%8d,%8d" % (max(nodes), len(nodes)), "(3i8,6e20.13)"]
    lines += ["%8d%8d%8d%20.13E%20.13E%20.13E" % ((n, 0, 0) + tuple(p))
              for n, p in sorted(nodes.items())]
    lines += ["N,R5.3,LOC,      -1,", "",
              "EBLOCK,19,SOLID,%8d,%8d" % (max(e for e, _, _ in elements), len(elements)),
              "(19i8)"]
    for element, kind, ids in elements:
        fields = [1, kind, 1, 1, 0, 0, 0, 0, len(ids), 0, element] + list(ids)
        lines.append("".join("%8d" % v for v in fields[:19]))
        if len(fields) > 19:
            lines.append("".join("%8d" % v for v in fields[19:]))
    lines += ["%8d" % -1, tail, "FINISH"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def cube_and_tetrahedra(keep=lambda edge: True):
    """A 2 mm cube of SOLID185 (element 25) and two SOLID187 beside it sharing
    a face (30, 20), ids and types out of order on purpose: nodes (number ->
    point, midside nodes at the middle of their edge) and elements (number,
    type, node numbers). A midside node whose edge `keep` refuses is dropped
    (0)."""
    corners = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0),
               (0, 0, 2), (2, 0, 2), (2, 2, 2), (0, 2, 2), (4, 0, 0)]
    nodes = {k + 1: np.array(p, float) for k, p in enumerate(corners)}
    tets = {30: [2, 9, 3, 6], 20: [3, 9, 7, 6]}
    midsides, elements = {}, []
    for element, (i, j, k, l) in sorted(tets.items(), reverse=True):
        ten = [i, j, k, l]
        for a, b in ((i, j), (j, k), (k, i), (i, l), (j, l), (k, l)):
            key = tuple(sorted((a, b)))
            if key not in midsides:
                midsides[key] = len(nodes) + 1
                nodes[midsides[key]] = (nodes[a] + nodes[b]) / 2
            ten.append(midsides[key] if keep(key) else 0)
        elements.append((element, 2, ten))
    elements.insert(1, (25, 1, [1, 2, 3, 4, 5, 6, 7, 8]))
    return nodes, elements


def cdb_component(name, elements):
    """The CMBLOCK of an element component."""
    return "\n".join(["CMBLOCK,%s,ELEM,%8d" % (name, len(elements)), "(8i10)"] +
                     ["".join("%10d" % e for e in elements[k:k + 8])
                      for k in range(0, len(elements), 8)])


def cdb_element_types(path):
    """Type number -> Ansys element number, from the ET commands."""
    with open(path, errors="replace") as f:
        found = re.findall(r"^ET\s*,\s*(\d+)\s*,\s*(\d+)", f.read(), re.M | re.I)
    return {int(t): int(e) for t, e in found}


# The writers store a wedge as an Ansys brick with repeated nodes:
# (brick cell type, wedge cell type) -> the brick's nodes as nodes of the wedge.
DEGENERATE_BRICKS = {
    (12, 13): [0, 1, 2, 2, 3, 4, 5, 5],
    (25, 26): [0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 2, 8, 9, 10, 5, 11, 12, 13, 14, 14],
}


def undo_degenerate_brick(cell_type, points):
    """The cell a brick with repeated nodes was written from; other cells as they are."""
    for (brick, written), order in DEGENERATE_BRICKS.items():
        if brick != cell_type or len(points) != len(order):
            continue
        first = [order.index(k) for k in range(max(order) + 1)]
        cell = points[first]
        if np.array_equal(points, cell[order]):
            return written, cell
    return cell_type, points


class EndToEndCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qvl-e2e-")
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def gmsh_box(self, fmt, size=3.0, name="box"):
        geo = self.path(name + ".geo")
        with open(geo, "w") as f:
            f.write(BOX_GEO % {"size": size})
        out = self.path(name + "." + ("inp" if fmt == "inp" else "vtk"))
        subprocess.run(["gmsh", "-3", "-format", fmt, "-o", out, geo], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return out

    def config(self, **changes):
        law = dict(DEFAULT_LAW)
        law.update(changes)
        path = self.path("config.xml")
        with open(path, "w") as f:
            f.write(CONFIG % law)
        return path, law

    def run_cli(self, *args, env_extra=None, preexec=None):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = self.home
        env.update(env_extra or {})
        return subprocess.run([CLI] + list(args), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              cwd=self.folder, timeout=300, preexec_fn=preexec)

    def assert_ok(self, result):
        self.assertEqual(0, result.returncode,
                         result.stdout.decode(errors="replace") +
                         result.stderr.decode(errors="replace"))

    def mapped_vtk(self, path):
        """Points, tetrahedra, centroids and the EX and DENS cell arrays, read by VTK."""
        import vtk
        from vtk.util import numpy_support
        reader = vtk.vtkUnstructuredGridReader()
        reader.SetFileName(path)
        reader.ReadAllScalarsOn()
        reader.ReadAllFieldsOn()
        reader.Update()
        grid = reader.GetOutput()
        self.assertGreater(grid.GetNumberOfCells(), 0)
        points = numpy_support.vtk_to_numpy(grid.GetPoints().GetData()).astype(float)
        types = {grid.GetCellType(i) for i in range(grid.GetNumberOfCells())}
        self.assertEqual({vtk.VTK_TETRA}, types)
        cells = numpy_support.vtk_to_numpy(grid.GetCells().GetConnectivityArray()).reshape(-1, 4)
        data = grid.GetCellData()
        ex = numpy_support.vtk_to_numpy(data.GetArray("EX"))
        dens = numpy_support.vtk_to_numpy(data.GetArray("DENS"))
        mesh = type("Mapped", (), {"points": points, "cells": cells})
        return mesh, points[cells].mean(axis=1), ex, dens

    def gmsh_mixed(self, order):
        geo = self.path("mixed%d.geo" % order)
        with open(geo, "w") as f:
            f.write(MIXED_GEO % {"order": order})
        out = self.path("mixed%d.vtk" % order)
        subprocess.run(["gmsh", "-3", "-format", "vtk", "-o", out, geo], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return out

    def mapped_cells(self, path):
        """Element id -> (VTK cell type, point coordinates, EX) of a mapped VTK
        result; ids from its Id array, else 1, 2, ... in cell order."""
        import vtk
        from vtk.util import numpy_support
        reader = vtk.vtkUnstructuredGridReader()
        reader.SetFileName(path)
        reader.ReadAllScalarsOn()
        reader.ReadAllFieldsOn()
        reader.Update()
        grid = reader.GetOutput()
        points = numpy_support.vtk_to_numpy(grid.GetPoints().GetData()).astype(float)
        ex = numpy_support.vtk_to_numpy(grid.GetCellData().GetArray("EX"))
        ids = grid.GetCellData().GetArray("Id")
        cells = {}
        for k in range(grid.GetNumberOfCells()):
            cell = grid.GetCell(k)
            element = int(ids.GetValue(k)) if ids is not None else k + 1
            self.assertNotIn(element, cells, path)
            corners = [cell.GetPointId(j) for j in range(cell.GetNumberOfPoints())]
            cells[element] = (grid.GetCellType(k), points[corners], float(ex[k]))
        return cells

    def part_outputs(self, name):
        """The result files of a run: name itself, or one per part (name0, name1, ...)."""
        if os.path.exists(self.path(name)):
            return [self.path(name)]
        stem, ext = os.path.splitext(name)
        found = []
        while os.path.exists(self.path("%s%d%s" % (stem, len(found), ext))):
            found.append(self.path("%s%d%s" % (stem, len(found), ext)))
        return found
