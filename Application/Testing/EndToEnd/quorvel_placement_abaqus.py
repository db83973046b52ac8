"""Placement rows for Abaqus input files (see quorvel_end_to_end_placement)."""

TET_NODES = {1: (0.0, 0.0, 0.0), 2: (10.0, 0.0, 0.0), 3: (0.0, 10.0, 0.0), 4: (0.0, 0.0, 10.0)}


def abaqus_tet(nodes, head="", tail=""):
    return (head + "*Node\n" + "".join("%d, %r, %r, %r\n" % ((n,) + p) for n, p in nodes.items()) +
            "*Element, type=C3D4\n1, 1, 2, 3, 4\n" + tail)


ROWS = [
    dict(name="Abaqus, plain nodes", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": abaqus_tet(TET_NODES)},
         expect="mapped", nodes=[TET_NODES], elements=[{1: [1, 2, 3, 4]}]),
]
