"""Meshes mapped where their file puts them: one table of (format, feature,
expected) rows, each run once per output format.

A row is a dict:
  name      what the row shows
  files     {file name: text} of the mesh
  mesh      the InputMesh argument
  mode      the mode word list ([], ["ANSYS"] or ["ABAQUS"])
  expect    "mapped", "warned" or "refused"
  text      refused and warned rows: a text the run must print (for refused
            rows, in the framed error block on standard output); a mapped
            row prints no error or warning line
  nodes     mapped and warned rows: one {node number: world point} per output
            mesh (out0, out1, ... when there are several)
  elements  one {element number: [node numbers]} per output mesh; each
            element's modulus is checked against the field's value at the
            mean of its nodes' world points (exact for a linear field, a
            linear law and elements whose node mean is their centroid)
  outputs   optional: the output kinds to write (default: every kind the
            mode writes)
  ct        optional: (origin, spacing, dims[, TransformMatrix]) of the CT instead
            of the default
  law       optional: changes to the default law (the configuration's keys)
  check     optional: check(case, row, outputs) for what else the row needs

Every writer's nodes are read back and checked against the world points.
"""
import os
import re

import numpy as np

import quorvel_placement_abaqus
import quorvel_placement_ansys
import quorvel_placement_runs
from quorvel_end_to_end_support import (EndToEndCase, alarming_lines, expected_e, sample_field,
                                        write_metaimage)

ROWS = quorvel_placement_ansys.ROWS + quorvel_placement_abaqus.ROWS + quorvel_placement_runs.ROWS

# A linear field, positive over the default CT, and a linear law: the mean
# modulus of an element is the law at the field's value at its centroid.
FIELD = lambda x, y, z: 5.0 * x + 7.0 * y + 11.0 * z + 2000.0
CT = ((-60.0, -60.0, -60.0), (2.0, 2.0, 2.0), (111, 111, 111))
LAW = dict(c=1.0, b=1000.0, steps=4)
OUTPUT_PREFIXES = ("out", "on", "oe", "om")


def vtk_nodes(path):
    """Node number -> point of a VTK result by its Id point array; without
    one, (None, the points as an array)."""
    import vtk
    from vtk.util import numpy_support
    reader = vtk.vtkUnstructuredGridReader()
    reader.SetFileName(path)
    reader.ReadAllFieldsOn()
    reader.Update()
    grid = reader.GetOutput()
    points = numpy_support.vtk_to_numpy(grid.GetPoints().GetData()).astype(float)
    ids = grid.GetPointData().GetArray("Id")
    if ids is None:
        return None, points
    return {int(ids.GetValue(k)): tuple(p) for k, p in enumerate(points)}, None


def abaqus_node_table(path):
    with open(path) as f:
        lines = f.read().splitlines()
    table, inside = {}, False
    for line in lines:
        s = line.strip()
        if s.startswith("*"):
            inside = s.lower().startswith("*node") and not s.lower().startswith("*node ")
            inside = inside or s.lower().startswith("*node,")
            continue
        if inside and s:
            f = [t for t in s.split(",") if t.strip()]
            table[int(f[0])] = tuple(float(v) for v in f[1:4])
    return table


def ansys_input_node_table(path):
    table = {}
    with open(path) as f:
        for line in f:
            if line.startswith("N,"):
                f_ = [t.strip() for t in line.split(",")]
                table[int(f_[1])] = tuple(float(v) for v in f_[2:5])
    return table


