"""Whole runs of QuorvelCLI: thread counts, paths, and what a run prints and
returns when it succeeds or fails.
"""
import os
import re
import resource
import shutil
import signal
import struct

import meshio
import numpy as np

from quorvel_end_to_end_support import (
    EndToEndCase, alarming_lines, sample_field, write_dicom_series, write_isq, write_metaimage,
    write_ply_and_bin, write_vtk_volume)


class Runs(EndToEndCase):
    """Thread counts, paths, and the messages and exit status of clean and failed runs."""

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
        # A Poisson ratio no material has, which a solver would run.
        poisson = self.path("poisson.xml")
        with open(conf) as f, open(poisson, "w") as out:
            out.write(f.read().replace('PoissonRatio="0.3"', 'PoissonRatio="-1.5"'))
        with open(self.path("bad.mha"), "w") as f:
            f.write("ObjectType = Image\nNDims = 3\nDimSize = 5 5 5\n")
        with open(self.path("bad.vtk"), "w") as f:
            f.write("# vtk DataFile Version 3.0\nbad\nASCII\nDATASET UNSTRUCTURED_GRID\n")
        bad_vtk = self.path("bad.vtk")
        # Scout views: data type 9, or no physical size z.
        write_isq(self.path("ct.isq"), (3, 3, 3), 1000, np.zeros((3, 3, 3)))
        with open(self.path("ct.isq"), "rb") as f:
            isq = bytearray(f.read())
        scouts = {}
        for name, offset, reason in (("type9.isq", 16, b"data type 9"),
                                     ("flat.isq", 64, b"physical size z 0")):
            scout = bytearray(isq)
            struct.pack_into("<i", scout, offset, 9 if offset == 16 else 0)
            with open(self.path(name), "wb") as f:
                f.write(scout)
            scouts[name] = reason
        # Commands in lower case, which are not read.
        lower = self.path("lower.inp")
        with open(lower, "w") as f:
            f.write("/prep7\net,1,185\nn,1,0,0,0\nn,2,1,0,0\nn,3,0,1,0\nn,4,0,0,1\n"
                    "type, 1 $ mat, 1 $ real, 1\nen,1,1,2,3,4\nfinish\n")
        # (arguments, framed message, its reason, in the block and in the log)
        cases = [
            (("ABAQUS", mesh, "ct.mha", broken, "out.inp", "1", "OFF"),
             b"Configuration file error: " + broken.encode() + b"\n",
             b"is not well-formed XML (Errors while parsing XML file)"),
            (("ABAQUS", mesh, "ct.mha", endless, "out.inp", "1", "OFF"),
             b"Configuration file error: " + endless.encode() + b"\n",
             b"StepsNumber must be from 1 to 100, not 1000000"),
            (("ABAQUS", mesh, "ct.mha", crossed, "out.inp", "1", "OFF"),
             b"Configuration file error: " + crossed.encode() + b"\n",
             b"MinElasticity 5000 is above MaxElasticity 1: every element would get the "
             b"upper bound"),
            (("ABAQUS", mesh, "ct.mha", poisson, "out.inp", "1", "ON"),
             b"Configuration file error: " + poisson.encode() + b"\n",
             b"PoissonRatio must be above -1 and below 0.5, not -1.5"),
            (("ABAQUS", mesh, "ct.mha", conf, "/nonexistent/out.inp", "1", "OFF"),
             b"Cannot write the output file: /nonexistent/out.inp\nNo such file or directory\n",
             b""),
            (("ABAQUS", mesh, "bad.mha", conf, "out.inp", "1", "OFF"),
             b"MHA Volume import error, file: " + self.path("bad.mha").encode() + b"\n",
             b"Cannot read image file: " + self.path("bad.mha").encode()),
            (("ABAQUS", bad_vtk, "ct.mha", conf, "out.inp", "1", "OFF"),
             b"VTK import error on file: " + bad_vtk.encode() + b"\n",
             b"Cannot read VTK file: " + bad_vtk.encode()),
            ((lower, "ct.mha", conf, "out.inp", "1", "OFF"),
             b"Ansys INP import error on file: " + lower.encode() + b"\n",
             b"the file holds no node or element block in capitals"),
        ] + [
            (("ABAQUS", mesh, name, conf, "out.inp", "1", "OFF"),
             b"Scanco File import error, file: " + self.path(name).encode() + b"\n",
             b"The ISQ file is a scout view (" + reason + b"), not a CT volume: " +
             self.path(name).encode())
            for name, reason in scouts.items()
        ]
        for args, message, logged in cases:
            with self.subTest(args=args):
                result = self.run_cli(*args)
                self.assertEqual(2, result.returncode, result.stdout + result.stderr)
                # The run's own block: its message, its reason, then the rule on a
                # line of its own.
                start = result.stdout.find(b"-----ERROR-----\n" + message)
                self.assertGreaterEqual(start, 0, result.stdout)
                end = result.stdout.find(b"\n---------------\n", start)
                self.assertGreater(end, start, result.stdout)
                self.assertIn(logged, result.stdout[start + 16 + len(message):end])
                self.assertIn(logged, result.stderr)
                self.assertFalse(os.path.exists(self.path("out.inp")))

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

    def test_cards_no_solver_takes_are_refused_leaving_every_output_as_it_was(self):
        # HU 50 up to x = 5 and 30 beyond in the box (0 to 10), so its moduli
        # differ from element to element; HU 1000 from x = 12.
        values = np.full((13, 13, 26), 50.0)
        values[:, :, 7:] = 30.0
        values[:, :, 13:] = 1000.0
        write_metaimage(self.path("ct.mha"), (-1, -1, -1), (1, 1, 1), (26, 13, 13), values)
        mesh = self.gmsh_box("vtk", size=5.0)
        # Two instances of a part of two tetrahedra: the first at HU 1000, the
        # second at HU 50.
        with open(self.path("twin.inp"), "w") as f:
            f.write("*Part, name=Bone\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 0., 1., 0.\n"
                    "4, 0., 0., 1.\n5, 1., 1., 1.\n*Element, type=C3D4, elset=E\n"
                    "1, 1, 2, 3, 4\n2, 2, 3, 4, 5\n*End Part\n*Assembly, name=A\n"
                    "*Instance, name=Left, part=Bone\n16., 4., 4.\n*End Instance\n"
                    "*Instance, name=Right, part=Bone\n2., 4., 4.\n*End Instance\n"
                    "*End Assembly\n")
        twin = self.path("twin.inp")
        # (law, back-calculation, the card writers' reason, the VTK writer's
        # or None where it writes, the instance of the two that is refused,
        # 1 or 2, or None where both would be): every element lowered to a
        # MaxElasticity below the law's intercept, whose inverse then gives a
        # negative density or none (the VTK output has no cards to compute
        # back); a law below 0 raised to MinElasticity 0 (or -0, written 0),
        # with the densities computed back also below 0 (a refusal of two
        # lines, each led by the mesh); a falling law (cards of every modulus,
        # all refused) and a negative intercept kept below 0 by a
        # MinElasticity below 0.
        cards_of = rb" material cards have an EX that is not positive \(the lowest (%s), the " \
                   rb"first card \d+\); a finite-element solver needs a positive modulus"
        cards = rb"(\d+) of (\d+)" + cards_of
        # (A VTK mesh has no element numbers: its cells are named.)
        elements = rb"(\d+) of \1 elements have an EX that is not positive \(the lowest (%s), " \
                   rb"the first at (cell 0|element Id \d+ \(cell 0\))\); a finite-element solver " \
                   rb"needs a positive modulus"
        no_density = rb"; the density-elasticity law gives no density for their moduli"
        laws = [
            (dict(a=500.0, b=6850.0, c=1.0, emax=300.0), "ON",
             re.escape(b"1 of 1 material cards have a DENS that is not positive (the lowest "
                       b"-0.029197080291970802, the first card 1, with EX = 300)") + no_density,
             None, None),
            (dict(a=500.0, emax=300.0), "ON",
             re.escape(b"1 of 1 material cards have an undefined DENS (the first card 1, with "
                       b"EX = 300)") + no_density,
             None, None),
            # 469 + 5307 rho up to Rho2 = 0.25, then the constant 1795.75:
            # no piece gives the MinElasticity 2000 every element is raised to.
            (dict(intervals="THREE", rho1=0.1, rho2=0.25, a1=469.0, b1=5307.0, c1=1.0,
                  a2=469.0, b2=5307.0, c2=1.0, a3=1795.75, b3=0.0, c3=1.0, emin=2000.0), "ON",
             re.escape(b"1 of 1 material cards have an undefined DENS (the first card 1, with "
                       b"EX = 2000)") + no_density,
             None, None),
            (dict(a=-100.0, b=1000.0, c=1.0, emin=0.0), "OFF", cards % b"0", elements % b"0",
             2),
            (dict(a=-100.0, b=1000.0, c=1.0, emin=-0.0), "OFF", cards % b"0", elements % b"0",
             2),
            (dict(a=-100.0, b=-1000.0, c=1.0, emin=0.0), "ON",
             cards % b"0" + b"\n" +
             rb"(\d+) of (\d+) material cards have a DENS that is not positive \(the lowest "
             rb"-0\.1, the first card \d+, with EX = 0\)" + no_density,
             elements % b"0", 1),
            (dict(b=-6850.0, emin=-100000.0), "OFF",
             (rb"(?P<n>[2-9]|[1-9]\d+) of (?P=n)" + cards_of) % rb"-7\d\.\d+",
             elements % rb"-7\d\.\d+", None),
            (dict(a=-500.0, emin=-100.0), "OFF", cards % b"-100", elements % b"-100", 2),
        ]
        numbered = self.gmsh_box("inp", size=5.0)
        writers = [([], "out.cdb", mesh), (["ANSYS"], "out.inp", mesh),
                   (["ABAQUS"], "out.inp", mesh), ([], "on.txt;oe.txt;om.txt", mesh),
                   ([], "out.vtk", mesh), (["ABAQUS"], "out.vtk", numbered),
                   (["ABAQUS"], "out.vtk", twin), (["ABAQUS"], "out.inp", twin)]
        for law, back, card_reason, vtk_reason, refused_instance in laws:
            conf, _ = self.config(**law)
            for mode, outputs, source in writers:
                reason = vtk_reason if outputs.endswith(".vtk") else card_reason
                if reason is None or (source == twin and refused_instance is None):
                    continue
                with self.subTest(law=law, mode=mode, outputs=outputs, mesh=source):
                    names = outputs.split(";")
                    if source == twin:
                        # Every line named as the mesh whose output it would
                        # have been.
                        names = [n.replace(".", "%d." % i) for i in (0, 1) for n in names]
                        k = refused_instance
                        label = (rb"Mesh %d of 2 \(twin-BONE-%s, output " %
                                 (k, b"LEFT" if k == 1 else b"RIGHT") +
                                 re.escape(self.path(names[k - 1]).encode()) + rb"\): ")
                        reason = b"\n".join(label + line for line in reason.split(b"\n"))
                    for name in names:
                        with open(self.path(name), "w") as f:
                            f.write("left from an earlier run\n")
                    result = self.run_cli(*mode, source, "ct.mha", conf, outputs, "0", back)
                    self.assertEqual(2, result.returncode, result.stdout + result.stderr)
                    found = re.search(b"-----ERROR-----\nMesh export error\n" + reason +
                                      b"\n---------------\n", result.stdout)
                    self.assertIsNotNone(found, result.stdout[-600:])
                    if source == numbered:
                        self.assertIn(b"element", found.group(3))
                    for name in names:
                        with open(self.path(name)) as f:
                            self.assertEqual("left from an earlier run\n", f.read())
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
