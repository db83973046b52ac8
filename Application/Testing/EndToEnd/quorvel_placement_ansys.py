"""Placement rows for Ansys archives and input files (see quorvel_end_to_end_placement)."""

TET_NODES = {1: (0.0, 0.0, 0.0), 2: (10.0, 0.0, 0.0), 3: (0.0, 10.0, 0.0), 4: (0.0, 0.0, 10.0)}
# A tetrahedron away from the origin, negative X on three of its nodes.
MOVED_NODES = {1: (-5.0, 7.0, -3.0), 2: (5.5, 7.0, -3.0), 3: (-5.0, 17.25, -3.0),
               4: (-5.0, 7.0, 6.5)}
TET = [{1: [1, 2, 3, 4]}]


def input_file(nodes, before="", between=""):
    """An Ansys input file: `before` lines, the node commands, `between`
    lines, then the tetrahedron as a degenerate SOLID185."""
    return ("/PREP7\nET,1,185\n" + before +
            "".join("N,%d,%r,%r,%r\n" % ((n,) + p) for n, p in nodes.items()) + between +
            "TYPE,1\nMAT,1\nEN,1,1,2,3,3,4,4,4,4\nFINISH\n")


def fortran_e(value, width, digits):
    """`value` in Fortran's E format: `width` characters, 13 decimals, an
    exponent of `digits` digits."""
    mantissa, exponent = ("%.13E" % value).split("E")
    return ("%sE%s%0*d" % (mantissa, "-" if int(exponent) < 0 else "+", digits,
                           abs(int(exponent)))).rjust(width)


def node_row(n, p, ints=8, reals=20, digits=2, fields=(0, 0)):
    """A node row: three integer fields of `ints` columns, or the texts
    `fields` for the second and third when they are strings; coordinates in
    `reals` columns."""
    row = "%*d" % (ints, n) + "".join(f if isinstance(f, str) else "%*d" % (ints, f)
                                      for f in fields)
    return row + "".join(fortran_e(v, reals, digits) for v in p)


BRICK = [1, 1, 1, 1, 0, 0, 0, 0, 4, 0, 1, 1, 2, 3, 4]


def archive(nodes, fmt="(3i8,6e20.13)", rows=None, before="", after="",
            element="".join("%8d" % v for v in BRICK), efmt="(19i8)"):
    """An archive of the tetrahedron (SOLID285): `before` lines, the NBLOCK
    of `nodes` in `fmt` (row n replaced by rows[n]), the EBLOCK of the
    `element` row in `efmt`, `after` lines."""
    rows = rows or {}
    text = "/PREP7\nET,1,285\n" + before
    text += "NBLOCK,6,SOLID,%10d,%10d\n%s\n" % (max(nodes), len(nodes), fmt)
    for n, p in sorted(nodes.items()):
        text += rows.get(n, node_row(n, p) if fmt == "(3i8,6e20.13)"
                         else node_row(n, p, 9, 21, 3)) + "\n"
    text += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,%10d,%10d\n%s\n" % (1, 1, efmt)
    text += element + "\n"
    return text + "%8d\n" % -1 + after + "FINISH\n"


def component(count, entries):
    """A CMBLOCK of element component BONE announcing `count` entries."""
    return ("CMBLOCK,BONE,ELEM,%8d\n(8i10)\n" % count +
            "".join("%10d" % e for e in entries) + "\n")


NODES_READ = "; nodes are read only as N commands and NBLOCKs give them: give every node "
ELEMENT_ROW = "".join("%8d" % v for v in BRICK)

NOT_GLOBAL = ("; node commands are read in the global Cartesian system only: give the nodes "
              "in it, after CSYS,0")

