#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into Fuzz/Corpus/<target>/.

Small valid files of every format: the repository's mesh fixtures, meshes
made by gmsh, VTK files written by VTK, DICOM slices written by dcmtk's
dump2dcm (and converted by gdcmconv), Scanco and MetaImage files laid out
byte by byte as the importer tests lay them out, and storage documents and
archives as the framework writes them. Two-file inputs hold the first file,
the separator line of Fuzz/quorvelFuzzSupport.cpp, then the second file.

Run once after a format change: python3 Fuzz/make_corpus.py
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

import vtk
from vtk.util import numpy_support
import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "Corpus")
DATA = os.path.join(TOP, "Testing", "Data")
SEPARATOR = b"\n--8<--\n"


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def vtk_text(writer_class, data, binary):
    """The bytes `writer_class` writes for `data`, binary or ASCII."""
    with tempfile.TemporaryDirectory() as tmp:
        # The PLY writer wants its extension for binary files.
        path = os.path.join(tmp, "data.ply" if writer_class is vtk.vtkPLYWriter else "data")
        writer = writer_class()
        writer.SetInputData(data)
        writer.SetFileName(path)
        if binary:
            writer.SetFileTypeToBinary()
        else:
            writer.SetFileTypeToASCII()
        writer.Write()
        return read(path)


# ---- meshes -----------------------------------------------------------------

def unstructured(cell_type, points, cells):
    grid = vtk.vtkUnstructuredGrid()
    pts = vtk.vtkPoints()
    for p in points:
        pts.InsertNextPoint(*p)
    grid.SetPoints(pts)
    for cell in cells:
        ids = vtk.vtkIdList()
        for i in cell:
            ids.InsertNextId(i)
        grid.InsertNextCell(cell_type, ids)
    return grid


TET_POINTS = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1)]
TET_CELLS = [(0, 1, 2, 3), (1, 2, 3, 4)]
HEX_POINTS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]


def cell_list_file(version, binary, cells, entries):
    """TET_POINTS and the "n size" cell list `entries` of `cells` tetrahedra."""
    def values(fmt, items):
        if binary:
            return struct.pack(">%d%s" % (len(items), fmt), *items) + b"\n"
        return (" ".join(str(v) for v in items) + "\n").encode()
    text = ("# vtk DataFile Version %s\nlist\n%s\nDATASET UNSTRUCTURED_GRID\nPOINTS %d float\n" %
            (version, "BINARY" if binary else "ASCII", len(TET_POINTS))).encode()
    text += values("f", [float(c) for p in TET_POINTS for c in p])
    text += ("CELLS %d %d\n" % (cells, len(entries))).encode() + values("i", entries)
    return text + ("CELL_TYPES %d\n" % cells).encode() + values("i", [10] * cells)


def mesh_seeds():
    for name in ("widefields.cdb",):
        put("ansys_cdb", name, read(os.path.join(DATA, "Ansys", name)))
    put("ansys_cdb", "components.cdb",
        "/PREP7\nET,1,185\nNBLOCK,6,SOLID,         5,         5\n(3i9,6e21.13e3)\n"
        + "".join("%9d%9d%9d%21.13E%21.13E%21.13E\n" % (i + 1, 0, 0, *p)
                  for i, p in enumerate(TET_POINTS))
        + "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,         2,         2\n(19i9)\n"
        + "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d\n" % (1, 1, 1, 1, 0, 0, 0, 0, 4, 0, 1, 1, 2, 3, 4)
        + "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d\n" % (2, 1, 1, 1, 0, 0, 0, 0, 4, 0, 2, 2, 3, 4, 5)
        + "%9d\n" % -1
        + "CMBLOCK,BONE    ,ELEM,       2\n(8i10)\n         1        -2\n"
        + "MPTEMP,R5.0, 1, 1,  0.00000000    ,\n"
        + "MPDATA,R5.0, 1,EX  ,       1, 1, 1.7000000000000E+04,\n"
        + "MPDATA,R5.0, 1,NUXY,       1, 1, 3.0000000000000E-01,\n"
        + "MPDATA,R5.0, 1,DENS,       2, 1, 1.8000000000000E-09,\n/GO\nFINISH\n")
    for name in ("blocks.inp", "components.inp", "hex20.inp"):
        put("ansys_inp", name, read(os.path.join(DATA, "Ansys", name)))
    put("abaqus_inp", "cae_bone.inp", read(os.path.join(DATA, "Abaqus", "cae_bone.inp")))
    with tempfile.TemporaryDirectory() as tmp:
        for geo in ("tet", "hex", "wedge"):
            out = os.path.join(tmp, geo + ".inp")
            # A relative output name: gmsh writes it into the heading.
            subprocess.run(["gmsh", "-3", "-clscale", "2", "-format", "inp", "-o", geo + ".inp",
                            os.path.join(DATA, "Abaqus", geo + ".geo")],
                           check=True, cwd=tmp, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            put("abaqus_inp", "gmsh_" + geo + ".inp", read(out))

    nodes = "".join("%d %g %g %g\n" % (i + 1, *p) for i, p in enumerate(TET_POINTS))
    elements = "1 1 2 3 4\n2 2 3 4 5\n"
    put("text_mesh", "tetra.txt", nodes.encode() + SEPARATOR + elements.encode())
    hex_nodes = "".join("%d\t%g\t%g\t%g\n" % (i + 10, *p) for i, p in enumerate(HEX_POINTS))
    put("text_mesh", "hexa.txt",
        hex_nodes.encode() + SEPARATOR + b"7 10 11 12 13 14 15 16 17\n")

    tets = unstructured(vtk.VTK_TETRA, TET_POINTS, TET_CELLS)
    hexa = unstructured(vtk.VTK_HEXAHEDRON, HEX_POINTS, [range(8)])
    for name, grid in (("tetra", tets), ("hexa", hexa)):
        put("vtk_mesh", name + "_ascii.vtk", vtk_text(vtk.vtkUnstructuredGridWriter, grid, False))
        put("vtk_mesh", name + "_binary.vtk", vtk_text(vtk.vtkUnstructuredGridWriter, grid, True))
    # Cell lists whose counts run into the entries of the cells after them.
    for version in ("1.0", "4.2"):
        for binary in (False, True):
            put("vtk_mesh", "overclaiming_%s_%s.vtk" % (version, "binary" if binary else "ascii"),
                cell_list_file(version, binary, 1000, [1999] + [i % 5 for i in range(1999)]))
    put("vtk_mesh", "middle_cell_overclaiming.vtk",
        cell_list_file("4.2", True, 3, [4, 0, 1, 2, 3, 9, 0, 1, 2, 3, 4, 0, 1, 2, 3]))
    # A binary file cut in its cell list, and one cut in its cell data.
    cut = vtk_text(vtk.vtkUnstructuredGridWriter, tets, True)
    cells = cut.index(b"CELLS")
    put("vtk_mesh", "tetra_binary_cut_in_cells.vtk", cut[:cells + 30])
    put("vtk_mesh", "tetra_binary_cut_at_end.vtk", cut[:-3])


def fortran_e(value, width, digits):
    """`value` in Fortran's E format of `width` characters, 13 decimals and an
    exponent of `digits` digits."""
    mantissa, exponent = ("%.13E" % value).split("E")
    return ("%sE%s%0*d" % (mantissa, "-" if int(exponent) < 0 else "+", digits,
                           abs(int(exponent)))).rjust(width)


def mesh_fault_seeds():
    """Files of the forms the mesh readers once read wrong: elements leaving
    trailing midside nodes out, node lines wider than their format line, a
    NUL byte in a line, garbage after the last field, commands in lower case."""
    brick = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    points = (brick + [(2, 0, 0), (2, 1, 0)] + [(0.5, 0, 0), (1, 0.5, 0), (0.5, 1, 0), (0, 0.5, 0)]
              + [(1.5, 0, 0.5)])
    def nblock(fmt, line):
        return ("NBLOCK,6,SOLID,%10d,%10d\n%s\n" % (len(points), len(points), fmt)
                + "".join(line(i + 1, p) for i, p in enumerate(points)) + "N,R5.3,LOC,       -1,\n")
    fixed = lambda i, p: "%8d%8d%8d%s\n" % (i, 0, 0, "".join(fortran_e(v, 20, 2) for v in p))
    def eblock(records):
        text = "EBLOCK,19,SOLID,%10d,%10d\n(19i8)\n" % (len(records), len(records))
        for fields in records:
            text += "".join("%8d" % v for v in fields[:19]) + "\n"
            if len(fields) > 19:
                text += "".join("%8d" % v for v in fields[19:]) + "\n"
        return text + "%8d\n" % -1
    head = lambda material, kind, count, element: [material, kind, 1, 1, 0, 0, 0, 0, count, 0,
                                                   element]
    # A SOLID186 brick and a SOLID187 tetrahedron listing fewer nodes than
    # their types have.
    put("ansys_cdb", "short_midside.cdb",
        "/PREP7\nET,1,186\nET,2,187\n" + nblock("(3i8,6e20.13)", fixed)
        + eblock([head(1, 1, 12, 1) + list(range(1, 9)) + [11, 12, 13, 14],
                  head(1, 2, 9, 2) + [2, 9, 3, 6, 0, 0, 0, 0, 15]])
        + "MP,EX,1,17000\n/GO\nFINISH\n")
    # The widths of recent archives under an older format line, negative
    # coordinates touching the field before them.
    wide = lambda i, p: "%9d%9d%9d%s\n" % (i, 0, 0, "".join(fortran_e(v - 10, 21, 3) for v in p))
    put("ansys_cdb", "nblock_widths.cdb",
        "/PREP7\nET,1,185\n" + nblock("(3i8,6e20.13)", wide)
        + eblock([head(1, 1, 8, 1) + list(range(1, 9))]) + "FINISH\n")
    tet = eblock([head(1, 1, 4, 1) + [1, 2, 4, 5]])
    nodes = nblock("(3i8,6e20.13)", fixed)
    put("ansys_cdb", "nul_byte.cdb",
        "/PREP7\nET,1,285\n" + nodes.replace(" 1.0000000000000E+00\n", " 2.5\x00E+01\n", 1)
        + tet + "FINISH\n")
    garbage = nodes.replace("E+00\n", "x+00\n", 1)
    put("ansys_cdb", "trailing_garbage.cdb",
        "/PREP7\nET,1,285\n" + garbage + tet.replace("       5\n", "      5x\n") + "FINISH\n")
    put("ansys_inp", "lower_case.inp",
        "/prep7\net,1,185\n" + "".join("n,%d,%g,%g,%g\n" % ((i + 1,) + p) for i, p in enumerate(brick))
        + "type, 1 $ mat, 1 $ real, 1\nen,1,1,2,3,4,5,6,7,8\nmp,ex,1,17000\nfinish\n")
    put("ansys_inp", "nul_byte.inp",
        "/PREP7\nN,1,0,0,0\nN,2,1,0,0\nN,3,0,1,0\nN,4,0,0,2.5\x00E+01\n"
        "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\nFINISH\n")
    put("abaqus_inp", "nul_byte.inp",
        "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 2.5\x00E+01\n"
        "*ELEMENT, TYPE=C3D4, ELSET=E\n1, 1, 2, 3, 4\n")


def ansys_record_seeds():
    """Ansys files the readers refuse or warn about since records stopped
    being dropped: blocks holding more records than their headers count,
    numbers defined again, EMORE lines around attribute commands or without
    an element, an undefined node on an element's second line, Abaqus input
    given as Ansys input."""
    brick = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1),
             (2, 0, 0), (2, 1, 0), (2, 0, 1), (2, 1, 1)]
    def nblock(count, points):
        return ("NBLOCK,6,SOLID,%10d,%10d\n(3i8,6e20.13)\n" % (len(points), count)
                + "".join("%8d%8d%8d%s\n" % (i, 0, 0, "".join(fortran_e(v, 20, 2) for v in p))
                          for i, p in points)
                + "N,R5.3,LOC,       -1,\n")
    def eblock(count, records):
        text = "EBLOCK,19,SOLID,%10d,%10d\n(19i8)\n" % (len(records), count)
        for fields in records:
            text += "".join("%8d" % v for v in fields[:19]) + "\n"
            if len(fields) > 19:
                text += "".join("%8d" % v for v in fields[19:]) + "\n"
        return text + "%8d\n" % -1
    head = lambda count, element: [1, 1, 1, 1, 0, 0, 0, 0, count, 0, element]
    numbered = list(enumerate(brick, 1))
    bricks = [head(8, 1) + [1, 2, 3, 4, 5, 6, 7, 8], head(8, 2) + [2, 9, 10, 3, 6, 11, 12, 7]]
    put("ansys_cdb", "eblock_over_count.cdb",
        "/PREP7\nET,1,185\n" + nblock(12, numbered) + eblock(1, bricks) + "FINISH\n")
    put("ansys_cdb", "nblock_over_count.cdb",
        "/PREP7\nET,1,185\n" + nblock(8, numbered) + eblock(2, bricks) + "FINISH\n")
    put("ansys_cdb", "numbers_again.cdb",
        "/PREP7\nET,1,185\n" + nblock(13, numbered + [(7, (1, 1, 2))])
        + eblock(3, bricks + [head(8, 1) + [1, 2, 3, 4, 5, 6, 7, 8]]) + "FINISH\n")
    put("ansys_cdb", "second_line_node.cdb",
        "/PREP7\nET,1,186\n" + nblock(12, numbered)
        + eblock(1, [head(20, 1) + [1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 11, 12, 1, 2, 3, 4, 5, 6, 7,
                                    8]]) + "FINISH\n")
    nodes = "".join("N,%d,%g,%g,%g\n" % ((i,) + p) for i, p in numbered)
    put("ansys_inp", "emore_after_mat.inp",
        "/PREP7\n" + nodes + "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\nEMORE,9,10\nMAT,1\nEMORE,11,12\n")
    put("ansys_inp", "emore_alone.inp",
        "/PREP7\n" + nodes + "EMORE,9,10\nTYPE,1\nEN,1,1,2,3,4,5,6,7,8\n")
    put("ansys_inp", "numbers_again.inp",
        "/PREP7\nET,1,185\n" + nodes + "N,7,1,1,2\nTYPE,1\nEN,1,1,2,3,4,5,6,7,8\n"
        "EN,1,2,9,10,3,6,11,12,7\n")
    put("ansys_inp", "abaqus_input.inp",
        "*Heading\n bone\n*Node\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n"
        "*Element, type=C3D4, elset=E\n1, 1, 2, 3, 4\n")


