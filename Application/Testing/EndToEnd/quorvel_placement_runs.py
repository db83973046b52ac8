"""Placement rows for the run as a whole: the CT around the mesh, the
outputs (see quorvel_end_to_end_placement)."""

TET_NODES = {1: (0.0, 0.0, 0.0), 2: (10.0, 0.0, 0.0), 3: (0.0, 10.0, 0.0), 4: (0.0, 0.0, 10.0)}

ROWS = [
    dict(name="generic text pair", mesh="n.txt;e.txt",
         files={"n.txt": "".join("%d %r %r %r\n" % ((n,) + p) for n, p in TET_NODES.items()),
                "e.txt": "1 1 2 3 4\n"},
         expect="mapped", nodes=[TET_NODES], elements=[{1: [1, 2, 3, 4]}]),
]
