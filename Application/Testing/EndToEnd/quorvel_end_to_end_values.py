"""Whole runs of QuorvelCLI: the values mapped from each CT source under each
law, read back and checked against the analytic field, and solved by CalculiX.
"""
import os
import re
import shutil

import meshio
import numpy as np

from quorvel_end_to_end_support import (
    EndToEndCase, abaqus_cards, abaqus_nodes, ccx_total_reaction, expected_e, sample_field,
    write_aim, write_dicom_series, write_metaimage, write_vtk_volume)


class MappedValues(EndToEndCase):
    """Moduli and densities of the elements, from the field, the calibration and the law."""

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

    def test_unsigned_aim_below_water_maps_like_its_hounsfield_units(self):
        # Unsigned voxels with Mu_Scaling 8192 and mu water 0.2409: air, fat
        # and marrow lie below 0 HU. The block sits at (3, 2, 1) in the scan
        # and is placed from the origin, with a warning saying so.
        mesh = self.gmsh_box("inp", size=4.0)
        spacing, dims = 0.5, (22, 22, 22)
        slope = 1000.0 / (8192 * 0.2409)
        field = lambda x, y, z: 60 * x + 20 * y - 500
        hu = sample_field(field, (0, 0, 0), (spacing,) * 3, dims)
        stored = np.round((hu + 1000) / slope)
        self.assertGreater(stored.max(), 1000)
        write_aim(self.path("ct.aim"), dims, spacing, (3, 2, 1),
                  "Mu_Scaling                    8192\n"
                  "HU: mu water                  0.2409\n", stored)
        # The importer's units: slope x stored (a single) - 1000, truncated.
        units = np.trunc(slope * stored.astype(np.float32).astype(float) - 1000)
        self.assertLess(units.min(), -400)
        write_metaimage(self.path("ct.mha"), (0, 0, 0), (spacing,) * 3, dims, units)
        # Densities stay positive below 0 HU, so that every unit counts.
        conf, law = self.config(intercept=1.0)
        aim = self.run_cli("ABAQUS", mesh, "ct.aim", conf, "aim.vtk", "1", "OFF")
        self.assert_ok(aim)
        self.assertEqual(
            ["Warning: AIM file " + self.path("ct.aim") + ": its block lies at position "
             "(3, 2, 1) voxels, (1.5, 1, 0.5) mm, in the scan; the volume is placed from the "
             "origin (0, 0, 0)"],
            [line for line in aim.stderr.decode().splitlines() if "Warning" in line or
             "Error" in line])
        self.assert_ok(self.run_cli("ABAQUS", mesh, "ct.mha", conf, "mha.vtk", "1", "OFF"))
        _, _, ex_aim, dens_aim = self.mapped_vtk(self.path("aim.vtk"))
        _, _, ex_mha, dens_mha = self.mapped_vtk(self.path("mha.vtk"))
        self.assertLess(dens_mha.min(), law["intercept"] - 0.3)
        np.testing.assert_allclose(dens_aim, dens_mha, rtol=1e-12, atol=1e-15)
        np.testing.assert_allclose(ex_aim, ex_mha, rtol=1e-12)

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

    def test_a_constant_piece_of_the_law_gives_the_density_at_its_limit_in_every_writer(self):
        # HU 200 (density 0.2) up to x = 5 in the box (0 to 10), 400 (0.4)
        # from x = 6.
        mesh = self.gmsh_box("vtk", size=2.5)
        values = np.full((13, 13, 13), 200.0)
        values[:, :, 7:] = 400.0
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (13, 13, 13), values)
        line = dict(intervals="THREE", a1=469.0, b1=5307.0, c1=1.0, a2=469.0, b2=5307.0, c2=1.0,
                    a3=469.0, b3=5307.0, c3=1.0)
        # 469 + 5307 rho up to Rho2 = 0.25, then the constant 1795.75 it
        # reaches there; and the mirror, the constant below Rho1 = 0.25. In
        # the E modality an element's modulus is a mean of the samples' moduli.
        laws = [(dict(line, rho1=0.1, rho2=0.25, a3=1795.75, b3=0.0), "HU"),
                (dict(line, rho1=0.1, rho2=0.25, a3=1795.75, b3=0.0), "E"),
                (dict(line, rho1=0.25, rho2=1.0, a1=1795.75, b1=0.0), "HU")]
        writers = [([], "out.cdb"), (["ANSYS"], "out.inp"), (["ABAQUS"], "out.inp"),
                   ([], "n.txt;e.txt;m.txt")]
        for law, modality in laws:
            conf, _ = self.config(modality=modality, **law)
            for mode, outputs in writers:
                with self.subTest(law=law, modality=modality, mode=mode, outputs=outputs):
                    self.assert_ok(self.run_cli(*mode, mesh, "ct.mha", conf, outputs, "0", "ON"))
                    cards = self.written_cards(mode, outputs)
                    self.assertGreater(len(cards), 2)
                    constant = [rho for e, rho in cards if abs(e - 1795.75) <= 1e-12 * e]
                    self.assertTrue(constant, cards)
                    self.assertEqual({0.25}, set(constant))
                    for e, rho in cards:
                        if abs(e - 1795.75) > 1e-12 * e:
                            self.assertAlmostEqual((e - 469.0) / 5307.0, rho, delta=1e-12)

    def written_cards(self, mode, outputs):
        """(EX, DENS) of every material card a writer wrote."""
        name = outputs.split(";")[-1]
        with open(self.path(name)) as f:
            text = f.read()
        if mode == ["ABAQUS"]:
            return {(e, rho) for e, _, rho in abaqus_cards(self.path(name)).values()}
        if name.endswith(".txt"):
            rows = [row.split("\t") for row in text.splitlines()[1:]]
            return {(float(row[1]), float(row[3])) for row in rows}
        pattern = (r"^MPDATA,R5\.0, 1,(EX|DENS), *(\d+), 1, *([^ ,]+) *,$" if name.endswith(".cdb")
                   else r"^MP,(EX|DENS),(\d+), *(\S+)$")
        found = {}
        for key, card, value in re.findall(pattern, text, re.M):
            found.setdefault(int(card), {})[key] = float(value)
        return {(v["EX"], v["DENS"]) for v in found.values()}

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
        # Of two instances, the second left beside the CT: the run is refused
        # naming it, and neither output is written.
        with open(self.path("twin.inp"), "w") as f:
            f.write("*Part, name=Bone\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 0., 1., 0.\n"
                    "4, 0., 0., 1.\n*Element, type=C3D4, elset=E\n1, 1, 2, 3, 4\n*End Part\n"
                    "*Assembly, name=A\n*Instance, name=In, part=Bone\n25., 4., 4.\n"
                    "*End Instance\n*Instance, name=Out, part=Bone\n0., 0., 0.\n"
                    "*End Instance\n*End Assembly\n")
        result = self.run_cli("ABAQUS", "twin.inp", "ct.mha", conf, "out.vtk", "0", "OFF")
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        self.assertIn(b"-----ERROR-----\nQuorvel Execution Error\nMesh 2 of 2 (twin-BONE-OUT, "
                      b"output " + self.path("out1.vtk").encode() + b"): The mesh lies wholly "
                      b"outside the CT volume: no sample point of any element is inside it (mesh "
                      b"x 0 to 1, y 0 to 1, z 0 to 1; volume x 20 to 32, y 0 to 10, z 0 to 10)\n"
                      b"---------------\n", result.stdout)
        self.assertFalse(os.path.exists(self.path("out0.vtk")))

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