def ansys_placement_seeds():
    """Ansys files whose nodes would be placed wrong but are refused: node
    commands while another coordinate system is active (and given back in
    the global one), commands that generate or move nodes or elements,
    node and element commands in loops (and a loop of loads, which maps),
    NBLOCK and EBLOCK rows off their format's columns (a stray digit, rows
    one character short, rows in another width), component counts under
    their data; and an archive whose NBLOCK follows a local system,
    which holds global coordinates all the same."""
    tet = [(-5.0, 7.0, -3.0), (5.5, 7.0, -3.0), (-5.0, 17.25, -3.0), (-5.0, 7.0, 6.5)]
    commands = "".join("N,%d,%r,%r,%r\n" % ((i + 1,) + p) for i, p in enumerate(tet))
    elements = "TYPE,1\nMAT,1\nEN,1,1,2,3,3,4,4,4,4\nFINISH\n"
    for name, lines in (("csys_active", "CSYS,1\n"), ("local_active", "LOCAL,11,1,0,0,10\n"),
                        ("csys_lower_case", "  csys, 2 ! spherical\n"),
                        ("csys_joined", "/PREP7 $ CSWPLA,12,1\n"),
                        ("csys_back", "CLOCAL,13,1\nCSKP,14,0,1,2,3\nCS,15,0,1,2,3\nCSYS,0\n")):
        put("ansys_inp", name + ".inp", "/PREP7\nET,1,185\n" + lines + commands + elements)
    put("ansys_inp", "csys_in_elements.inp",
        "/PREP7\nET,1,185\n" + commands + elements.replace("FINISH\n", "MAT,1 $ CSYS,1\n")
        + "EN,2,1,2,3,3,4,4,4,4\nN,5,1,2,3\nFINISH\n")
    for name, line in (("ngen", "NGEN,2,4,1,4,1,10\n"), ("fill_lower_case", "fill,1,4\n"),
                       ("nmodif_joined", "/PREP7 $ NMODIF,2,1,2,3\n"),
                       ("egen", "EGEN,2,4,1\n"), ("do_loop", "*DO,I,1,3\n*ENDDO\n")):
        put("ansys_inp", name + ".inp", "/PREP7\nET,1,185\n" + commands + line + elements)
    put("ansys_inp", "do_loop_nodes.inp",
        "/PREP7\nET,1,185\n*DO,I,1,2\n" + commands + "*ENDDO\n" + elements)
    put("ansys_inp", "do_loop_in_elements.inp",
        "/PREP7\nET,1,185\n" + commands
        + elements.replace("FINISH\n", "*do,i,1,2 $ *DOWHILE,GO\n")
        + "F,1,FX,1\n*ENDDO\nEN,2,1,2,3,3,4,4,4,4\nFINISH\n")
    put("ansys_inp", "ngen_in_elements.inp",
        "/PREP7\nET,1,185\n" + commands + elements.replace("FINISH\n", "MAT,1 $ NGEN,2,4\n")
        + "EN,2,1,2,3,3,4,4,4,4\nFINISH\n")
    brick = [1, 1, 1, 1, 0, 0, 0, 0, 4, 0, 1, 1, 2, 3, 4]
    def archive(rows, fmt="(3i8,6e20.13)", before="", after="",
                element="".join("%8d" % v for v in brick), efmt="(19i8)"):
        return ("/PREP7\nET,1,285\n" + before + "NBLOCK,6,SOLID,%10d,%10d\n%s\n" % (4, 4, fmt)
                + "".join(r + "\n" for r in rows) + "N,R5.3,LOC,       -1,\n"
                + "EBLOCK,19,SOLID,%10d,%10d\n%s\n" % (1, 1, efmt)
                + element + "\n%8d\n" % -1 + after + "FINISH\n")
    row = lambda i, p, ints="%8d%8d%8d", w=20, d=2: (ints % (i, 0, 0)
                                                      + "".join(fortran_e(v, w, d) for v in p))
    rows = [row(i + 1, p) for i, p in enumerate(tet)]
    put("ansys_cdb", "local_before_nblock.cdb", archive(rows, before="LOCAL,11,1,0,0,10\nCSYS,1\n"))
    stray = list(rows)
    stray[1] = stray[1][:16] + "    5  0" + stray[1][24:]
    put("ansys_cdb", "nblock_stray_digit.cdb", archive(stray))
    put("ansys_cdb", "nblock_short_wide.cdb",
        archive([row(i + 1, p, "%9d%9d%8d", 21, 3) for i, p in enumerate(tet)], "(3i9,6e21.13e3)"))
    put("ansys_cdb", "nblock_two_numbers_in_z.cdb",
        archive(rows[:3] + [rows[3][:64] + " 6.500000 000000E+00"] + rows[4:]))
    put("ansys_cdb", "nblock_blank_field.cdb",
        archive(rows[:2] + [rows[2][:44] + " " * 20 + rows[2][64:]] + rows[3:]))
    component = lambda count, entries: ("CMBLOCK,BONE,ELEM,%8d\n(8i10)\n" % count
                                        + "".join("%10d" % e for e in entries) + "\n")
    put("ansys_cdb", "cmblock_over_count.cdb", archive(rows, after=component(1, [1, -1])))
    put("ansys_cdb", "cmblock_zero_count.cdb", archive(rows, after=component(0, [1])))
    line = "".join("%8d" % v for v in brick)
    put("ansys_cdb", "eblock_stray_digit.cdb", archive(rows, element=line[:96] + "   2   3" + line[104:]))
    put("ansys_cdb", "eblock_blank_node.cdb", archive(rows, element=line[:104] + " " * 8 + line[112:]))
    put("ansys_cdb", "eblock_last_field.cdb", archive(rows, element=line[:112] + "   1   4"))
    put("ansys_cdb", "eblock_ten_columns.cdb",
        archive(rows, element="".join("%10d" % v for v in brick)))
    put("ansys_cdb", "eblock_eight_columns.cdb", archive(rows, efmt="(19i10)"))


