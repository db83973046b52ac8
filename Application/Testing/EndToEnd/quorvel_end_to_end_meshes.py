"""Whole runs of QuorvelCLI: the mesh formats read and written, mixed and
quadratic elements, dropped midside nodes, components and real archives.
"""
import glob
import os
import re
import shutil

import meshio
import numpy as np

from quorvel_end_to_end_support import (
    ANSYS_DATA, EndToEndCase, abaqus_nodes, ccx_total_reaction, cdb_component, cdb_element_types,
    cdb_solid_records, cube_and_tetrahedra, expected_e, sample_field, undo_degenerate_brick,
    write_cdb, write_metaimage)


class MeshFormats(EndToEndCase):
    """Cells and moduli read back from every format the program reads and writes."""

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
        reason = (r"Element \d+ has \d+ nodes, the first element \d+: elements of "
                  r"different node counts cannot be written in one elements file "
                  r"\(File: " + re.escape(self.path("oe.txt")) + r"\)")
        self.assertRegex(result.stdout.decode(errors="replace"),
                         r"-----ERROR-----\nMesh export error\n" + reason + r"\n---------------\n")
        self.assertRegex(result.stderr.decode(errors="replace"), reason)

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