ROWS = [
    dict(name="Ansys input, Cartesian nodes", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": "/PREP7\nET,1,185\n" +
                "".join("N,%d,%r,%r,%r\n" % ((n,) + p) for n, p in TET_NODES.items()) +
                "TYPE,1\nMAT,1\nEN,1,1,2,3,3,4,4,4,4\nFINISH\n"},
         expect="mapped", nodes=[TET_NODES], elements=[{1: [1, 2, 3, 4]}]),
    # Node commands in a cylindrical system (R, theta, Z) or in a local
    # system its definition makes active: refused, naming both lines.
    dict(name="Ansys input, nodes after CSYS,1", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, "CSYS,1\n")},
         expect="refused",
         text="m.inp, line 4: node 1 is given while coordinate system 1 is active "
              "(CSYS,1 at line 3)" + NOT_GLOBAL),
    dict(name="Ansys input, nodes after LOCAL", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, "LOCAL,11,1,0,0,10\n")},
         expect="refused",
         text="m.inp, line 4: node 1 is given while coordinate system 11 is active "
              "(LOCAL,11 at line 3)" + NOT_GLOBAL),
    dict(name="Ansys input, nodes after a system made active among element commands",
         mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES).replace(
             "FINISH\n", "CSWPLA,12,1\nN,5,1.0,2.0,3.0\nFINISH\n")},
         expect="refused",
         text="m.inp, line 11: node 5 is given while coordinate system 12 is active "
              "(CSWPLA,12 at line 10)" + NOT_GLOBAL),
    dict(name="Ansys input, nodes after CSYS,1 and CSYS,0", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, "CSYS,1\nCSYS,0\n")},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    dict(name="Ansys input, a local system made active after the nodes", mode=["ANSYS"],
         mesh="m.inp", files={"m.inp": input_file(MOVED_NODES, between="LOCAL,11,1,0,0,10\n")},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    # Archives hold global coordinates in their NBLOCK, whatever system a
    # command before it made active.
    dict(name="Ansys archive", mesh="m.cdb", files={"m.cdb": archive(MOVED_NODES)},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    dict(name="Ansys archive, a local system active before its NBLOCK", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, before="LOCAL,11,1,0,0,10\nCSYS,1\n")},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    # Node rows off their format's columns: refused naming the field, or,
    # where the free reading agrees with every column that reads, mapped
    # where the row puts the node.
    dict(name="Ansys archive, a stray digit in an integer field", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, rows={
             2: node_row(2, MOVED_NODES[2], fields=(0, "    5  0"))})},
         expect="refused",
         text="m.cdb, line 6: malformed node line in NBLOCK of line 3: field 3 (columns 17 to 24 "
              "of the format (3i8,6e20.13)) holds \"    5  0\", which is not an integer"),
    dict(name="Ansys archive, two numbers in the last coordinate field", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, rows={
             4: node_row(4, MOVED_NODES[4])[:64] + " 6.500000 000000E+00"})},
         expect="refused",
         text="m.cdb, line 8: malformed node line in NBLOCK of line 3: field 6 (columns 65 to 84 "
              "of the format (3i8,6e20.13)) holds \" 6.500000 000000E+00\", which is not a "
              "number"),
    dict(name="Ansys archive, wide rows one character short before a negative coordinate",
         mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, "(3i9,6e21.13e3)", rows={
             n: node_row(n, MOVED_NODES[n], 9, 21, 3, fields=(0, "       0"))
             for n in MOVED_NODES})},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    dict(name="Ansys archive, rows of recent widths under an older format line", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, rows={
             n: node_row(n, MOVED_NODES[n], 9, 21, 3) for n in MOVED_NODES})},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    # Element rows off their format's columns: refused naming the field,
    # or mapped where the row puts the element's nodes.
    dict(name="Ansys archive, a stray digit in an element's node field", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES,
                                 element=ELEMENT_ROW[:96] + "   3   2" + ELEMENT_ROW[104:])},
         expect="refused",
         text="m.cdb, line 12: malformed element line in EBLOCK of line 10: field 13 (columns 97 "
              "to 104 of the format (19i8)) holds \"   3   2\", which is not an integer"),
    dict(name="Ansys archive, element rows of recent widths under an older format line",
         mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, element="".join("%10d" % v for v in BRICK))},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    dict(name="Ansys archive, element rows of older widths under a recent format line",
         mesh="m.cdb", files={"m.cdb": archive(MOVED_NODES, efmt="(19i10)")},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    # Commands that generate or move nodes, and node commands in a loop:
    # refused at their line.
    dict(name="Ansys input, nodes generated by NGEN", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, between="NGEN,2,4,1,4,1,10\n")},
         expect="refused",
         text="m.inp, line 7: NGEN generates nodes from nodes given before it" + NODES_READ +
              "by one of them"),
    dict(name="Ansys input, a node moved by NMODIF among element commands", mode=["ANSYS"],
         mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES).replace("FINISH\n", "nmodif,2,1,2,3\nFINISH\n")},
         expect="refused",
         text="m.inp, line 10: NMODIF moves a node given before it" + NODES_READ +
              "where it is, by one of them"),
    dict(name="Ansys input, a loop of loads", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, between="*DO,I,1,2\nF,I,FX,1\n*ENDDO\n")},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    dict(name="Ansys input, a loop around node commands", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, "*DO,I,1,2\n", "*ENDDO\n")},
         expect="refused",
         text="m.inp, line 4: node 1 is given inside the *DO loop of line 3; commands are read "
              "once, as they stand: give every node and element without a loop"),
    dict(name="Ansys input, nodal systems turned by NROTAT", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": input_file(MOVED_NODES, between="NROTAT,ALL\n")},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    # Element components whose entry count disagrees with their data.
    dict(name="Ansys archive, a component with its count", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, after=component(1, [1]))},
         expect="mapped", nodes=[MOVED_NODES], elements=TET),
    dict(name="Ansys archive, a component count under its data", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, after=component(1, [1, 1]))},
         expect="refused",
         text="m.cdb, line 16: CMBLOCK BONE of line 14 announces 1 entries but holds 2"),
    dict(name="Ansys archive, a component count 0 over its data", mesh="m.cdb",
         files={"m.cdb": archive(MOVED_NODES, after=component(0, [1]))},
         expect="refused",
         text="m.cdb, line 16: CMBLOCK BONE of line 14 announces 0 entries but holds 1"),
]