def repeat_seeds():
    """Numbers defined twice (refused, or the last node row kept with a
    warning), gmsh's mesh with vertices, edges and faces beside its
    tetrahedra, and meshio's file of it with vtktypeint32 cell data."""
    nodes = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n"
    tet = "*ELEMENT, TYPE=C3D4, ELSET=E\n1, 1, 2, 3, 4\n"
    put("abaqus_inp", "node_again.inp", nodes + "** again\n2, 5, 5, 5\n" + tet)
    put("abaqus_inp", "element_again.inp", nodes + tet + "1, 4, 3, 2, 1\n")
    text_nodes = "ID X Y Z\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n2 5 5 5\n3 6 6 6\n"
    put("text_mesh", "node_again.txt", text_nodes.encode() + SEPARATOR + b"1 1 2 3 4\n")
    put("text_mesh", "element_again.txt",
        text_nodes.encode() + SEPARATOR + b"7 1 2 3 4\n1 1 2 3 4\n7 4 3 2 1\n")
    put("vtk_mesh", "gmsh_cells_of_every_dimension.vtk",
        read(os.path.join(DATA, "VTK", "cube.vtk")))
    put("vtk_mesh", "meshio_vtktypeint32.vtk", read(os.path.join(DATA, "VTK", "cube_meshio.vtk")))


def abaqus_placement_seeds():
    """Abaqus inputs that place or make nodes and elements: coordinate
    systems (the global one passes, a local one is refused), the generators
    of nodes and elements (refused), instances of a part defined or not, a
    part that no instance places, two instances of one part, and element
    formulations that the Abaqus writer keeps."""
    nodes = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n"
    tet = "*ELEMENT, TYPE=C3D4, ELSET=E\n1, 1, 2, 3, 4\n"
    material = ("*SOLID SECTION, ELSET=E, MATERIAL=M\n"
                "*MATERIAL, NAME=M\n*DENSITY\n1.8e-9\n*ELASTIC\n17000., 0.3\n")
    put("abaqus_inp", "system_global.inp",
        "*SYSTEM\n0., 0., 0., 2., 0., 0., 1., 1., 0.\n" + nodes + tet + material)
    put("abaqus_inp", "system_local.inp", "*SYSTEM\n5., 0., 0., 5., 1., 0.\n" + nodes + tet)
    generators = {
        "ngen": "*NSET, NSET=ENDS\n1, 2\n*NGEN, NSET=LINE\n1, 2, 1\n",
        "nfill": "*NSET, NSET=A\n1\n*NSET, NSET=B\n2\n*NFILL, NSET=F\nA, B, 4, 10\n",
        "ncopy": "*NSET, NSET=A\n1, 2, 3, 4\n*NCOPY, OLD SET=A, CHANGE NUMBER=10, SHIFT\n"
                 "0., 0., 5.\n0., 0., 0., 0., 0., 1., 0.\n",
        "nmap": "*NSET, NSET=A\n1, 2, 3, 4\n*NMAP, NSET=A, TYPE=SCALE\n0., 0., 0.\n1.2, 1.2, 1.2\n",
        "elgen": "*ELGEN, ELSET=E\n1, 3, 10, 1\n",
        "elcopy": "*ELCOPY, ELEMENT SHIFT=10, OLD SET=E, NEW SET=F, SHIFT NODES=0\n",
    }
    for name, text in generators.items():
        put("abaqus_inp", name + ".inp", nodes + tet + text + material)
    part = lambda name: "*PART, NAME=%s\n" % name + nodes + tet + "*SOLID SECTION, ELSET=E, MATERIAL=M\n*END PART\n"
    placed = lambda name, part_name, rotation: (
        "*INSTANCE, NAME=%s, PART=%s\n20., -5., 3.\n" % (name, part_name) +
        (rotation + "\n" if rotation else "") + "*END INSTANCE\n")
    materials = "*MATERIAL, NAME=M\n*ELASTIC\n17000., 0.3\n"
    put("abaqus_inp", "instance_undefined.inp",
        part("BONE") + "*ASSEMBLY, NAME=A\n" + placed("BONE-1", "BONE1", "") +
        "*END ASSEMBLY\n" + materials)
    put("abaqus_inp", "part_unplaced.inp",
        part("BONE") + part("CUP") + "*ASSEMBLY, NAME=A\n" + placed("BONE-1", "BONE", "") +
        "*END ASSEMBLY\n" + materials)
    put("abaqus_inp", "two_instances.inp",
        part("BONE") + "*ASSEMBLY, NAME=A\n" + placed("BONE-1", "BONE", "") +
        placed("BONE-2", "BONE", "5., 0., 0., 5., 2., 7., 37.") + "*END ASSEMBLY\n" + materials)
    corners = "".join("%d, %d, %d, %d\n" % (i + 1, x, y, z) for i, (x, y, z) in enumerate(HEX_POINTS))
    put("abaqus_inp", "formulations.inp",
        "*NODE\n" + corners + "9, 0.5, 0, 0\n10, 0.5, 0.5, 0\n11, 0, 0.5, 0\n12, 0, 0, 0.5\n"
        "13, 0.5, 0, 0.5\n14, 0, 0.5, 0.5\n"
        "*ELEMENT, TYPE=C3D8R, ELSET=E\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
        "*ELEMENT, TYPE=C3D4H, ELSET=E\n2, 1, 2, 4, 5\n"
        "*ELEMENT, TYPE=C3D10M, ELSET=E\n3, 1, 2, 4, 5, 9, 10, 11, 12, 13, 14\n"
        "*ELEMENT, TYPE=C3D8R, ELSET=E\n4, 1, 2, 3, 4, 5, 6, 7, 8\n" + material)


# ---- CT sources -------------------------------------------------------------

def image(dims, scalar_type):
    img = vtk.vtkImageData()
    img.SetDimensions(*dims)
    img.SetSpacing(0.5, 0.5, 1.0)
    img.SetOrigin(-1, 0, 2)
    img.AllocateScalars(scalar_type, 1)
    values = numpy_support.vtk_to_numpy(img.GetPointData().GetScalars())
    values[:] = (numpy.arange(values.size) * 37 % 200) - 50
    return img


def image_seeds():
    for name, kind, binary in (("short_ascii", vtk.VTK_SHORT, False),
                               ("short_binary", vtk.VTK_SHORT, True),
                               ("float_binary", vtk.VTK_FLOAT, True)):
        put("vtk_image", name + ".vtk",
            vtk_text(vtk.vtkStructuredPointsWriter, image((3, 2, 2), kind), binary))
    grid = vtk.vtkRectilinearGrid()
    grid.SetDimensions(2, 3, 2)
    for axis, values in ((grid.SetXCoordinates, (0, 1)), (grid.SetYCoordinates, (0, 0.5, 2)),
                         (grid.SetZCoordinates, (3, 1))):
        array = vtk.vtkDoubleArray()
        for v in values:
            array.InsertNextValue(v)
        axis(array)
    scalars = vtk.vtkShortArray()
    scalars.SetName("HU")
    for i in range(12):
        scalars.InsertNextValue(i * 100 - 300)
    grid.GetPointData().SetScalars(scalars)
    put("vtk_image", "rectilinear.vtk", vtk_text(vtk.vtkRectilinearGridWriter, grid, False))

    raw = struct.pack("<12h", *[i * 100 - 500 for i in range(12)])
    header = ("ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
              "CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = -1 0 2\n"
              "CenterOfRotation = 0 0 0\nAnatomicalOrientation = RAI\nElementSpacing = 0.5 0.5 1\n"
              "DimSize = 3 2 2\nElementType = MET_SHORT\n")
    put("metaimage", "raw_file.mha",
        (header + "ElementDataFile = image.raw").encode() + SEPARATOR + raw)
    put("metaimage", "local.mha", (header + "ElementDataFile = LOCAL\n").encode() + raw)
    rotated = header.replace("1 0 0 0 1 0 0 0 1", "0 1 0 -1 0 0 0 0 1").replace(
        "MET_SHORT", "MET_UCHAR").replace("DimSize = 3 2 2", "DimSize = 4 3 1")
    put("metaimage", "slice_uchar.mha",
        (rotated + "ElementDataFile = LOCAL\n").encode() + bytes(range(0, 240, 20)))

    put("scanco_isq", "short.isq", isq((3, 2, 2), (60, 40, 40), 4096,
                                       [i * 500 - 1000 for i in range(12)]))
    put("scanco_isq", "offset.isq", isq((2, 2, 1), (20, 20, 10), 8192, [0, 1, 2, 3], 1))
    put("scanco_aim", "v3_short.aim", aim(True, 0x20002, (3, 2, 2), (0.025, 0.025, 0.04),
                                          "Mu_Scaling                    8192\n"
                                          "HU: mu water                  0.5\n"
                                          "Density: unit                 mg HA/ccm\n",
                                          struct.pack("<12h", *[i * 1000 - 2000 for i in range(12)])))
    put("scanco_aim", "v2_char.aim", aim(False, 0x10001, (2, 2, 2), (0.05, 0.0625, 0.1), "",
                                         bytes([0, 1, 127, 128, 255, 10, 20, 30])))
    pairs = bytes([3, 7, 4, 9, 10, 1])
    put("scanco_aim", "v3_pairs.aim", aim(True, 0x80002, (5, 2, 1), (0.01, 0.01, 0.01), "",
                                          struct.pack("<Q", len(pairs) + 8) + pairs))
    put("scanco_aim", "v2_bits.aim", aim(False, 0x60001, (3, 3, 2), (0.01, 0.01, 0.01), "",
                                         bytes([0x01, 0x10, 0x01, 0x00, 0x00])))
    scanco_rescale_seeds()

    ply_seeds()
    source_reason_seeds()
    dicom_seeds()
    dicom_decode_seeds()
    dicom_guard_seeds()
    dicom_codec_seeds()
    dicom_bits_seeds()
    dicom_header_seeds()
    dicom_frame_header_seeds()
    dicom_two_value_seeds()


def isq(dims, phys, mu, voxels, data_offset=0, data_type=3):
    h = bytearray(512 * (data_offset + 1))
    h[0:16] = b"CTDATA-HEADER_V1"
    struct.pack_into("<i", h, 16, data_type)
    for i in range(3):
        struct.pack_into("<i", h, 44 + 4 * i, dims[i])
        struct.pack_into("<i", h, 56 + 4 * i, phys[i])
    struct.pack_into("<i", h, 88, mu)
    h[508] = data_offset & 0xFF
    h[509] = (data_offset >> 8) & 0xFF
    return bytes(h) + struct.pack("<%dh" % len(voxels), *voxels)


