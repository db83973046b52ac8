#!/usr/bin/python3
"""Whole runs of QuorvelCLI on inputs made by other tools.

Meshes come from gmsh, CT volumes are written by VTK's own writer or as
MetaImage files, DICOM series by dcmtk; results are read back with meshio
(and, for Abaqus, the cards are taken from the file's own keywords) and
compared element by element with values computed here from the analytic
field, the calibration and the law. The mean of a linear field over a
linear tetrahedron is its value at the centroid, which the sampling of the
mapping reproduces exactly, so ramps are compared at centroids.

Usage: quorvel_end_to_end.py PATH_TO_QuorvelCLI [unittest options]
"""
import glob
import math
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

import meshio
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
  <ADVANCED RhoUsage="rhoQCT" PoissonRatio="0.3" ElasticityBoundsOnIntegration="false"/>
</CONFIGURATION>
"""

DEFAULT_LAW = dict(intercept=0.0, slope=0.001, intervals="SINGLE", emin=0.0, emax=1e9,
                   a=0.0, b=6850.0, c=1.49, rho1=0.0, rho2=0.0,
                   a1=0.0, b1=0.0, c1=0.0, a2=0.0, b2=0.0, c2=0.0, a3=0.0, b3=0.0, c3=0.0,
                   modality="HU", steps=4)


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


def write_metaimage(path, origin, spacing, dims, values):
    """values: array indexed [z, y, x]."""
    header = ("ObjectType = Image\nNDims = 3\nBinaryData = True\n"
              "BinaryDataByteOrderMSB = False\nCompressedData = False\n"
              "TransformMatrix = 1 0 0 0 1 0 0 0 1\n"
              "Offset = %r %r %r\nElementSpacing = %r %r %r\nDimSize = %d %d %d\n"
              "ElementType = MET_DOUBLE\nElementDataFile = LOCAL\n"
              % (tuple(origin) + tuple(spacing) + tuple(dims)))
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


class EndToEnd(unittest.TestCase):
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

    # -- the cases -----------------------------------------------------------

    def test_linear_ramp_on_a_metaimage_maps_every_element_at_its_centroid(self):
        mesh = self.gmsh_box("inp")
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.25, 0.5), (25, 49, 25)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, law = self.config()
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.vtk", "1", "OFF"))
        _, c, ex, dens = self.mapped_vtk(self.path("out.vtk"))
        hu = field(c[:, 0], c[:, 1], c[:, 2])
        np.testing.assert_allclose(dens, hu * law["slope"] + law["intercept"], rtol=1e-9)
        np.testing.assert_allclose(ex, [expected_e(h, law) for h in hu], rtol=1e-9)

    def test_abaqus_output_cards_hold_each_element_within_the_gap(self):
        mesh = self.gmsh_box("inp")
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (25, 25, 25)
        field = lambda x, y, z: 40 * x + 500
        write_vtk_volume(self.path("ct.vtk"), origin, spacing, dims,
                         sample_field(field, origin, spacing, dims))
        conf, law = self.config()
        gap = 25.0
        result = self.run_cli("ABAQUS", mesh, "ct.vtk", conf, "mapped.inp", str(gap), "ON")
        self.assert_ok(result)
        self.assertIn(b"Output Mesh file generated: ", result.stderr)
        out = meshio.read(self.path("mapped.inp"))
        source = meshio.read(mesh)
        self.assertEqual(len(source.points), len(out.points))
        cards = abaqus_cards(self.path("mapped.inp"))
        tets = source.cells_dict["tetra"]
        self.assertEqual(len(tets), len(cards))  # no element dropped
        centroids = source.points[tets].mean(axis=1)
        for k, c in enumerate(centroids):
            exact = expected_e(field(*c), law)
            e, nu, rho = cards[k + 1]
            self.assertLessEqual(e, exact + 1e-6 * exact)
            self.assertGreaterEqual(e, exact - gap - 1e-6 * exact)
            self.assertAlmostEqual(0.3, nu)
            # Back-calculated density: the law's inverse at the card's modulus.
            self.assertAlmostEqual(((e - law["a"]) / law["b"]) ** (1 / law["c"]), rho, places=6)

    def test_back_calculation_uses_the_law_the_result_mesh_carries(self):
        # Law values that need 17 significant digits; the result mesh keeps
        # them to 16, and the cards' densities come from that stored law.
        mesh = self.gmsh_box("inp", size=5.0)
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (25, 25, 25)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, law = self.config(a=1.0000000000000002, b=6850.0000000000055,
                                c=1.4900000000000002)
        stored = {k: float("%.16g" % law[k]) for k in ("a", "b", "c")}
        self.assertTrue(all(stored[k] != law[k] for k in stored))
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "n.txt;e.txt;m.txt", "5", "ON"))
        with open(self.path("m.txt")) as f:
            cards = [line.split("\t") for line in f.read().splitlines()[1:]]
        self.assertGreater(len(cards), 10)
        for card in cards:
            e, rho = float(card[1]), float(card[3])
            self.assertEqual(((e - stored["a"]) / stored["b"]) ** (1.0 / stored["c"]), rho, card)

    def test_uniform_field_on_a_gmsh_vtk_mesh_gives_one_value(self):
        mesh = self.gmsh_box("vtk")
        origin, spacing, dims = (-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (13, 13, 13)
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        np.full((dims[2], dims[1], dims[0]), 700.0))
        conf, law = self.config()
        self.assert_ok(self.run_cli(mesh, "ct.mha", conf, "out.vtk", "0", "OFF"))
        _, _, ex, _ = self.mapped_vtk(self.path("out.vtk"))
        np.testing.assert_allclose(ex, expected_e(700.0, law), rtol=1e-12)

    def test_elements_outside_the_volume_count_as_zero(self):
        mesh = self.gmsh_box("inp")
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (13, 25, 25)  # x up to 5
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        np.full((dims[2], dims[1], dims[0]), 1000.0))
        conf, law = self.config(intercept=0.05)
        result = self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.vtk", "0", "OFF")
        self.assert_ok(result)
        self.assertIn(b"had samples outside the volume", result.stderr)
        m, c, ex, _ = self.mapped_vtk(self.path("out.vtk"))
        cells = m.cells
        xmin = m.points[cells][:, :, 0].min(axis=1)
        xmax = m.points[cells][:, :, 0].max(axis=1)
        outside = xmin > 5.0
        inside = xmax < 5.0
        self.assertTrue(outside.any() and inside.any())
        np.testing.assert_allclose(ex[outside], expected_e(0.0, law), rtol=1e-12)
        np.testing.assert_allclose(ex[inside], expected_e(1000.0, law), rtol=1e-12)

    def test_a_mesh_wholly_outside_the_ct_is_refused(self):
        # The box spans 0 to 10 on each axis; the CT lies beside it (x 20 to 32),
        # as after a shift of origin or a change of unit.
        mesh = self.gmsh_box("inp")
        origin, spacing, dims = (20.0, 0.0, 0.0), (1.0, 1.0, 1.0), (13, 11, 11)
        values = np.full((dims[2], dims[1], dims[0]), 1000.0)
        write_metaimage(self.path("ct.mha"), origin, spacing, dims, values)
        write_vtk_volume(self.path("ct.vtk"), origin, spacing, dims, values)
        conf, _ = self.config()
        reason = (b"-----ERROR-----\nQuorvel Execution Error\nThe mesh lies wholly outside the "
                  b"CT volume: no sample point of any element is inside it (mesh x 0 to 10, "
                  b"y 0 to 10, z 0 to 10; volume x 20 to 32, y 0 to 10, z 0 to 10)\n"
                  b"---------------\n")
        for source in ("ct.mha", "ct.vtk"):
            with self.subTest(source=source):
                result = self.run_cli("ABAQUS", mesh, source, conf, "out.vtk", "0", "OFF")
                self.assertEqual(2, result.returncode, result.stdout + result.stderr)
                self.assertIn(reason, result.stdout)
                self.assertNotIn(b"had samples outside the volume", result.stderr)
                self.assertFalse(os.path.exists(self.path("out.vtk")))

    def test_three_interval_law_at_its_limits(self):
        mesh = self.gmsh_box("inp", size=5.0)
        origin, spacing, dims = (-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (13, 13, 13)
        # Just either side of each limit, in values exact in single precision
        # (the MetaImage reader keeps floats; sampling rounds in the last bits,
        # so the limit itself is left to the unit tests of the law).
        three = dict(intervals="THREE", slope=1.0 / 2048, rho1=0.25, rho2=0.5,
                     a1=1, b1=100, c1=1, a2=2, b2=200, c2=1, a3=3, b3=300, c3=1)
        for hu, interval in ((511.75, 1), (512.25, 2), (1023.75, 2), (1024.25, 3)):
            with self.subTest(hu=hu):
                write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                                np.full((dims[2], dims[1], dims[0]), hu))
                conf, law = self.config(**three)
                self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.vtk", "0", "OFF"))
                _, _, ex, _ = self.mapped_vtk(self.path("out.vtk"))
                rho = hu / 2048
                k = str(interval)
                np.testing.assert_allclose(ex, law["a" + k] + law["b" + k] * rho, rtol=1e-9)

    def test_e_modality_averages_the_modulus(self):
        mesh = self.gmsh_box("inp")
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (25, 25, 25)
        field = lambda x, y, z: 30 * y + 200
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        # A linear law keeps the mean of E equal to E of the mean.
        conf, law = self.config(modality="E", a=5.0, b=1000.0, c=1.0)
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.vtk", "0", "OFF"))
        _, c, ex, _ = self.mapped_vtk(self.path("out.vtk"))
        hu = field(c[:, 0], c[:, 1], c[:, 2])
        np.testing.assert_allclose(ex, 5.0 + 1000.0 * hu * law["slope"], rtol=1e-9)

    def test_dicom_folder_with_two_series_uses_the_one_with_most_slices(self):
        for tool in ("dump2dcm", "gdcmconv"):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is not installed")
        mesh = self.gmsh_box("inp")
        field = lambda x, y, z: 8 * x + 20 * y + 30 * z + 100  # whole numbers at every voxel
        dicom = self.path("dicom folder")
        write_dicom_series(dicom, field, "1.2.826.0.1.3680043.9.7777.2", 25, "--jpegls")
        write_dicom_series(dicom, lambda x, y, z: 0 * x + 3000, "1.2.826.0.1.3680043.9.7777.3", 5)
        conf, law = self.config()
        result = self.run_cli("ABAQUS", mesh, dicom, conf, "out.vtk", "1", "OFF")
        self.assert_ok(result)
        _, c, ex, dens = self.mapped_vtk(self.path("out.vtk"))
        hu = field(c[:, 0], c[:, 1], c[:, 2])
        np.testing.assert_allclose(dens, hu * law["slope"] + law["intercept"], rtol=1e-9)
        np.testing.assert_allclose(ex, [expected_e(h, law) for h in hu], rtol=1e-9)
        # The console run leaves the two importer choices in the settings store.
        with open(os.path.join(self.home, ".config", "Quorvel.conf")) as f:
            settings = f.read()
        self.assertIn("AcquisitionNumberStrategy=0", settings)
        self.assertIn("DCM_ImagePositionPatientchoice=0", settings)

    def test_calculix_solves_the_abaqus_result_with_the_mapped_modulus(self):
        if shutil.which("ccx") is None:
            self.skipTest("CalculiX (ccx) is not installed")
        mesh = self.gmsh_box("inp", size=5.0)
        origin, spacing, dims = (-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (13, 13, 13)
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        np.full((dims[2], dims[1], dims[0]), 800.0))
        conf, law = self.config()
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "solve.inp", "10", "OFF"))
        e = expected_e(800.0, law)
        points = meshio.read(self.path("solve.inp")).points
        with open(self.path("solve.inp")) as f:
            nodes = abaqus_nodes(f.read())
        self.assertEqual(len(points), len(nodes))
        bottom = [i for i, p in nodes.items() if abs(p[2]) < 1e-9]
        top = [i for i, p in nodes.items() if abs(p[2] - 10) < 1e-9]
        corner = [i for i, p in nodes.items() if max(abs(p[0]), abs(p[1]), abs(p[2])) < 1e-9][0]
        edge = [i for i, p in nodes.items() if abs(p[0] - 10) < 1e-9 and abs(p[1]) < 1e-9
                and abs(p[2]) < 1e-9][0]
        delta = 0.01
        step = ["*NSET, NSET=BOTTOM"] + ["%d," % i for i in bottom]
        step += ["*NSET, NSET=TOP"] + ["%d," % i for i in top]
        step += ["*BOUNDARY", "BOTTOM, 3, 3, 0", "%d, 1, 2, 0" % corner, "%d, 2, 2, 0" % edge,
                 "*STEP", "*STATIC", "*BOUNDARY", "TOP, 3, 3, %r" % delta,
                 "*NODE PRINT, NSET=TOP, TOTALS=ONLY", "RF", "*END STEP"]
        with open(self.path("solve.inp"), "a") as f:
            f.write("\n".join(step) + "\n")
        force = ccx_total_reaction(self.folder, "solve")[2]
        # Uniaxial strain delta / L over area A: F = E A delta / L.
        self.assertAlmostEqual(e * 100.0 * delta / 10.0, force, delta=1e-6 * abs(force) + 1e-9)

    def test_one_thread_and_every_thread_write_the_same_files(self):
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (25, 25, 25)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, _ = self.config()
        box = self.gmsh_box("vtk", size=1.2)
        mixed = self.gmsh_mixed(2)
        # (mesh, mode words, outputs): every writer, cards 20 apart, back-calculation on.
        cases = [(box, [], "out.cdb"), (box, ["ANSYS"], "out.inp"), (box, ["ABAQUS"], "out.inp"),
                 (box, [], "out.vtk"), (box, [], "on.txt;oe.txt;om.txt"),
                 (mixed, [], "out.cdb"), (mixed, ["ABAQUS"], "out.inp")]
        for mesh, mode, outputs in cases:
            files = outputs.split(";")
            written = {}
            for threads in ("1", "8"):
                with self.subTest(mesh=os.path.basename(mesh), mode=mode, outputs=outputs,
                                  threads=threads):
                    # The writers' time stamp is fixed, so two runs a second apart
                    # write the same header.
                    result = self.run_cli(*mode, mesh, "ct.mha", conf, outputs, "20", "ON",
                                          env_extra={"QUORVEL_THREADS": threads,
                                                     "SOURCE_DATE_EPOCH": "1700000000"})
                    self.assert_ok(result)
                    contents = []
                    for name in files:
                        with open(self.path(name), "rb") as f:
                            contents.append(f.read())
                        os.remove(self.path(name))
                    written[threads] = (contents, result.stdout)
            self.assertGreater(min(len(c) for c in written["1"][0]), 0, outputs)
            self.assertEqual(written["1"], written["8"], (mesh, mode, outputs))

    def test_threads_above_the_cpus_allowed_are_capped_without_a_word(self):
        allowed = sorted(os.sched_getaffinity(0))
        if len(allowed) < 2:
            self.skipTest("fewer than two CPUs to run on")
        two = set(allowed[:2])
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (25, 25, 25)
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(lambda x, y, z: 10 * x + 20 * y + 30 * z + 100,
                                     origin, spacing, dims))
        conf, _ = self.config()
        mesh = self.gmsh_box("vtk", size=1.2)
        runs = {}
        for threads in ("2", "8"):
            with self.subTest(threads=threads):
                # Two CPUs allowed, as under taskset or a container's cpuset.
                result = self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.inp", "20", "ON",
                                      env_extra={"QUORVEL_THREADS": threads,
                                                 "SOURCE_DATE_EPOCH": "1700000000"},
                                      preexec=lambda: os.sched_setaffinity(0, two))
                self.assert_ok(result)
                self.assertNotIn(b"TBB", result.stderr)
                with open(self.path("out.inp"), "rb") as f:
                    runs[threads] = (f.read(), result.stdout, result.stderr)
                os.remove(self.path("out.inp"))
        self.assertEqual(runs["2"], runs["8"])

    def test_generic_text_mesh_in_and_out(self):
        mesh = meshio.read(self.gmsh_box("inp", size=5.0))
        tets = mesh.cells_dict["tetra"]
        with open(self.path("nodes.txt"), "w") as f:
            for i, p in enumerate(mesh.points):
                f.write("%d %r %r %r\n" % (i + 1, p[0], p[1], p[2]))
        with open(self.path("elements.txt"), "w") as f:
            for k, t in enumerate(tets):
                f.write("%d %s\n" % (k + 1, " ".join(str(n + 1) for n in t)))
        origin, spacing, dims = (-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (13, 13, 13)
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        np.full((dims[2], dims[1], dims[0]), 900.0))
        conf, law = self.config()
        result = self.run_cli("nodes.txt;elements.txt", "ct.mha", conf,
                              "on.txt;oe.txt;om.txt", "1", "OFF")
        self.assert_ok(result)
        for name in ("on.txt", "oe.txt", "om.txt"):
            self.assertTrue(os.path.getsize(self.path(name)) > 0, name)
        self.assertIn(b"Output Materials file generated: ", result.stderr)

    def test_failed_runs_exit_with_two_after_a_framed_message(self):
        mesh = self.gmsh_box("inp", size=5.0)
        write_metaimage(self.path("ct.mha"), (0, 0, 0), (1, 1, 1), (3, 3, 3),
                        np.zeros((3, 3, 3)))
        conf, _ = self.config()
        broken = self.path("broken.xml")
        with open(broken, "w") as f:
            f.write("<CONFIGURATION Version='2'><YOUNGMODULE StepsNumber='x'/>")
        endless, _ = self.config(steps=1000000)
        endless = shutil.move(endless, self.path("endless.xml"))
        crossed, _ = self.config(emin=5000.0, emax=1.0)
        crossed = shutil.move(crossed, self.path("crossed.xml"))
        conf, _ = self.config()
        with open(self.path("bad.mha"), "w") as f:
            f.write("ObjectType = Image\nNDims = 3\nDimSize = 5 5 5\n")
        with open(self.path("bad.vtk"), "w") as f:
            f.write("# vtk DataFile Version 3.0\nbad\nASCII\nDATASET UNSTRUCTURED_GRID\n")
        bad_vtk = self.path("bad.vtk")
        # Commands in lower case, which are not read.
        lower = self.path("lower.inp")
        with open(lower, "w") as f:
            f.write("/prep7\net,1,185\nn,1,0,0,0\nn,2,1,0,0\nn,3,0,1,0\nn,4,0,0,1\n"
                    "type, 1 $ mat, 1 $ real, 1\nen,1,1,2,3,4\nfinish\n")
        # (arguments, framed message, text of the log)
        cases = [
            (("ABAQUS", mesh, "ct.mha", broken, "out.inp", "1", "OFF"),
             b"Configuration file error: " + broken.encode() + b"\n", b"well-formed"),
            (("ABAQUS", mesh, "ct.mha", endless, "out.inp", "1", "OFF"),
             b"Configuration file error: " + endless.encode() + b"\n",
             b"StepsNumber must be from 1 to 100, not 1000000"),
            (("ABAQUS", mesh, "ct.mha", crossed, "out.inp", "1", "OFF"),
             b"Configuration file error: " + crossed.encode() + b"\n",
             b"MinElasticity 5000 is above MaxElasticity 1"),
            (("ABAQUS", mesh, "ct.mha", conf, "/nonexistent/out.inp", "1", "OFF"),
             b"Cannot write the output file: /nonexistent/out.inp\nNo such file or directory\n",
             b""),
            (("ABAQUS", mesh, "bad.mha", conf, "out.inp", "1", "OFF"),
             b"MHA Volume import error, file: " + self.path("bad.mha").encode() + b"\n", b""),
            (("ABAQUS", bad_vtk, "ct.mha", conf, "out.inp", "1", "OFF"),
             b"VTK import error on file: " + bad_vtk.encode() + b"\n", b""),
            ((lower, "ct.mha", conf, "out.inp", "1", "OFF"),
             b"Ansys INP import error on file: " + lower.encode() + b"\n",
             b"the file holds no node or element block in capitals"),
        ]
        for args, message, logged in cases:
            with self.subTest(args=args):
                result = self.run_cli(*args)
                self.assertEqual(2, result.returncode, result.stdout + result.stderr)
                # The run's own block: its message, then the rule on a line of its own.
                self.assertIn(b"-----ERROR-----\n" + message + b"---------------\n", result.stdout)
                self.assertIn(logged, result.stderr)
                self.assertFalse(os.path.exists(self.path("out.inp")))

    def test_non_finite_ct_values_fail_at_the_first_element_sampling_them(self):
        mesh = self.gmsh_box("inp", size=5.0)
        origin, spacing, dims = (-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (15, 13, 13)
        conf, _ = self.config()
        cells = meshio.read(mesh).cells_dict["tetra"]
        points = meshio.read(mesh).points
        # NaN at x = 13 only (beyond the box, which ends at x = 10), then also
        # at the voxel (5, 5, 5) inside it.
        values = np.full((dims[2], dims[1], dims[0]), 700.0)
        values[:, :, 14] = np.nan
        write_metaimage(self.path("ct.mha"), origin, spacing, dims, values)
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.vtk", "1", "OFF"))
        os.remove(self.path("out.vtk"))
        values[6, 6, 6] = np.nan
        write_metaimage(self.path("ct.mha"), origin, spacing, dims, values)
        result = self.run_cli("ABAQUS", mesh, "ct.mha", conf, "out.vtk", "1", "OFF")
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        found = re.search(rb"-----ERROR-----\nQuorvel Execution Error\nThe density or modulus of "
                          rb"element Id (\d+) \(cell (\d+)\) is not finite: the CT values sampled "
                          rb"there are not finite \(NaN or infinity in the CT source\)\n"
                          rb"---------------\n", result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertNotIn(b"Mesh export error", result.stdout)
        self.assertFalse(os.path.exists(self.path("out.vtk")))
        # The element named reaches within one voxel of (5, 5, 5).
        corners = points[cells[int(found.group(2))]]
        self.assertTrue(np.all(corners.min(axis=0) < 6.0) and np.all(corners.max(axis=0) > 4.0),
                        corners)

    def test_paths_with_spaces_and_non_ascii_characters(self):
        folder = self.path("dossier été")
        os.mkdir(folder)
        mesh = shutil.copy(self.gmsh_box("inp", size=5.0), os.path.join(folder, "os du fémur.inp"))
        write_metaimage(os.path.join(folder, "scan ä.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13),
                        np.full((13, 13, 13), 600.0))
        conf, _ = self.config()
        out = os.path.join(folder, "résultat 1.inp")
        self.assert_ok(self.run_cli("ABAQUS", mesh, os.path.join(folder, "scan ä.mha"), conf, out,
                                    "5", "OFF"))
        self.assertTrue(os.path.getsize(out) > 0)
        leftovers = [n for n in os.listdir(self.home)]
        self.assertEqual([], leftovers, "nothing is left in the user's folders")


    def test_mixed_meshes_read_back_in_every_format_with_the_same_cells_and_moduli(self):
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (25, 25, 25)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, _ = self.config()
        # (format, mode word, written file, whether a wedge may come back as the
        # Ansys brick with repeated nodes it was written as)
        formats = [("Ansys CDB", [], "written.cdb", True),
                   ("Ansys input", ["ANSYS"], "written.inp", True),
                   ("Abaqus input", ["ABAQUS"], "written.inp", False),
                   ("VTK", [], "written.vtk", False)]
        kinds = {1: {12, 13, 10}, 2: {25, 26, 24}}
        for order in (1, 2):
            mesh = self.gmsh_mixed(order)
            self.assert_ok(self.run_cli(mesh, "ct.mha", conf, "first.vtk", "0", "OFF"))
            first = self.mapped_cells(self.path("first.vtk"))
            self.assertEqual(kinds[order], {c[0] for c in first.values()})
            for name, mode, written, bricks in formats:
                # The gmsh mesh written, then the written file read and written again.
                source = mesh
                for generation, target in enumerate((written, "again" + written[7:])):
                    with self.subTest(order=order, format=name, generation=generation + 1):
                        self.assert_ok(self.run_cli(*mode, source, "ct.mha", conf, target, "0",
                                                    "OFF"))
                        self.assert_ok(self.run_cli(*mode, target, "ct.mha", conf, "back.vtk",
                                                    "0", "OFF"))
                        back = self.mapped_cells(self.path("back.vtk"))
                        os.remove(self.path("back.vtk"))
                        self.assertEqual(sorted(first), sorted(back))
                        for element, (kind, points, ex) in first.items():
                            back_kind, back_points, back_ex = back[element]
                            if bricks:
                                back_kind, back_points = undo_degenerate_brick(back_kind,
                                                                               back_points)
                            self.assertEqual(kind, back_kind, element)
                            np.testing.assert_allclose(back_points, points, rtol=0, atol=1e-12,
                                                       err_msg=str(element))
                            self.assertAlmostEqual(ex, back_ex, delta=1e-12 * ex, msg=element)
                    source = target
                # The next format must not find this one's files.
                for done in (written, "again" + written[7:]):
                    if os.path.exists(self.path(done)):
                        os.remove(self.path(done))

    def test_generic_text_output_refuses_a_mixed_mesh(self):
        mesh = self.gmsh_mixed(1)
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13),
                        np.full((13, 13, 13), 700.0))
        conf, _ = self.config()
        result = self.run_cli(mesh, "ct.mha", conf, "on.txt;oe.txt;om.txt", "0", "OFF")
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        self.assertIn(b"-----ERROR-----\nMesh export error\n---------------\n", result.stdout)
        self.assertRegex(result.stderr.decode(errors="replace"),
                         r"Element \d+ has \d+ nodes, the first element \d+: elements of "
                         r"different node counts cannot be written in one elements file "
                         r"\(File: " + re.escape(self.path("oe.txt")) + r"\)")

    def test_cdb_component_of_linear_bricks_and_quadratic_tetrahedra(self):
        # All in one component.
        nodes, elements = cube_and_tetrahedra()
        write_cdb(self.path("mixed.cdb"), nodes, elements,
                  cdb_component("BONE", [e for e, _, _ in elements]))
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (13, 9, 9)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, law = self.config()
        self.assert_ok(self.run_cli("mixed.cdb", "ct.mha", conf, "out.vtk", "0", "OFF"))
        outputs = self.part_outputs("out.vtk")
        self.assertEqual(1, len(outputs))
        cells = self.mapped_cells(outputs[0])
        # One cell per element, in file order.
        self.assertEqual([(30, 24), (25, 12), (20, 24)], [(e, c[0]) for e, c in cells.items()])
        for element, kind, ids in elements:
            corner_count = 8 if kind == 1 else 4
            np.testing.assert_array_equal(np.array([nodes[n] for n in ids]), cells[element][1])
            centroid = np.mean([nodes[n] for n in ids[:corner_count]], axis=0)
            self.assertAlmostEqual(expected_e(field(*centroid), law), cells[element][2],
                                   delta=1e-9 * cells[element][2], msg=element)

    def test_dropped_midside_nodes_map_as_nodes_at_the_middle_and_stay_dropped(self):
        # Two SOLID187 on a SOLID185 cube, once with every midside node given
        # at the middle of its edge and once dropping them (0) but one.
        nodes, given = cube_and_tetrahedra()
        _, dropped = cube_and_tetrahedra(lambda edge: edge == (2, 9))
        write_cdb(self.path("given.cdb"), nodes, given)
        used = {n for _, _, ids in dropped for n in ids}
        write_cdb(self.path("dropped.cdb"), {n: p for n, p in nodes.items() if n in used},
                  dropped)
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (13, 9, 9)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, _ = self.config()
        for mesh in ("given", "dropped"):
            for out in ("vtk", "inp", "cdb"):
                args = ["ABAQUS"] if out == "inp" else []
                self.assert_ok(self.run_cli(*args, mesh + ".cdb", "ct.mha", conf,
                                            "%s_out.%s" % (mesh, out), "0", "OFF"))
        # The same cells, points and moduli.
        want, got = self.mapped_cells(self.path("given_out.vtk")), \
            self.mapped_cells(self.path("dropped_out.vtk"))
        self.assertEqual(sorted(want), sorted(got))
        for element in want:
            self.assertEqual(want[element][0], got[element][0])
            np.testing.assert_array_equal(want[element][1], got[element][1])
            self.assertEqual(want[element][2], got[element][2], element)
        # Abaqus: real nodes at the middle, the same C3D10 elements.
        given_abq, dropped_abq = (meshio.read(self.path(m + "_out.inp"))
                                  for m in ("given", "dropped"))
        self.assertEqual(len(given_abq.points), len(dropped_abq.points))
        self.assertEqual(len(given_abq.cells_dict["tetra10"]),
                         len(dropped_abq.cells_dict["tetra10"]))
        np.testing.assert_array_equal(
            np.sort(given_abq.points[given_abq.cells_dict["tetra10"]], axis=None),
            np.sort(dropped_abq.points[dropped_abq.cells_dict["tetra10"]], axis=None))
        # Ansys: dropped nodes stay 0, no node is added.
        records = {e: ids for e, _, ids in dropped}
        written = {}
        with open(self.path("dropped_out.cdb")) as f:
            lines = f.read().splitlines()
        start = next(k for k, line in enumerate(lines) if line.startswith("EBLOCK"))
        width = int(re.search(r"i(\d+)", lines[start + 1]).group(1))
        k = start + 2
        while not lines[k].strip().startswith("-1"):
            fields = [int(lines[k][c:c + width]) for c in range(0, len(lines[k]), width)]
            k += 1
            if fields[8] > 8:
                fields += [int(lines[k][c:c + width]) for c in range(0, len(lines[k]), width)]
                k += 1
            written[fields[10]] = fields[11:11 + fields[8]]
        self.assertEqual(records, written)
        first = next(k for k, line in enumerate(lines) if line.startswith("NBLOCK")) + 2
        last = next(k for k, line in enumerate(lines) if line.startswith("N,R5.3"))
        self.assertEqual(sorted(used - {0}), sorted(int(line.split()[0])
                                                    for line in lines[first:last]))

    def test_midside_nodes_left_out_map_as_given_at_the_middle_of_their_edge(self):
        # SOLID186 and SOLID95 bricks, SOLID187 and SOLID92 tetrahedra, their
        # midside nodes at the middle of their edges: all given, trailing ones
        # given as 0, or left out (an element listing fewer nodes than its type).
        types = ("ET,1,186", "ET,2,95", "ET,3,187", "ET,4,92")
        shapes = {
            "brick": ([(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0),
                       (0, 0, 2), (2, 0, 2), (2, 2, 2), (0, 2, 2)],
                      [(0, 1), (1, 2), (2, 3), (3, 0), (4, 5), (5, 6), (6, 7), (7, 4),
                       (0, 4), (1, 5), (2, 6), (3, 7)]),
            "tetra": ([(0, 0, 0), (2, 0, 0), (0, 2, 0), (0, 0, 2)],
                      [(0, 1), (1, 2), (2, 0), (0, 3), (1, 3), (2, 3)]),
        }
        nodes, forms = {}, {"given": [], "zeros": [], "short": []}
        # (element, type, trailing midside nodes dropped)
        for element, kind, drop in ((1, 1, 7), (2, 2, 12), (3, 1, 0), (4, 3, 1), (5, 4, 6),
                                    (6, 3, 3), (7, 4, 0), (8, 2, 1)):
            corners, edges = shapes["brick" if kind <= 2 else "tetra"]
            shift = np.array((2.5 * (element - 1), 0.0, 0.0))
            ids = []
            for p in corners:
                nodes[len(nodes) + 1] = np.array(p, float) + shift
                ids.append(len(nodes))
            for a, b in edges:
                nodes[len(nodes) + 1] = (nodes[ids[a]] + nodes[ids[b]]) / 2
                ids.append(len(nodes))
            kept = len(ids) - drop
            forms["given"].append((element, kind, ids))
            forms["zeros"].append((element, kind, ids[:kept] + [0] * drop))
            forms["short"].append((element, kind, ids[:kept]))
        origin, spacing, dims = (-1.0, -1.0, -1.0), (0.5, 0.5, 0.5), (38, 9, 9)
        field = lambda x, y, z: 10 * x + 20 * y + 30 * z + 100
        write_metaimage(self.path("ct.mha"), origin, spacing, dims,
                        sample_field(field, origin, spacing, dims))
        conf, _ = self.config()
        mapped = {}
        for form, elements in forms.items():
            write_cdb(self.path(form + ".cdb"), nodes, elements, types=types)
            self.assert_ok(self.run_cli(form + ".cdb", "ct.mha", conf, form + "_out.vtk",
                                        "0", "OFF"))
            mapped[form] = self.mapped_cells(self.path(form + "_out.vtk"))
        want = mapped["given"]
        self.assertEqual(list(range(1, 9)), sorted(want))
        self.assertEqual(8, len({cell[2] for cell in want.values()}))
        for form in ("zeros", "short"):
            got = mapped[form]
            self.assertEqual(sorted(want), sorted(got), form)
            for element in want:
                self.assertEqual(want[element][0], got[element][0], (form, element))
                np.testing.assert_array_equal(want[element][1], got[element][1])
                self.assertEqual(want[element][2], got[element][2], (form, element))

    def test_a_shell_component_beside_the_bone_is_skipped_with_a_warning(self):
        mesh = self.gmsh_box("inp")
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13),
                        np.full((13, 13, 13), 800.0))
        conf, _ = self.config()
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "bone.cdb", "0", "OFF"))
        with open(self.path("bone.cdb")) as f:
            text = f.read()
        solids = [e for e, _, _ in cdb_solid_records(self.path("bone.cdb"))]
        # Three SHELL181 on the first nodes, in a component SKIN.
        shells = [max(solids) + k for k in (1, 2, 3)]
        block = ["ET,99,181", "EBLOCK,19,SOLID,%8d,%8d" % (shells[-1], 3), "(19i8)"]
        block += ["".join("%8d" % v for v in [1, 99, 1, 1, 0, 0, 0, 0, 4, 0, e, 1, 2, 3, 4])
                  for e in shells]
        block += ["%8d" % -1, cdb_component("BONE", [min(solids), -max(solids)]),
                  cdb_component("SKIN", shells)]
        text = text.replace("\n/GO\n", "\n" + "\n".join(block) + "\n/GO\n")
        with open(self.path("model.cdb"), "w") as f:
            f.write(text)
        result = self.run_cli("model.cdb", "ct.mha", conf, "out.vtk", "0", "OFF")
        self.assert_ok(result)
        log = result.stderr.decode(errors="replace")
        self.assertEqual(1, log.count("part model-SKIN has no solid element (its 3 elements are "
                                      "of types that are not three-dimensional solids); it is "
                                      "skipped"), log)
        self.assertNotIn("Error", log + result.stdout.decode(errors="replace"))
        self.assertEqual(set(solids), set(self.mapped_cells(self.path("out.vtk"))))

    def test_calculix_solves_a_mixed_abaqus_result_with_the_mapped_modulus(self):
        if shutil.which("ccx") is None:
            self.skipTest("CalculiX (ccx) is not installed")
        mesh = self.gmsh_mixed(1)
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13),
                        np.full((13, 13, 13), 800.0))
        conf, law = self.config()
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "solve.inp", "10", "OFF"))
        with open(self.path("solve.inp")) as f:
            text = f.read()
        self.assertEqual({"C3D8", "C3D6", "C3D4"},
                         set(re.findall(r"^\*Element, type=(C3D\d+)", text, re.M)))
        nodes = abaqus_nodes(text)
        # Uniform strain eps along z: u_z = eps z on the bottom (z = 0), on the
        # top of the bricks (z = 4) and on the top of the tetrahedra (z = 10).
        # Linear hexahedra, wedges and tetrahedra reproduce it exactly, so the
        # bottom reaction is E eps A with the 10 x 10 section.
        eps = 0.001
        held = {i: eps * p[2] for i, p in nodes.items()
                if abs(p[2]) < 1e-9 or abs(p[2] - 10) < 1e-9 or
                (abs(p[2] - 4) < 1e-9 and p[0] < 5 + 1e-9)}
        bottom = [i for i, p in nodes.items() if abs(p[2]) < 1e-9]
        corner = [i for i, p in nodes.items() if max(abs(p[0]), abs(p[1]), abs(p[2])) < 1e-9][0]
        edge = [i for i, p in nodes.items() if abs(p[0] - 10) < 1e-9 and abs(p[1]) < 1e-9
                and abs(p[2]) < 1e-9][0]
        step = ["*NSET, NSET=BOTTOM"] + ["%d," % i for i in bottom]
        step += ["*BOUNDARY", "%d, 1, 2, 0" % corner, "%d, 2, 2, 0" % edge,
                 "*STEP", "*STATIC", "*BOUNDARY"]
        step += ["%d, 3, 3, %r" % (i, u) for i, u in sorted(held.items())]
        step += ["*NODE PRINT, NSET=BOTTOM, TOTALS=ONLY", "RF", "*END STEP"]
        with open(self.path("solve.inp"), "a") as f:
            f.write("\n".join(step) + "\n")
        force = -ccx_total_reaction(self.folder, "solve")[2]
        expected = expected_e(800.0, law) * eps * 100.0
        self.assertAlmostEqual(expected, force, delta=1e-6 * expected)

    def write_generic_text(self, mesh_path, nodes, elements):
        mesh = meshio.read(mesh_path)
        with open(self.path(nodes), "w") as f:
            for i, p in enumerate(mesh.points):
                f.write("%d %r %r %r\n" % (i + 1, p[0], p[1], p[2]))
        with open(self.path(elements), "w") as f:
            for k, t in enumerate(mesh.cells_dict["tetra"]):
                f.write("%d %s\n" % (k + 1, " ".join(str(n + 1) for n in t)))
        return nodes + ";" + elements

    def test_clean_runs_print_no_error_or_warning_line(self):
        origin, spacing, dims = (-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (13, 13, 13)
        values = np.full((dims[2], dims[1], dims[0]), 700.0)
        write_metaimage(self.path("ct.mha"), origin, spacing, dims, values)
        write_vtk_volume(self.path("ct.vtk"), origin, spacing, dims, values)
        write_isq(self.path("ct.isq"), dims, 1000, values)
        write_ply_and_bin(self.path("box.ply"), self.path("box.bin"), -1.0, 11.0, 700.0)
        write_dicom_series(self.path("dicom"), lambda x, y, z: 0 * x + 700,
                           "1.2.826.0.1.3680043.9.7777.4", 25)
        conf, _ = self.config()
        vtk_mesh = self.gmsh_box("vtk", size=4.0)
        abaqus_mesh = self.gmsh_box("inp", size=4.0)
        generic = self.write_generic_text(vtk_mesh, "nodes.txt", "elements.txt")
        # (mode words, mesh, CT source, outputs); the Ansys meshes are the
        # results of the first two runs, so every reader and writer runs.
        runs = [
            ([], vtk_mesh, "ct.mha", "box.cdb"),
            (["ANSYS"], vtk_mesh, "ct.mha", "ansys.inp"),
            ([], "box.cdb", "ct.mha", "out.vtk"),
            (["ANSYS"], "ansys.inp", "ct.mha", "on.txt;oe.txt;om.txt"),
            (["ABAQUS"], abaqus_mesh, "ct.mha", "abaqus.inp"),
            ([], generic, "ct.mha", "out.cdb"),
            (["ABAQUS"], abaqus_mesh, "ct.vtk", "out.vtk"),
            (["ABAQUS"], abaqus_mesh, "ct.isq", "out.vtk"),
            (["ABAQUS"], abaqus_mesh, self.path("dicom"), "out.vtk"),
            (["ABAQUS"], abaqus_mesh, "box.ply;box.bin", "out.vtk"),
        ]
        for mode, mesh, source, outputs in runs:
            with self.subTest(mode=mode, mesh=os.path.basename(mesh), source=source,
                              outputs=outputs):
                result = self.run_cli(*mode, mesh, source, conf, outputs, "10", "ON")
                self.assert_ok(result)
                self.assertEqual([], alarming_lines(result))

    def test_failed_writes_say_why_in_the_systems_words(self):
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13),
                        np.full((13, 13, 13), 700.0))
        conf, _ = self.config()
        mesh = self.gmsh_box("vtk", size=1.2)  # every output well above the size limit

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))

        # (mode words, outputs, the one that fails, how, the system's words)
        cases = []
        for mode, outputs in (([], "out.cdb"), (["ANSYS"], "out.inp"), (["ABAQUS"], "out.inp"),
                              ([], "out.vtk"), ([], "on.txt;oe.txt;om.txt")):
            for failing in outputs.split(";"):
                cases.append((mode, outputs, failing, "folder", "Is a directory"))
            cases.append((mode, outputs, outputs.split(";")[0], "size", "File too large"))
        for mode, outputs, failing, how, words in cases:
            with self.subTest(mode=mode, outputs=outputs, failing=failing, how=how):
                target = self.path(failing)
                if how == "folder":
                    os.mkdir(target)
                    result = self.run_cli(*mode, mesh, "ct.mha", conf, outputs, "0", "OFF")
                else:
                    with open(target, "w") as f:
                        f.write("left from an earlier run\n")
                    result = self.run_cli(*mode, mesh, "ct.mha", conf, outputs, "0", "OFF",
                                          preexec=limit_file_size)
                self.assertEqual(2, result.returncode, result.stdout + result.stderr)
                found = re.search(rb"-----ERROR-----\nMesh export error\nCannot (write|replace) " +
                                  re.escape(target.encode()) + rb": " + words.encode() +
                                  rb"\n---------------\n", result.stdout)
                self.assertIsNotNone(found, result.stdout)
                if how == "folder":
                    self.assertEqual([], os.listdir(target))
                    os.rmdir(target)
                else:
                    if not failing.endswith(".vtk"):  # the VTK writer removes it
                        with open(target) as f:
                            self.assertEqual("left from an earlier run\n", f.read())
                    if os.path.exists(target):
                        os.remove(target)
                for name in outputs.split(";"):
                    if os.path.isfile(self.path(name)):
                        os.remove(self.path(name))
                self.assertEqual([], [n for n in os.listdir(self.folder)
                                      if ".tmp" in n or re.search(r"\.[A-Za-z0-9]{6}$", n)])

    def test_an_output_folder_without_write_permission_is_refused_saying_so(self):
        if os.geteuid() == 0:
            self.skipTest("root writes into read-only folders: no refusal to provoke")
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13),
                        np.full((13, 13, 13), 700.0))
        conf, _ = self.config()
        locked = self.path("locked")
        os.mkdir(locked, 0o500)
        out = os.path.join(locked, "out.cdb")
        result = self.run_cli(self.gmsh_box("vtk", size=5.0), "ct.mha", conf, out, "0", "OFF")
        os.chmod(locked, 0o700)
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        self.assertIn(b"-----ERROR-----\nCannot write the output file: " + out.encode() +
                      b"\nPermission denied\n---------------\n", result.stdout)

    def test_a_failed_mesh_import_ends_its_line_before_the_framed_block(self):
        write_metaimage(self.path("ct.mha"), (0, 0, 0), (1, 1, 1), (3, 3, 3), np.zeros((3, 3, 3)))
        conf, _ = self.config()
        with open(self.path("broken.cdb"), "w") as f:
            # An element of 27 nodes: no solid has that many.
            f.write("/PREP7\nNBLOCK,6,SOLID,4,4\n(3i8,6e20.13)\n" +
                    "".join("%8d       0       0%20.13E%20.13E%20.13E\n" % ((k + 1,) + p) for k, p in
                            enumerate([(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0),
                                       (0.0, 0.0, 1.0)])) +
                    "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,1,1\n(19i8)\n" +
                    "".join("%8d" % v for v in (1, 1, 1, 1, 0, 0, 0, 0, 27, 0, 1, 1, 2, 3, 4)) +
                    "\n")
        result = self.run_cli(self.path("broken.cdb"), "ct.mha", conf, "out.vtk", "0", "OFF")
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        self.assertIn(b"Error parsing input files!\n-----ERROR-----\n", result.stdout)

    def test_real_ansys_archives_map_every_solid_element(self):
        archives = sorted(glob.glob(os.path.join(ANSYS_DATA, "archives", "*.cdb")))
        self.assertTrue(archives, ANSYS_DATA)
        write_metaimage(self.path("ct.mha"), (-200, -200, -200), (50, 50, 50), (9, 9, 9),
                        np.full((9, 9, 9), 700.0))
        conf, _ = self.config()
        solids = {185, 186, 187, 285}
        mapped = 0
        for archive in archives:
            types = cdb_element_types(archive)
            wanted = {e for e, t, _ in cdb_solid_records(archive) if types.get(t) in solids}
            if not wanted:
                continue
            with self.subTest(archive=os.path.basename(archive)):
                self.assert_ok(self.run_cli(archive, "ct.mha", conf, "out.vtk", "0", "OFF"))
                outputs = self.part_outputs("out.vtk")
                found = set()
                for output in outputs:
                    found |= set(self.mapped_cells(output))
                    os.remove(output)
                self.assertEqual(wanted, found)
                mapped += 1
        self.assertGreater(mapped, 0)

if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