def cdb_node_table(path):
    with open(path) as f:
        lines = f.read().splitlines()
    table = {}
    for i, line in enumerate(lines):
        if line.upper().startswith("NBLOCK"):
            fmt = lines[i + 1]
            ni, wi = map(int, re.search(r"(\d+)i(\d+)", fmt).groups())
            wr = int(re.search(r"e(\d+)", fmt).group(1))
            for row in lines[i + 2:]:
                if row.strip().startswith("-1") or row.upper().startswith("N,"):
                    break
                ints = [int(row[k * wi:(k + 1) * wi]) for k in range(ni)]
                rest = row[ni * wi:]
                reals = [float(rest[k * wr:(k + 1) * wr]) for k in range(len(rest) // wr)]
                reals += [0.0] * (3 - len(reals))
                table[ints[0]] = tuple(reals[:3])
    return table


def text_node_table(path):
    table = {}
    with open(path) as f:
        for line in f:
            t = line.split()
            if len(t) >= 4:
                table[int(t[0])] = tuple(float(v) for v in t[1:4])
    return table


class Placement(EndToEndCase):
    """Every row maps at the world positions its format defines, or is
    refused or warned with its reason."""

    def write_ct(self, ct):
        ct = tuple(tuple(part) for part in ct)
        origin, spacing, dims = ct[:3]
        name = "ct_%d.mha" % (hash(ct) & 0xffffff)
        if not os.path.exists(self.path(name)):
            write_metaimage(self.path(name), origin, spacing, dims,
                            sample_field(FIELD, origin, spacing, dims), *ct[3:])
        return name

    def output_kinds(self, row):
        if "outputs" in row:
            return row["outputs"]
        return ["vtk", "inp", "cdb", "txt"]

    def written(self):
        """The output files in the folder (out*, on*, oe*, om*)."""
        return sorted(n for n in os.listdir(self.folder)
                      if n.startswith(OUTPUT_PREFIXES) and n not in self.row_files)

    def run_row(self, row, kind):
        # The last row's files and outputs go first, so a row file whose name
        # looks like an output is kept.
        for old in os.listdir(self.folder):
            if old.startswith(OUTPUT_PREFIXES) or old in self.row_files:
                os.remove(self.path(old))
        self.row_files = set(row["files"])
        for name, text in row["files"].items():
            with open(self.path(name), "w") as f:
                f.write(text)
        ct = self.write_ct(row.get("ct", CT))
        conf, law = self.config(**dict(LAW, **row.get("law", {})))
        target = "on.txt;oe.txt;om.txt" if kind == "txt" else "out." + kind
        result = self.run_cli(*(row.get("mode", []) + [row["mesh"], ct, conf, target, "0", "OFF"]))
        return result, law

    def outputs(self, kind, count):
        """The node files written: out.<kind> or out0.<kind>, ...; on.txt or on0.txt, ..."""
        if kind != "txt":
            return self.part_outputs("out." + kind)
        names = ["on.txt"] if count == 1 else ["on%d.txt" % k for k in range(count)]
        return [self.path(n) for n in names if os.path.exists(self.path(n))]

    def node_table(self, row, kind, path):
        if kind == "vtk":
            return vtk_nodes(path)
        if kind == "cdb":
            return cdb_node_table(path), None
        if kind == "txt":
            return text_node_table(path), None
        if "ABAQUS" in [m.upper() for m in row.get("mode", [])]:
            return abaqus_node_table(path), None
        return ansys_input_node_table(path), None

    def check_row(self, row, kind):
        result, law = self.run_row(row, kind)
        printed = (result.stdout + result.stderr).decode(errors="replace")
        where = "%s (%s): " % (row["name"], kind)
        if row["expect"] == "refused":
            self.assertEqual(2, result.returncode, where + printed)
            blocks = re.findall(r"-----ERROR-----\n(.*?)---------------\n",
                                result.stdout.decode(errors="replace"), re.S)
            self.assertTrue(any(row["text"] in b for b in blocks), where + printed)
            self.assertEqual([], self.written(), where)
            return
        self.assertEqual(0, result.returncode, where + printed)
        if row["expect"] == "warned":
            self.assertIn(row["text"], printed, where)
        else:
            self.assertEqual([], alarming_lines(result), where + printed)
        paths = self.outputs(kind, len(row["nodes"]))
        self.assertEqual(len(row["nodes"]), len(paths), where + printed)
        for path, nodes, elements in zip(paths, row["nodes"], row["elements"]):
            table, points = self.node_table(row, kind, path)
            for number, world in nodes.items():
                if table is not None:
                    self.assertIn(number, table, where + path)
                    np.testing.assert_allclose(table[number], world, atol=1e-6,
                                               err_msg=where + "node %d" % number)
                else:
                    gap = np.abs(points - np.asarray(world, float)).max(axis=1).min()
                    self.assertLess(gap, 1e-6, where + "node %d at %s" % (number, world))
            if kind == "vtk":
                cells = self.mapped_cells(path)
                for number, ids in elements.items():
                    self.assertIn(number, cells, where + path)
                    centre = np.mean([nodes[i] for i in ids], axis=0)
                    want = expected_e(FIELD(*centre), law)
                    self.assertAlmostEqual(want, cells[number][2], delta=1e-6 * abs(want),
                                           msg=where + "element %d" % number)
        if "check" in row:
            row["check"](self, row, paths)

    def test_every_row_maps_at_world_positions_or_is_refused_or_warned(self):
        self.assertTrue(ROWS)
        self.row_files = set()
        for row in ROWS:
            for kind in self.output_kinds(row):
                with self.subTest(row=row["name"], output=kind):
                    self.check_row(row, kind)