def scanco_rescale_seeds():
    """Scout views, rescales beyond the stored type (negative units from
    unsigned voxels, grey values above a byte's range, a calibration beyond
    short), a rescale that is no number, and AIM blocks placed in the scan."""
    put("scanco_isq", "scout_type9.isq", isq((3, 2, 1), (60000, 40000, 500), 1, [7] * 6,
                                             data_type=9))
    put("scanco_isq", "scout_flat.isq", isq((3, 2, 1), (60, 40, 0), 1, [7] * 6))
    calibrated = bytearray(isq((2, 2, 1), (200, 200, 100), 1, [], 3))
    struct.pack_into("<i", calibrated, 512 + 24, 2)
    calibrated[512 + 8:512 + 24] = b"Calibration     "
    calibrated[1024 + 664:1024 + 672] = vax_g(2.5)
    calibrated[1024 + 672:1024 + 680] = vax_g(-50.0)
    put("scanco_isq", "calibrated_beyond_short.isq",
        bytes(calibrated) + struct.pack("<4h", 100, -3, 20000, -20000))
    below_water = "Mu_Scaling                    8192\nHU: mu water                  0.2409\n"
    put("scanco_aim", "v3_ushort_below_water.aim",
        aim(True, 0x170002, (4, 1, 1), (0.01, 0.01, 0.01), below_water,
            struct.pack("<4H", 0, 1000, 2000, 65535)))
    put("scanco_aim", "v3_uchar_grey.aim",
        aim(True, 0x160001, (4, 1, 1), (0.01, 0.01, 0.01),
            "Mu_Scaling  100\nHU: mu water  0.5\n", bytes([0, 50, 100, 255])))
    put("scanco_aim", "v3_int_beyond.aim",
        aim(True, 0x30004, (3, 1, 1), (0.01, 0.01, 0.01), "Density: slope  4\n",
            struct.pack("<3i", 2000000000, -5, 7)))
    put("scanco_aim", "v3_nan_slope.aim",
        aim(True, 0x20002, (2, 1, 1), (0.01, 0.01, 0.01), "Density: slope  nan\n",
            struct.pack("<2h", 1, 2)))
    put("scanco_aim", "v3_cropped.aim",
        aim(True, 0x170002, (3, 2, 2), (0.025, 0.03, 0.04), below_water,
            struct.pack("<12H", *[i * 500 for i in range(12)]), (3, 2, 1)))
    put("scanco_aim", "v2_cropped.aim",
        aim(False, 0x10001, (2, 2, 2), (0.05, 0.05, 0.1), "", bytes(range(8)), (-4, 0, 10)))


def vax_g(value):
    bits = struct.unpack("<Q", struct.pack("<d", value * 4.0))[0]
    return struct.pack("<4H", *[(bits >> (48 - 16 * w)) & 0xFFFF for w in range(4)])


def vax_f(value):
    bits = struct.unpack("<I", struct.pack("<f", value * 4.0))[0]
    return struct.pack("<HH", bits >> 16, bits & 0xFFFF)


def aim(v3, code, dims, sizes, log, data, position=(0, 0, 0)):
    step = 8 if v3 else 4
    pre = 24 if v3 else 20
    structure = 280 if v3 else 140
    start = 16 + pre if v3 else pre
    f = bytearray(start + structure)
    if v3:
        f[0:16] = b"AIMDATA_V030   \0"
        struct.pack_into("<QQQ", f, 16, pre, structure, len(log))
    else:
        struct.pack_into("<III", f, 0, pre, structure, len(log))
    at = start + (12 if v3 else 20)
    struct.pack_into("<I", f, at, code)
    for i in range(3):
        struct.pack_into("<q" if v3 else "<i", f, at + 4 + i * step, position[i])
        struct.pack_into("<i", f, at + 4 + (3 + i) * step, dims[i])
        where = at + 4 + (21 + i) * step
        if v3:
            struct.pack_into("<i", f, where, int(round(sizes[i] * 1e6)))
        else:
            f[where:where + 4] = vax_f(sizes[i])
    return bytes(f) + log.encode() + data


def ply_seeds():
    sphere = vtk.vtkSphereSource()
    sphere.SetThetaResolution(4)
    sphere.SetPhiResolution(3)
    sphere.Update()
    surface = sphere.GetOutput()
    points = surface.GetNumberOfPoints()
    full = struct.pack("<%dd" % points, *[100.0 * i for i in range(points)])
    half = struct.pack("<%dd" % (points // 2), *[50.0 * i for i in range(points // 2)])
    for name, binary in (("ascii", False), ("binary", True)):
        ply = vtk_text(vtk.vtkPLYWriter, surface, binary)
        put("ply_stradview", name + "_full.ply", ply + SEPARATOR + full)
        put("ply_stradview", name + "_header.ply", ply + SEPARATOR + bytes(256) + full)
    put("ply_stradview", "ascii_half.ply",
        vtk_text(vtk.vtkPLYWriter, surface, False) + SEPARATOR + bytes(256) + half)


def source_reason_seeds():
    """CT sources refused or warned for a reason of their own: a MetaImage of
    three channels and one of a single slice, a VTK structured grid and an
    image of zero spacing, a PLY without faces, and Stradview values whose
    size fits two forms (63 and 64 points) or a form for another surface."""
    header = ("ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
              "DimSize = 2 2 2\nElementNumberOfChannels = 3\nElementType = MET_UCHAR\n"
              "ElementDataFile = LOCAL\n")
    put("metaimage", "channels_three.mha", header.encode() + bytes(range(24)))
    header = ("ObjectType = Image\nNDims = 2\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
              "Offset = 1 2\nElementSpacing = 0.5 0.5\nDimSize = 3 3\nElementType = MET_SHORT\n"
              "ElementDataFile = LOCAL\n")
    put("metaimage", "slice_ndims2.mha",
        header.encode() + struct.pack("<9h", *[i * 100 - 400 for i in range(9)]))

    grid = vtk.vtkStructuredGrid()
    grid.SetDimensions(2, 2, 2)
    points = vtk.vtkPoints()
    for c in range(8):
        points.InsertNextPoint(c & 1, (c >> 1) & 1, ((c >> 2) & 1) + 0.25 * (c & 1))
    grid.SetPoints(points)
    scalars = vtk.vtkShortArray()
    scalars.SetName("HU")
    for i in range(8):
        scalars.InsertNextValue(i * 100)
    grid.GetPointData().SetScalars(scalars)
    put("vtk_image", "structured_grid.vtk", vtk_text(vtk.vtkStructuredGridWriter, grid, False))
    flat = image((3, 2, 2), vtk.VTK_SHORT)
    flat.SetSpacing(0.5, 0.5, 0.0)
    put("vtk_image", "zero_spacing.vtk", vtk_text(vtk.vtkStructuredPointsWriter, flat, True))

    square = vtk.vtkPolyData()
    corners = vtk.vtkPoints()
    for p in ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)):
        corners.InsertNextPoint(*p)
    square.SetPoints(corners)
    put("ply_stradview", "vertices_only.ply",
        vtk_text(vtk.vtkPLYWriter, square, False) + SEPARATOR + struct.pack("<4d", 1, 2, 3, 4))

    def values(count, start=0.0):
        return struct.pack("<%dd" % count, *[start + 10.0 * i for i in range(count)])

    plane = vtk.vtkPlaneSource()
    plane.SetResolution(7, 7)
    plane.Update()
    sphere = vtk.vtkSphereSource()
    sphere.SetThetaResolution(61)
    sphere.SetPhiResolution(3)
    sphere.Update()
    ring = vtk.vtkPlaneSource()
    ring.SetResolution(9, 9)
    ring.Update()
    for name, surface in (("64", plane.GetOutput()), ("63", sphere.GetOutput())):
        points = surface.GetNumberOfPoints()
        assert points == int(name)
        ply = vtk_text(vtk.vtkPLYWriter, surface, True)
        # Written as the full form without header, the size of the half form.
        put("ply_stradview", "two_forms_%s.ply" % name, ply + SEPARATOR + values(points))
    # 82 values on a surface of 100 points: the size of its half form.
    assert ring.GetOutput().GetNumberOfPoints() == 100
    put("ply_stradview", "other_surface.ply",
        vtk_text(vtk.vtkPLYWriter, ring.GetOutput(), False) + SEPARATOR + values(82))


def dicom_dump(rows, columns, signed, bits, raw):
    return ("(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n"
            "(0008,0016) UI =CTImageStorage\n"
            "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.2.1]\n"
            "(0008,0060) CS [CT]\n"
            "(0008,103e) LO [Thorax]\n"
            "(0010,0010) PN [DOE^JANE]\n"
            "(0018,0050) DS [2.5]\n"
            "(0020,000d) UI [1.2.826.0.1.3680043.9.7777.1]\n"
            "(0020,000e) UI [1.2.826.0.1.3680043.9.7777.1.1]\n"
            "(0020,0012) IS [1]\n"
            "(0020,0013) IS [1]\n"
            "(0020,0032) DS [-4\\2\\10]\n"
            "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n"
            "(0028,0002) US 1\n"
            "(0028,0004) CS [MONOCHROME2]\n"
            "(0028,0010) US %d\n"
            "(0028,0011) US %d\n"
            "(0028,0030) DS [1.5\\0.5]\n"
            "(0028,0100) US 16\n"
            "(0028,0101) US %d\n"
            "(0028,0102) US %d\n"
            "(0028,0103) US %d\n"
            "(0028,1052) DS [-1024]\n"
            "(0028,1053) DS [1]\n"
            "(7fe0,0010) OW =%s\n") % (rows, columns, bits, bits - 1, 1 if signed else 0, raw)


