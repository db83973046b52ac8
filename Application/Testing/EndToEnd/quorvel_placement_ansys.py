"""Placement rows for Ansys archives and input files (see quorvel_end_to_end_placement)."""

TET_NODES = {1: (0.0, 0.0, 0.0), 2: (10.0, 0.0, 0.0), 3: (0.0, 10.0, 0.0), 4: (0.0, 0.0, 10.0)}

ROWS = [
    dict(name="Ansys input, Cartesian nodes", mode=["ANSYS"], mesh="m.inp",
         files={"m.inp": "/PREP7\nET,1,185\n" +
                "".join("N,%d,%r,%r,%r\n" % ((n,) + p) for n, p in TET_NODES.items()) +
                "TYPE,1\nMAT,1\nEN,1,1,2,3,3,4,4,4,4\nFINISH\n"},
         expect="mapped", nodes=[TET_NODES], elements=[{1: [1, 2, 3, 4]}]),
]