def dicom_seeds():
    if shutil.which("dump2dcm") is None:
        print("dump2dcm missing: no DICOM seeds", file=sys.stderr)
        return
    rows, columns = 4, 6
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "pixels.raw")
        with open(raw, "wb") as f:
            f.write(struct.pack("<%dH" % (rows * columns),
                                *[1024 + 40 * i for i in range(rows * columns)]))
        dump = os.path.join(tmp, "slice.dump")
        with open(dump, "w") as f:
            f.write(dicom_dump(rows, columns, False, 12, raw))
        for syntax in ("+te", "+ti", "+tb"):
            out = os.path.join(tmp, "slice" + syntax + ".dcm")
            subprocess.run(["dump2dcm", syntax, dump, out], check=True)
            put("dicom_slice", "uncompressed" + syntax.replace("+", "_") + ".dcm", read(out))
        source = os.path.join(tmp, "slice+te.dcm")
        # Encoders of both libraries; dcmtk's write a filled offset table.
        encoders = [("jpeg", ["gdcmconv", "--jpeg"]),
                    ("rle", ["gdcmconv", "--rle"]),
                    ("jpegls", ["gdcmconv", "--jpegls"]),
                    ("j2k", ["gdcmconv", "--j2k"]),
                    ("dcmtk_rle_offsets", ["dcmcrle", "+ot"]),
                    ("dcmtk_jpegls_offsets", ["dcmcjpls", "+ot"]),
                    ("dcmtk_jpeg_offsets", ["dcmcjpeg", "+e1"]),
                    # An icon encapsulated as the image is.
                    ("rle_icon", ["gdcmconv", "--rle", "--generate-icon", "--compress-icon"]),
                    # A data set without meta header, in explicit VR.
                    ("raw_explicit", ["dcmconv", "-F", "+te"])]
        for name, command in encoders:
            if shutil.which(command[0]) is None:
                continue
            out = os.path.join(tmp, name + ".dcm")
            if subprocess.run(command + [source, out],
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                continue
            data = read(out)
            put("dicom_slice", name + ".dcm", data)
            # Encapsulated pixel data written with VR OW.
            at = data.rfind(b"\xe0\x7f\x10\x00OB")
            if at >= 0:
                put("dicom_slice", name + "_ow.dcm",
                    data[:at + 4] + b"OW" + data[at + 6:])
        dicom_dose_seed(tmp)
        dicom_multiframe_seeds(tmp, rows, columns)
        dicom_value_seeds(tmp, raw, rows, columns)


def dicom_value_seeds(tmp, raw, rows, columns):
    """Slices skipped at the scan for a pixel spacing or rescale that cannot
    be read, and slices that map with a warning."""
    plain = dicom_dump(rows, columns, False, 12, raw)
    spacing = "(0028,0030) DS [1.5\\0.5]\n"
    changes = (("spacing_unreadable", spacing, "(0028,0030) DS [abc]\n"),
               ("spacing_one_value", spacing, "(0028,0030) DS [1.5]\n"),
               ("spacing_none", spacing, ""),
               ("slope_zero", "(0028,1053) DS [1]", "(0028,1053) DS [0]"),
               ("intercept_two_values", "(0028,1052) DS [-1024]",
                "(0028,1052) DS [-1024\\2]"),
               ("tilt_written", "(0018,0050) DS [2.5]\n",
                "(0018,0050) DS [2.5]\n(0018,1120) DS [0.3]\n"))
    for name, old, new in changes:
        dump = os.path.join(tmp, name + ".dump")
        with open(dump, "w") as f:
            f.write(plain.replace(old, new))
        out = os.path.join(tmp, name + ".dcm")
        subprocess.run(["dump2dcm", "+te", dump, out], check=True)
        put("dicom_slice", name + ".dcm", read(out))


def dicom_multiframe_seeds(tmp, rows, columns):
    """Three frames in one file: stepped by the spacing between slices, and
    as an enhanced CT object placed by its functional groups."""
    frames = 3
    raw = os.path.join(tmp, "frames.raw")
    with open(raw, "wb") as f:
        f.write(struct.pack("<%dH" % (frames * rows * columns),
                            *[1024 + 40 * i for i in range(frames * rows * columns)]))
    plain = dicom_dump(rows, columns, False, 12, raw).replace(
        "(0028,0010)", "(0028,0008) IS [%d]\n(0028,0010)" % frames)
    spaced = plain.replace("(0018,0050) DS [2.5]\n",
                           "(0018,0050) DS [2.5]\n(0018,0088) DS [2.5]\n")
    geometry = ("(0020,0032)", "(0020,0037)", "(0028,0030)", "(0028,1052)", "(0028,1053)")
    lines = [line for line in plain.splitlines()
             if not line.startswith(geometry) and not line.startswith("(7fe0,0010)")]
    lines = [line.replace("=CTImageStorage", "=EnhancedCTImageStorage") for line in lines]

    def sequence(tag, items):
        out = ["%s SQ (Sequence with undefined length)" % tag]
        for item in items:
            out += ["(fffe,e000) na (Item with undefined length)"] + item
            out += ["(fffe,e00d) na (ItemDelimitationItem)"]
        return out + ["(fffe,e0dd) na (SequenceDelimitationItem)"]

    lines += sequence("(5200,9229)", [
        sequence("(0020,9116)", [["(0020,0037) DS [1\\0\\0\\0\\1\\0]"]])
        + sequence("(0028,9110)", [["(0028,0030) DS [1.5\\0.5]"]])
        + sequence("(0028,9145)", [["(0028,1052) DS [-1024]", "(0028,1053) DS [1]"]])])
    lines += sequence("(5200,9230)", [
        sequence("(0020,9113)", [["(0020,0032) DS [-4\\2\\%g]" % (10 + 2.5 * f)]])
        for f in (2, 0, 1)])
    enhanced = "\n".join(lines) + "\n(7fe0,0010) OW =%s\n" % raw
    # Without its pixel spacing: refused.
    unmeasured = enhanced.replace("(0028,0030) DS [1.5\\0.5]", "(0018,0050) DS [2.5]")
    for name, text in (("frames_spacing", spaced), ("enhanced_frames", enhanced),
                       ("enhanced_no_spacing", unmeasured)):
        dump = os.path.join(tmp, name + ".dump")
        with open(dump, "w") as f:
            f.write(text)
        out = os.path.join(tmp, name + ".dcm")
        subprocess.run(["dump2dcm", "+te", dump, out], check=True)
        put("dicom_slice", name + ".dcm", read(out))
        # In JPEG-LS, each frame in two fragments.
        coded = os.path.join(tmp, name + "_jpegls.dcm")
        if name != "enhanced_no_spacing" and shutil.which("dcmcjpls") and subprocess.run(
                ["dcmcjpls", out, coded], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0:
            put("dicom_slice", name + "_jpegls_split.dcm", split_frames(read(coded)))
        # Deflated: GDCM cannot seek in the data set.
        deflated = os.path.join(tmp, name + "_deflated.dcm")
        if shutil.which("dcmconv") and subprocess.run(
                ["dcmconv", "+td", out, deflated],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            put("dicom_slice", name + "_deflated.dcm", read(deflated))


def dicom_dose_seed(tmp):
    """An RT dose grid that reaches an assertion in GDCM's image reader."""
    raw = os.path.join(tmp, "dose.raw")
    with open(raw, "wb") as f:
        f.write(struct.pack("<100I", *range(0, 100000, 1000)))
    dump = os.path.join(tmp, "dose.dump")
    with open(dump, "w") as f:
        f.write("(0008,0016) UI =RTDoseStorage\n"
                "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.5.1]\n"
                "(0008,0060) CS [RTDOSE]\n"
                "(0020,000d) UI [1.2.826.0.1.3680043.9.7777.1]\n"
                "(0020,000e) UI [1.2.826.0.1.3680043.9.7777.5]\n"
                "(0020,0032) DS [-4\\2\\10]\n"
                "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n"
                "(0028,0002) US 1\n"
                "(0028,0004) CS [MONOCHROME2]\n"
                "(0028,0008) IS [1]\n"
                "(0028,0009) AT (3004,000c)\n"
                "(0028,0010) US 10\n"
                "(0028,0011) US 10\n"
                "(0028,0030) DS [2\\2]\n"
                "(0028,0100) US 32\n"
                "(0028,0101) US 32\n"
                "(0028,0102) US 31\n"
                "(0028,0103) US 0\n"
                "(3004,000c) DS [0]\n"
                "(3004,000e) DS [1e-05]\n"
                "(7fe0,0010) OW =%s\n" % raw)
    out = os.path.join(tmp, "dose.dcm")
    subprocess.run(["dump2dcm", "+ti", dump, out], check=True)
    put("dicom_slice", "rt_dose.dcm", read(out))


def ramp_pixels(tmp, rows, columns):
    """A file of rows x columns 16-bit pixels rising from 1024 by 7."""
    raw = os.path.join(tmp, "pixels.raw")
    with open(raw, "wb") as f:
        f.write(struct.pack("<%dH" % (rows * columns),
                            *[1024 + 7 * i for i in range(rows * columns)]))
    return raw


def ramp_slice(tmp, rows, columns):
    """tmp/plain.dcm: a slice of the ramp pixels (12 bits stored), by dump2dcm."""
    plain = os.path.join(tmp, "plain.dcm")
    with open(plain + ".dump", "w") as f:
        f.write(dicom_dump(rows, columns, False, 12, ramp_pixels(tmp, rows, columns)))
    subprocess.run(["dump2dcm", "+te", plain + ".dump", plain], check=True)
    return plain


def dicom_decode_seeds():
    """Members the scan skips: JPEG 2000 main headers the decoder fails on
    (one split between two fragments), an unknown colour model (plain and
    enhanced), and a deflated data set whose private value claims more than
    the image needs."""
    if shutil.which("dump2dcm") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        raw = ramp_pixels(tmp, rows, columns)
        text = dicom_dump(rows, columns, False, 12, raw)
        for name, dump, syntax in (
                ("plain", text, "+te"),
                ("unknown_photometric", text.replace("[MONOCHROME2]", "[FOO]"), "+te"),
                ("deflated_long_value", text.replace(
                    "(0010,0010)", "(0009,0010) LO [ACME]\n(0009,1010) OB 00\\00\n(0010,0010)"),
                 "+td")):
            path = os.path.join(tmp, name + ".dcm")
            with open(path + ".dump", "w") as f:
                f.write(dump)
            subprocess.run(["dump2dcm", syntax, path + ".dump", path], check=True)
            data = read(path)
            if syntax == "+td":
                # The private value's length claims 1.5 GiB.
                start = 144 + struct.unpack("<I", data[140:144])[0]
                plain = zlib.decompress(data[start:], -15)
                at = plain.find(b"\x09\x00\x10\x10OB")
                plain = plain[:at + 8] + struct.pack("<I", 3 << 29) + plain[at + 12:]
                packer = zlib.compressobj(9, zlib.DEFLATED, -15)
                data = data[:start] + packer.compress(plain) + packer.flush()
            if name != "plain":
                put("dicom_slice", name + ".dcm", data)
        enhanced = read(os.path.join(CORPUS, "dicom_slice", "enhanced_frames.dcm"))
        at = enhanced.find(b"MONOCHROME2 ")
        put("dicom_slice", "enhanced_unknown_photometric.dcm",
            enhanced[:at - 2] + b"\x04\x00FOO " + enhanced[at + 12:])
        found = j2k_coding_style(tmp, os.path.join(tmp, "plain.dcm"))
        if found is None:
            return
        data, cod = found
        put("dicom_slice", "j2k_coding_style_as_comment.dcm",
            data[:cod + 1] + b"\x64" + data[cod + 2:])
        put("dicom_slice", "j2k_forty_levels.dcm", data[:cod + 9] + b"\x28" + data[cod + 10:])
        # The frame in two fragments, split before the end of the coding style
        # segment (fragments are of even length).
        table = data.find(b"\xe0\x7f\x10\x00OB") + 12
        start = table + 8 + struct.unpack("<I", data[table + 4:table + 8])[0] + 8
        length = struct.unpack("<I", data[start - 4:start])[0]
        first = (cod + 7 - start) // 2 * 2
        put("dicom_slice", "j2k_split_in_main_header.dcm",
            data[:start - 4] + struct.pack("<I", first) + data[start:start + first]
            + b"\xfe\xff\x00\xe0" + struct.pack("<I", length - first) + data[start + first:])


def j2k_coding_style(tmp, plain):
    """The slice `plain` in JPEG 2000 by gdcmconv, and the offset of its
    coding style segment (after SOC and SIZ); None without gdcmconv or when
    the stream is laid out otherwise."""
    if shutil.which("gdcmconv") is None:
        return None
    j2k = os.path.join(tmp, "j2k.dcm")
    if subprocess.run(["gdcmconv", "--j2k", plain, j2k],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return None
    data = read(j2k)
    soc = data.find(b"\xff\x4f\xff\x51")
    cod = soc + 4 + struct.unpack(">H", data[soc + 4:soc + 6])[0]
    if soc < 0 or data[cod:cod + 2] != b"\xff\x52":
        return None
    return data, cod


def single_bit_slice(tmp, rows, columns, signed, syntax, pixel_representation=None):
    """A slice of rows x columns single-bit pixels written by dump2dcm in
    `syntax`, PixelRepresentation as `signed` gives it unless given as text."""
    bits = os.path.join(tmp, "bits.raw")
    with open(bits, "wb") as f:
        f.write(bytes([0x55, 0xaa]) * (rows * columns // 16))
    path = os.path.join(tmp, "bits.dcm")
    text = dicom_dump(rows, columns, signed, 1, bits).replace(
        "(0028,0100) US 16", "(0028,0100) US 1")
    if pixel_representation is not None:
        text = text.replace("(0028,0103) US %d" % int(signed),
                            "(0028,0103) US " + pixel_representation)
    with open(path + ".dump", "w") as f:
        f.write(text)
    subprocess.run(["dump2dcm", syntax, path + ".dump", path], check=True)
    return read(path)


def dicom_guard_seeds():
    """A deflated slice of signed single-bit pixels, which the scan skips
    (GDCM's pixel format would fail an assertion), and JPEG 2000 members the
    scan skips: code blocks in the high-throughput style, and a coding style
    segment that runs past the frame's data."""
    if shutil.which("dump2dcm") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        put("dicom_slice", "deflated_signed_single_bit.dcm",
            single_bit_slice(tmp, rows, columns, True, "+td"))
        if shutil.which("gdcmconv") is None:
            return
        raw = ramp_pixels(tmp, rows, columns)
        plain = os.path.join(tmp, "plain.dcm")
        with open(plain + ".dump", "w") as f:
            f.write(dicom_dump(rows, columns, False, 12, raw))
        subprocess.run(["dump2dcm", "+te", plain + ".dump", plain], check=True)
        found = j2k_coding_style(tmp, plain)
        if found is None:
            return
        data, cod = found
        put("dicom_slice", "j2k_high_throughput_blocks.dcm",
            data[:cod + 12] + bytes([data[cod + 12] | 0x40]) + data[cod + 13:])
        put("dicom_slice", "j2k_coding_style_past_data.dcm",
            data[:cod + 2] + b"\xff\xf0" + data[cod + 4:])


def packed_twelve_bits(tmp, rows, columns):
    """A file of the ramp's rows x columns values packed 12 bits a value (3
    bytes for every 2, the last 3 half used for an odd count), padded to an
    even length."""
    values = [1024 + 7 * i for i in range(rows * columns)] + [0]
    packed = bytearray()
    for first, second in zip(values[0::2], values[1::2]):
        packed += bytes([first & 0xFF, (first >> 8) | ((second & 0xF) << 4), second >> 4])
    packed = packed[:(3 * rows * columns + 1) // 2]
    raw = os.path.join(tmp, "packed.raw")
    with open(raw, "wb") as f:
        f.write(packed + b"\0" * (len(packed) % 2))
    return raw


def dicom_codec_seeds():
    """A deflated slice of 12 bits allocated over 16-bit values, which the
    scan skips (GDCM's raw decoder would fail an assertion), a slice of an
    odd count of packed 12-bit values with a pad byte, which maps, and a
    JPEG-LS slice with four bytes of its entropy-coded data zeroed, on which
    the decoder fails."""
    if shutil.which("dump2dcm") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        raw = ramp_pixels(tmp, rows, columns)
        text = dicom_dump(rows, columns, False, 12, raw)
        twelve = os.path.join(tmp, "twelve.dcm")
        with open(twelve + ".dump", "w") as f:
            f.write(text.replace("(0028,0100) US 16", "(0028,0100) US 12"))
        subprocess.run(["dump2dcm", "+td", twelve + ".dump", twelve], check=True)
        put("dicom_slice", "deflated_twelve_bits_allocated.dcm", read(twelve))
        packed = os.path.join(tmp, "packed.dcm")
        with open(packed + ".dump", "w") as f:
            f.write(dicom_dump(3, 5, False, 12, packed_twelve_bits(tmp, 3, 5))
                    .replace("(0028,0100) US 16", "(0028,0100) US 12"))
        subprocess.run(["dump2dcm", "+te", packed + ".dump", packed], check=True)
        put("dicom_slice", "packed_twelve_bits_padded.dcm", read(packed))
        if shutil.which("gdcmconv") is None:
            return
        plain = os.path.join(tmp, "plain.dcm")
        with open(plain + ".dump", "w") as f:
            f.write(text)
        subprocess.run(["dump2dcm", "+te", plain + ".dump", plain], check=True)
        jpegls = os.path.join(tmp, "jpegls.dcm")
        if subprocess.run(["gdcmconv", "--jpegls", plain, jpegls],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return
        data = read(jpegls)
        scan = data.find(b"\xff\xda")
        start = scan + 2 + struct.unpack(">H", data[scan + 2:scan + 4])[0]
        if scan < 0 or start + 4 >= data.rfind(b"\xff\xd9"):
            return
        put("dicom_slice", "jpegls_scan_data_zeroed.dcm",
            data[:start] + b"\0" * 4 + data[start + 4:])


def split_frames(data):
    """Each frame (one fragment) of encapsulated pixel data in two fragments,
    split halfway at an even offset, the offset table following them."""
    begin = data.rfind(b"\xe0\x7f\x10\x00OB") + 12
    at, items = begin, []
    while data[at:at + 4] == b"\xfe\xff\x00\xe0":
        length = struct.unpack("<I", data[at + 4:at + 8])[0]
        items.append(data[at + 8:at + 8 + length])
        at += 8 + length
    table, frames, offset = items[0], [], 0
    for frame in items[1:]:
        half = len(frame) // 4 * 2
        frames += [frame[:half], frame[half:]]
    offsets = []
    for i, part in enumerate(frames):
        if i % 2 == 0:
            offsets.append(offset)
        offset += 8 + len(part)
    table = struct.pack("<%dI" % len(offsets), *offsets) if table else b""
    return data[:begin] + b"".join(b"\xfe\xff\x00\xe0" + struct.pack("<I", len(i)) + i
                                   for i in [table] + frames) + data[at:]


def dicom_fragment(data):
    """Where the first frame fragment's value starts, and its length."""
    table = data.rfind(b"\xe0\x7f\x10\x00OB") + 12
    start = table + 8 + struct.unpack("<I", data[table + 4:table + 8])[0] + 8
    return start, struct.unpack("<I", data[start - 4:start])[0]


def thirty_one_bits_slice(tmp, rows, columns, bits_stored):
    """An uncompressed slice of rows x columns 32-bit values, BitsStored
    `bits_stored` (text), HighBit 12."""
    wide = os.path.join(tmp, "wide.raw")
    with open(wide, "wb") as f:
        f.write(struct.pack("<%dI" % (rows * columns),
                            *[1024 + 7 * i for i in range(rows * columns)]))
    path = os.path.join(tmp, "wide.dcm")
    with open(path + ".dump", "w") as f:
        f.write(dicom_dump(rows, columns, False, 12, wide)
                .replace("(0028,0100) US 16", "(0028,0100) US 32")
                .replace("(0028,0101) US 12", "(0028,0101) US " + bits_stored)
                .replace("(0028,0102) US 11", "(0028,0102) US 12"))
    subprocess.run(["dump2dcm", "+te", path + ".dump", path], check=True)
    return read(path)


def dicom_bits_seeds():
    """Slices the scan skips for pixel attributes GDCM's decoders fail on (31
    bits stored with HighBit 12 in 32 allocated, a JPEG frame of 32 bits
    allocated) and for a JPEG frame zero-filled from half way through its
    entropy-coded data (its end marker gone), and frames whose decoders fail
    without a reason: a JPEG 2000 frame cut to seven eighths (the item length
    mended), a JPEG-LS frame whose preset parameters name no type."""
    if shutil.which("dump2dcm") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        put("dicom_slice", "bits_stored_31_high_bit_12.dcm",
            thirty_one_bits_slice(tmp, rows, columns, "31"))
        if shutil.which("gdcmconv") is None:
            return
        plain = ramp_slice(tmp, rows, columns)
        coded = {}
        for name in ("jpeg", "j2k", "jpegls"):
            out = os.path.join(tmp, name + ".dcm")
            if subprocess.run(["gdcmconv", "--" + name, plain, out],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                coded[name] = read(out)
        if "jpeg" in coded:
            data = coded["jpeg"]
            at = data.rfind(b"\x28\x00\x00\x01US\x02\x00") + 8
            put("dicom_slice", "jpeg_bits_allocated_32.dcm",
                data[:at] + struct.pack("<H", 32) + data[at + 2:])
            start, length = dicom_fragment(data)
            scan = data.find(b"\xff\xda", start)
            entropy = scan + 2 + struct.unpack(">H", data[scan + 2:scan + 4])[0]
            middle = (entropy + start + length) // 2
            put("dicom_slice", "jpeg_zero_filled.dcm",
                data[:middle] + b"\0" * (start + length - middle) + data[start + length:])
        if "j2k" in coded:
            data = coded["j2k"]
            start, length = dicom_fragment(data)
            kept = length * 7 // 16 * 2
            put("dicom_slice", "j2k_cut_short.dcm",
                data[:start - 4] + struct.pack("<I", kept) + data[start:start + kept]
                + data[start + length:])
        if "jpegls" in coded:
            data = coded["jpegls"]
            preset = data.find(b"\xff\xf8", dicom_fragment(data)[0])
            if preset >= 0:
                put("dicom_slice", "jpegls_preset_type_zero.dcm",
                    data[:preset + 4] + b"\0" + data[preset + 5:])


def dicom_header_seeds():
    """Frames whose headers are damaged past what the scan reads, on which
    the decoders fail after GDCM's codecs allocated for them: a JPEG 2000
    tile-part of a tile the image does not have, a JPEG 2000 coding style
    that declares precinct sizes it does not hold, a JPEG-LS scan header of
    an interleave mode no stream has."""
    if shutil.which("dump2dcm") is None or shutil.which("gdcmconv") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        plain = ramp_slice(tmp, rows, columns)
        found = j2k_coding_style(tmp, plain)
        if found is not None:
            data, cod = found
            tile = data.find(b"\xff\x90", cod)
            put("dicom_slice", "j2k_tile_part_of_no_tile.dcm",
                data[:tile + 4] + b"\xff\x00" + data[tile + 6:])
            put("dicom_slice", "j2k_precincts_not_held.dcm",
                data[:cod + 4] + bytes([data[cod + 4] | 1]) + data[cod + 5:])
        jpegls = os.path.join(tmp, "jpegls.dcm")
        if subprocess.run(["gdcmconv", "--jpegls", plain, jpegls],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return
        data = read(jpegls)
        scan = data.find(b"\xff\xda", dicom_fragment(data)[0])
        put("dicom_slice", "jpegls_interleave_mode_three.dcm",
            data[:scan + 8] + b"\x03" + data[scan + 9:])


def dicom_frame_header_seeds():
    """Frames the scan sets aside, whose headers GDCM's codecs would stop on
    or read past: a JPEG frame (dcmtk's, with a JFIF segment) of JFIF version
    2.1, or whose first scan header gives Ah and Al 15 (a lossless frame),
    JPEG 2000 frames whose first tile-part header has SOT of length 11 or
    its SOD marker's first byte zeroed; and those GDCM reads: a JPEG frame
    in two fragments split inside its scan header, or with its end marker
    split over them, and a comment in the tile-part header, the tile-part's
    length mended."""
    if shutil.which("dump2dcm") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        plain = ramp_slice(tmp, rows, columns)
        jpeg = os.path.join(tmp, "jpeg.dcm")
        if shutil.which("dcmcjpeg") and subprocess.run(
                ["dcmcjpeg", plain, jpeg], stdout=subprocess.DEVNULL).returncode == 0:
            data = read(jpeg)
            jfif = data.find(b"\xff\xe0\x00\x10JFIF\x00", dicom_fragment(data)[0])
            if jfif >= 0:
                put("dicom_slice", "jpeg_jfif_version_2.dcm",
                    data[:jfif + 9] + b"\x02\x01" + data[jfif + 11:])
            start, length = dicom_fragment(data)
            scan = data.find(b"\xff\xda", start)
            if scan >= 0:
                end = scan + 2 + struct.unpack(">H", data[scan + 2:scan + 4])[0]
                put("dicom_slice", "jpeg_scan_header_lying.dcm",
                    data[:end - 1] + b"\xff" + data[end:])

                def fragments(frame, at):
                    """The frame in two fragments, the first `at` bytes long."""
                    return (data[:start - 8] + b"\xfe\xff\x00\xe0" + struct.pack("<I", at)
                            + frame[:at] + b"\xfe\xff\x00\xe0"
                            + struct.pack("<I", len(frame) - at) + frame[at:]
                            + data[start + length:])
                frame = data[start:start + length]
                put("dicom_slice", "jpeg_scan_header_split.dcm",
                    fragments(frame, (scan + 4 - start) // 2 * 2))
                # The end marker at an odd offset (by a segment of application
                # data), then a pad byte: the last fragment "D9 00".
                frame = frame.rstrip(b"\0")
                if len(frame) % 2 == 0:
                    frame = frame[:2] + b"\xff\xe1\x00\x03q" + frame[2:]
                frame += b"\0"
                put("dicom_slice", "jpeg_end_marker_split.dcm",
                    fragments(frame, len(frame) - 2))
        found = j2k_coding_style(tmp, plain)
        if found is None:
            return
        data, cod = found
        sot = data.find(b"\xff\x90", cod)
        if data[sot + 12:sot + 14] != b"\xff\x93":
            return
        put("dicom_slice", "j2k_sot_length_11.dcm", data[:sot + 3] + b"\x0b" + data[sot + 4:])
        put("dicom_slice", "j2k_sod_damaged.dcm", data[:sot + 12] + b"\x00" + data[sot + 13:])
        comment = b"\xff\x64\x00\x06\x00\x01ab"
        start, length = dicom_fragment(data)
        psot = struct.unpack(">I", data[sot + 6:sot + 10])[0] + len(comment)
        put("dicom_slice", "j2k_tile_part_comment.dcm",
            data[:start - 4] + struct.pack("<I", length + len(comment)) + data[start:sot + 6]
            + struct.pack(">I", psot) + data[sot + 10:sot + 12] + comment + data[sot + 12:])


def dicom_two_value_seeds():
    """Slices the scan skips for pixel attributes of two values, judged by the
    first as GDCM reads them: PixelRepresentation 1\\1 over single bits,
    BitsStored 31\\31 in 32 allocated, and an RLE slice whose icon has
    SamplesPerPixel 5\\5."""
    if shutil.which("dump2dcm") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        rows = columns = 16
        put("dicom_slice", "signed_single_bits_two_values.dcm",
            single_bit_slice(tmp, rows, columns, False, "+te", "1\\1"))
        put("dicom_slice", "bits_stored_31_two_values.dcm",
            thirty_one_bits_slice(tmp, rows, columns, "31\\31"))
        if shutil.which("gdcmconv") is None:
            return
        icon = os.path.join(tmp, "icon.dcm")
        if subprocess.run(["gdcmconv", "--rle", "--generate-icon", ramp_slice(tmp, rows, columns),
                           icon], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            return
        data = read(icon)
        # The icon's item of undefined length holds the last SamplesPerPixel.
        sequence = data.find(b"\x88\x00\x00\x02SQ\x00\x00" + b"\xff" * 4 + b"\xfe\xff\x00\xe0"
                             + b"\xff" * 4)
        at = data.rfind(b"\x28\x00\x02\x00US\x02\x00")
        if sequence < 0 or at < sequence:
            return
        put("dicom_slice", "rle_icon_five_samples_two_values.dcm",
            data[:at + 6] + b"\x04\x00\x05\x00\x05\x00" + data[at + 10:])


# ---- configurations ---------------------------------------------------------

def config_seeds():
    example = read(os.path.join(TOP, "Example", "config.xml"))
    put("config_xml", "example.xml", example)
    text = example.decode()
    three = (text.replace('IntervalsType="SINGLE" MinElasticity', 'IntervalsType="THREE" MinElasticity')
             .replace('<DENSITY_LIMITS Rho1="0" Rho2="0"/>', '<DENSITY_LIMITS Rho1="0.3" Rho2="1.2"/>')
             .replace('<DENSITY_INTERVAL_1 a="0" b="0" c="0"/>', '<DENSITY_INTERVAL_1 a="1" b="2000" c="1.2"/>')
             .replace('CalculationModality="HU"', 'CalculationModality="E"')
             .replace('ROCalibrationCorrectionIsActive="false"', 'ROCalibrationCorrectionIsActive="true"')
             .replace('ROWetConversionIsActive="false"', 'ROWetConversionIsActive="true"')
             .replace('RhoUsage="rhoQCT"', 'RhoUsage="rhoAsh"'))
    put("config_xml", "three_intervals.xml", three)
    # Equal bounds of 0: refused, MaxElasticity must be positive.
    put("config_xml", "bounds_zero.xml",
        text.replace('MinElasticity="1" MaxElasticity="30000"', 'MinElasticity="0" MaxElasticity="0"'))

    values = []
    for i in range(1, 33):
        if i in (3, 4, 15):
            values.append("1")
        elif i == 30:
            values.append("0")
        elif i == 31:
            values.append("4")
        else:
            values.append("%d.5" % i)
    put("config_legacy", "one_line.conf", " ".join(values) + "\n")
    put("config_legacy", "commented.conf",
        "# legacy configuration\n" + "".join(v + "\n#comment\n" for v in values))
    # Legal laws that map oddly (warned about): a flat calibration, a falling
    # law, a three-interval law with its limits reversed and its pieces apart.
    put("config_xml", "flat_calibration.xml", text.replace('ROSlope="0.000792"', 'ROSlope="0"'))
    put("config_xml", "negative_exponent.xml", text.replace('c="1.49"', 'c="-1.49"'))
    put("config_xml", "reversed_limits.xml",
        three.replace('Rho1="0.3" Rho2="1.2"', 'Rho1="1.2" Rho2="0.3"'))
    put("config_legacy", "flat_calibration.conf", " ".join(["0.5", "0"] + values[2:]) + "\n")
    config_slip_seeds(text, values)


def config_slip_seeds(text, values):
    """Slips of spelling, case, place and encoding that the readers refuse
    or warn about."""
    law = '<DENSITY_SINGLE_INTERVAL a="0" b="6850" c="1.49"/>'
    three = text.replace('IntervalsType="SINGLE" MinElasticity', 'IntervalsType="THREE" MinElasticity')
    slips = {
        "misspelled_element.xml": text.replace("<DENSITY_SINGLE_INTERVAL ", "<DENSITY_SINGLE_INTERVALL "),
        "lower_case_calibration.xml": text.replace("CT_DENSITOMETRIC_CALIBRATION",
                                                   "ct_densitometric_calibration"),
        "law_under_root.xml": text.replace(law, "").replace("<YOUNGMODULE", law + "<YOUNGMODULE"),
        "empty_root.xml": '<?xml version="1.0"?>\n<CONFIGURATION Version="2"/>\n',
        "selector_lower_case.xml": text.replace('IntervalsType="SINGLE" MinElasticity',
                                                'IntervalsType="single" MinElasticity'),
        "flag_upper_case.xml": text.replace('ROCalibrationCorrectionIsActive="false"',
                                            'ROCalibrationCorrectionIsActive="TRUE"'),
        "attribute_case.xml": text.replace("ROSlope=", "RoSlope="),
        "no_poisson.xml": text.replace(' PoissonRatio="0.3"', ""),
        "given_twice.xml": text.replace("<ADVANCED", '<YOUNGMODULE CalculationModality="E" '
                                        'StepsNumber="7"/>\n  <ADVANCED'),
        "unknown_element.xml": text.replace("<YOUNGMODULE", '<NOTES by="me"/>\n  <YOUNGMODULE'),
        "version1_rho.xml": three.replace('Version="2"', 'Version="1"')
                                 .replace('Rho1="0" Rho2="0"', 'Rho1="0.3" Rho2="1.2"'),
        "version1_both_pairs.xml": three.replace('Version="2"', 'Version="1"')
                                        .replace('Rho1="0" Rho2="0"',
                                                 'Rho1="0.3" Rho2="1.2" RhoAsh1="0.5" RhoAsh2="1.2"'),
        "poisson_out_of_range.xml": text.replace('PoissonRatio="0.3"', 'PoissonRatio="-1.5"'),
        "underflow.xml": text.replace('ROSlope="0.000792"', 'ROSlope="1e-400"'),
        "not_well_formed.xml": text.replace("<YOUNGMODULE CalculationModality",
                                            "<YOUNGMODULE <CalculationModality"),
    }
    for name, slip in sorted(slips.items()):
        assert slip != text, name
        put("config_xml", name, slip)

    line = " ".join(values) + "\n"
    put("config_legacy", "byte_order_mark.conf", b"\xef\xbb\xbf" + line.encode())
    put("config_legacy", "utf16.conf", b"\xff\xfe" + line.encode("utf-16-le"))
    put("config_legacy", "values_33.conf", line.rstrip("\n") + " 7\n")
    for number, value, name in ((4, "2", "correction_type_2"), (3, "-1", "flag_minus_1"),
                                (2, "1e-400", "underflow")):
        changed = list(values)
        changed[number - 1] = value
        put("config_legacy", name + ".conf", " ".join(changed) + "\n")


# ---- storage documents ------------------------------------------------------

def vtk_entry(data, writer_class):
    return vtk_text(writer_class, data, True)


def storage_seeds():
    poly = vtk.vtkSphereSource()
    poly.SetThetaResolution(3)
    poly.SetPhiResolution(3)
    poly.Update()
    surface = poly.GetOutput()
    tets = unstructured(vtk.VTK_TETRA, TET_POINTS, TET_CELLS)
    img = image((2, 2, 2), vtk.VTK_SHORT)
    entries = [
        ("scene.1.vtk", vtk_entry(surface, vtk.vtkPolyDataWriter)),
        ("scene.2.vtk", vtk_entry(tets, vtk.vtkUnstructuredGridWriter)),
        ("scene.3.vtk", vtk_entry(img, vtk.vtkStructuredPointsWriter)),
        # The encrypted item's entry: Base64 text (not a real cipher text).
        ("scene.4.vtk", b"U2FsdGVkX19zb21lIGJ5dGVzIG9mIGEgY2lwaGVyIHRleHQ=\n"),
    ]
    for name, compression in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", compression) as archive:
            for entry, data in entries:
                archive.writestr(zipfile.ZipInfo(entry, (2020, 1, 1, 0, 0, 0)), data, compression)
        put("data_vector_zip", name + ".zvtk", buffer.getvalue())
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for entry, data in entries[:3]:
            archive.writestr(zipfile.ZipInfo("scene.0/" + entry, (2020, 1, 1, 0, 0, 0)), data,
                             zipfile.ZIP_DEFLATED)
    put("data_vector_zip", "in_folder.zvtk", buffer.getvalue())

    put("kdx_storage", "surface.kdx", kdx(SURFACE_NODE))
    put("kdx_storage", "volume.kdx", kdx(VOLUME_NODE))
    put("kdx_storage", "both.kdx", kdx(SURFACE_NODE + VOLUME_NODE.replace('Id="2"', 'Id="3"')))


# The layout ruvoVMEStorage writes (pretty-printed with carriage returns).
ITEM = """<VItem Type="ruvoVMEItemVTK"><URL>{url}</URL><Id>{id}</Id><DataType>{type}</DataType>\
<TimeStamp>{time}</TimeStamp><Crypting>false</Crypting><Bounds>0 1 0 1 0 1 </Bounds>\
<TagArray NumberOfTags="1" Type="ruvoTagArray"><Name></Name>\
<TItem Mult="1" Name="MD5Checksum" Type="STR"><TItem><TC>8A8C7DE9CEAC78D57E87AAF1CA9CF766</TC>\
</TItem></TItem></TagArray></VItem>"""

SURFACE_NODE = """<Node Crypting="0" ExpandedVME="0" Id="1" Name="surface" Type="ruvoVMESurface">\
<Attributes NumberOfItems="2"><Item Type="qxaMaterial"><Name>MaterialAttributes</Name>\
<MaterialName>bone</MaterialName><Value>1</Value><Ambient0>1</Ambient0><Ambient1>1</Ambient1>\
<Ambient2>1</Ambient2><AmbientIntensity>0</AmbientIntensity><Diffuse0>0.87</Diffuse0>\
<Diffuse1>0.33</Diffuse1><Diffuse2>0.33</Diffuse2><DiffuseIntensity>1</DiffuseIntensity>\
<Specular0>1</Specular0><Specular1>1</Specular1><Specular2>1</Specular2>\
<SpecularIntensity>0</SpecularIntensity><SpecularPower>0</SpecularPower><Opacity>1</Opacity>\
<Representation>2</Representation><MaterialType>0</MaterialType></Item>\
<Item Type="ruvoTagArray" NumberOfTags="2"><Name>TagArray</Name>\
<TItem Mult="1" Name="VME_NATURE" Type="STR"><TItem><TC>NATURAL</TC></TItem></TItem>\
<TItem Mult="3" Name="Spacing" Type="NUM"><TItem><TC>0.5</TC><TC>0.5</TC><TC>1</TC></TItem></TItem>\
</Item></Attributes><Links NumberOfLinks="0"/><Children NumberOfItems="0"/>\
<DataVector ArchiveFileName="scene.0.zvtk" ItemTypeName="ruvoVMEItemVTK" NumberOfItems="2" \
SingleFileMode="true" VectorID="0">""" + ITEM.format(url="scene.1.vtk", id=1, type="vtkPolyData", time=0) + \
    ITEM.format(url="scene.2.vtk", id=2, type="vtkPolyData", time=1) + """</DataVector>\
<MatrixVector NumberOfItems="1"><Matrix TimeStamp="0">1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1</Matrix>\
</MatrixVector></Node>"""

VOLUME_NODE = """<Node Crypting="0" ExpandedVME="0" Id="2" Name="volume" Type="ruvoVMEVolumeGray">\
<Attributes NumberOfItems="1"><Item Type="qxaVolumeMaterial"><Name>VolumeMaterialAttributes</Name>\
<MaterialName>new material</MaterialName><Level_LUT>-0.5</Level_LUT><Window_LUT>-1</Window_LUT>\
<HueRange0>0</HueRange0><HueRange1>0.66667</HueRange1><SaturationRange0>1</SaturationRange0>\
<SaturationRange1>1</SaturationRange1><TableRange0>0</TableRange0><TableRange1>-1</TableRange1>\
<GammaCorrection>1</GammaCorrection><NumValues>2</NumValues><LUT_VALUE_0>0 0 0 1 </LUT_VALUE_0>\
<LUT_VALUE_1>1 1 1 1 </LUT_VALUE_1><InterpolationType>0</InterpolationType><Shade>0</Shade>\
<NumOpacityValues>0</NumOpacityValues><NumGradientValues>0</NumGradientValues></Item></Attributes>\
<Links NumberOfLinks="0"/><Children NumberOfItems="0"/><DataVector ItemTypeName="ruvoVMEItemVTK" \
NumberOfItems="1" SingleFileMode="false" VectorID="3">""" + \
    ITEM.format(url="scene.4.vtk", id=4, type="vtkImageData", time=0) + \
    """</DataVector><MatrixVector NumberOfItems="0"/></Node>"""


def kdx(nodes):
    count = nodes.count("<Node ")
    text = ("""<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\
<KDX Version="2.2"><Root Crypting="0" ExpandedVME="0" Id="-1" MaxNodeId="3" Name="Root" \
Type="ruvoVMERoot"><Attributes NumberOfItems="0"/><Links NumberOfLinks="0"/>\
<Children NumberOfItems="%d">%s</Children><MaxItemId>4</MaxItemId>\
<Transform TimeStamp="0">1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n</Transform></Root></KDX>""" %
            (count, nodes))
    return text.replace("><", ">\r<")


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    mesh_seeds()
    mesh_fault_seeds()
    ansys_record_seeds()
    ansys_placement_seeds()
    repeat_seeds()
    abaqus_placement_seeds()
    image_seeds()
    config_seeds()
    storage_seeds()
    total = 0
    for folder, _, files in os.walk(CORPUS):
        total += sum(os.path.getsize(os.path.join(folder, f)) for f in files)
    print("corpus: %d bytes" % total)


if __name__ == "__main__":
    main()
