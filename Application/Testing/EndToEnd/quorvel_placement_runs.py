"""Placement rows for the run as a whole: the CT around the mesh, the
outputs (see quorvel_end_to_end_placement)."""
import numpy as np

TET_NODES = {1: (0.0, 0.0, 0.0), 2: (10.0, 0.0, 0.0), 3: (0.0, 10.0, 0.0), 4: (0.0, 0.0, 10.0)}
# A hexahedron beside the tetrahedron, nodes in the order both formats use.
HEX_NODES = {5: (12.0, 0.0, 0.0), 6: (22.0, 0.0, 0.0), 7: (22.0, 10.0, 0.0), 8: (12.0, 10.0, 0.0),
             9: (12.0, 0.0, 10.0), 10: (22.0, 0.0, 10.0), 11: (22.0, 10.0, 10.0),
             12: (12.0, 10.0, 10.0)}
TET_AND_HEX = {1: [1, 2, 3, 4], 2: [5, 6, 7, 8, 9, 10, 11, 12]}


def text_pair(nodes, elements):
    """The generic nodes and elements files."""
    return {"n.txt": "".join("%d %r %r %r\n" % ((n,) + p) for n, p in nodes.items()),
            "e.txt": "".join("%d %s\n" % (e, " ".join(map(str, ids)))
                             for e, ids in elements.items())}


def moved(nodes, shift=(0.0, 0.0, 0.0), scale=1.0):
    return {n: tuple(scale * c + s for c, s in zip(p, shift)) for n, p in nodes.items()}


# An Abaqus part placed by its instance: translated by T, then turned by 90
# degrees about the axis from A to A + z (Abaqus: translation first).
T = (20.0, 5.0, -3.0)
A = (5.0, 5.0, 0.0)


def placed(p):
    q = np.add(p, T) - A
    return tuple(np.array([-q[1], q[0], q[2]]) + A)


def abaqus_instance(nodes, elements):
    lines = ["*Heading", "placed part", "*Part, name=Bone", "*Node"]
    lines += ["%d, %r, %r, %r" % ((n,) + p) for n, p in nodes.items()]
    for e, ids in elements.items():
        lines += ["*Element, type=%s, elset=E%d" % ("C3D4" if len(ids) == 4 else "C3D8", e),
                  "%d, %s" % (e, ", ".join(map(str, ids)))]
    lines += ["*End Part", "*Assembly, name=A", "*Instance, name=Bone-1, part=Bone",
              "%r, %r, %r" % T, "%r, %r, %r, %r, %r, %r, 90." % (A + (A[0], A[1], A[2] + 1.0)),
              "*End Instance", "*End Assembly"]
    return "\n".join(lines) + "\n"


BOTH = {**TET_NODES, **HEX_NODES}
# Three tetrahedra along x: inside the default CT (x up to 160), across its
# last plane, and wholly past it.
ALONG_X = {**TET_NODES, **{n + 4: p for n, p in moved(TET_NODES, (155.0, 0, 0)).items()},
           **{n + 8: p for n, p in moved(TET_NODES, (200.0, 0, 0)).items()}}
THREE = {1: [1, 2, 3, 4], 2: [5, 6, 7, 8], 3: [9, 10, 11, 12]}
# The tetrahedron and the hexahedron in metres inside a CT in millimetres
# whose origin is near 0.
IN_METRES = moved(BOTH, scale=0.001)
TET_IN_METRES = moved(TET_NODES, scale=0.001)
SMALL_CT = ((-5.0, -5.0, -5.0), (0.5, 0.5, 0.5), (61, 61, 61))
# Its x axis along the world's y, its y axis along the world's -x.
TURNED_CT = ((0.0, 0.0, 0.0), (0.5, 2.0, 2.0), (20, 10, 10), (0, 1, 0, -1, 0, 0, 0, 0, 1))
SMALL_IN_TURNED = {1: (-10.0, 2.0, 4.0), 2: (-7.0, 2.0, 4.0), 3: (-10.0, 2.8, 4.0),
                   4: (-10.0, 2.0, 7.0)}

ROWS = [
    dict(name="generic text pair", mesh="n.txt;e.txt",
         files=text_pair(TET_NODES, {1: [1, 2, 3, 4]}),
         expect="mapped", nodes=[TET_NODES], elements=[{1: [1, 2, 3, 4]}]),
    # Every writer, the VTK one too, puts the nodes where they were sampled.
    # (The text writer takes one node count per mesh.)
    dict(name="Abaqus instance translated and turned, every output at world positions",
         mode=["ABAQUS"], mesh="m.inp", files={"m.inp": abaqus_instance(BOTH, TET_AND_HEX)},
         expect="mapped", nodes=[{n: placed(p) for n, p in BOTH.items()}],
         elements=[TET_AND_HEX], outputs=["vtk", "inp", "cdb"]),
    dict(name="Abaqus instance translated and turned, text output at world positions",
         mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": abaqus_instance(TET_NODES, {1: [1, 2, 3, 4]})},
         expect="mapped", nodes=[{n: placed(p) for n, p in TET_NODES.items()}],
         elements=[{1: [1, 2, 3, 4]}], outputs=["txt"]),
    dict(name="Abaqus instance at the identity pose", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": abaqus_instance(BOTH, TET_AND_HEX)
                .replace("%r, %r, %r\n" % T, "0., 0., 0.\n")
                .replace("90.\n", "0.\n")},
         expect="mapped", nodes=[BOTH], elements=[TET_AND_HEX], outputs=["vtk", "inp", "cdb"]),
    # Two voxels or more along one axis are enough.
    dict(name="a mesh of two voxels along x only", mesh="n.txt;e.txt",
         files=text_pair({1: (0.0, 0.0, 0.0), 2: (4.0, 0.0, 0.0), 3: (0.0, 1.0, 0.0),
                          4: (0.0, 0.0, 1.0)}, {1: [1, 2, 3, 4]}),
         expect="mapped", nodes=[{1: (0.0, 0.0, 0.0), 2: (4.0, 0.0, 0.0), 3: (0.0, 1.0, 0.0),
                                  4: (0.0, 0.0, 1.0)}],
         elements=[{1: [1, 2, 3, 4]}]),
    dict(name="a mesh in metres in a CT in millimetres", mesh="n.txt;e.txt", ct=SMALL_CT,
         files=text_pair(TET_IN_METRES, {1: [1, 2, 3, 4]}),
         expect="warned", text="check the units of the mesh and the CT (mm or m)",
         nodes=[TET_IN_METRES], elements=[{1: [1, 2, 3, 4]}]),
    dict(name="a placed mesh in metres", mode=["ABAQUS"], mesh="m.inp", ct=SMALL_CT,
         files={"m.inp": abaqus_instance(IN_METRES, TET_AND_HEX)
                .replace("%r, %r, %r\n" % T, "0.02, 0.005, -0.003\n")
                .replace("%r, %r, %r, %r, %r, %r, 90." % (A + (A[0], A[1], A[2] + 1.0)),
                         "0., 0., 0., 0., 0., 1., 0.")},
         expect="warned", text="The mesh spans less than two voxels along every axis",
         nodes=[moved(IN_METRES, (0.02, 0.005, -0.003))], elements=[TET_AND_HEX],
         outputs=["vtk", "inp", "cdb"]),
    # A CT turned by 90 degrees about z: the voxels are counted along its
    # own axes, the bounds given where the mesh file and the CT put them.
    # (Its field is not the default's: no modulus is checked.)
    dict(name="a small mesh in a turned CT", mesh="n.txt;e.txt", ct=TURNED_CT,
         files=text_pair(SMALL_IN_TURNED, {1: [1, 2, 3, 4]}),
         expect="warned",
         text="The mesh spans less than two voxels along every axis of the volume (mesh x -10 "
              "to -7, y 2 to 2.8, z 4 to 7; volume x -18 to 0, y 0 to 9.5, z 0 to 18, voxel "
              "spacing 0.5, 2, 2 along the volume's axes): check the units",
         nodes=[SMALL_IN_TURNED], elements=[{}]),
    # The values stay (outside samples count as 0); the run says how many
    # elements reach out and where mesh and volume lie.
    dict(name="a mesh partly outside the CT", mesh="n.txt;e.txt",
         files=text_pair(ALONG_X, THREE),
         expect="warned",
         text="2 of 3 elements had samples outside the volume (counted as 0): 1 partly and 1 "
              "wholly outside; those wholly outside get the modulus of CT value 0 (mesh x 0 to "
              "210, y 0 to 10, z 0 to 10; volume x -60 to 160, y -60 to 160, z -60 to 160)",
         nodes=[ALONG_X], elements=[{1: THREE[1]}]),
    # The E modality counts an outside sample as a modulus of 0: raised to
    # MinElasticity, or left at 0 (by a MinElasticity of 0, or with the bounds
    # on integration, which bound the law's values only), which no writer
    # takes; the refusal then says why.
    dict(name="a mesh partly outside the CT, E modality", mesh="n.txt;e.txt",
         files=text_pair(ALONG_X, THREE), law=dict(modality="E", emin=1.0),
         expect="warned",
         text="2 of 3 elements had samples outside the volume (counted as 0): 1 partly and 1 "
              "wholly outside; those wholly outside get a modulus of 0 in the E modality, raised "
              "to MinElasticity 1 (mesh x 0 to 210, y 0 to 10, z 0 to 10; volume x -60 to 160, "
              "y -60 to 160, z -60 to 160)",
         nodes=[ALONG_X], elements=[{1: THREE[1]}]),
    dict(name="a mesh partly outside the CT, E modality, MinElasticity 0", mesh="n.txt;e.txt",
         files=text_pair(ALONG_X, THREE), law=dict(modality="E"),
         expect="refused",
         text="a finite-element solver needs a positive modulus\n1 of 3 elements lie wholly "
              "outside the CT volume and get a modulus of 0 in the E modality, left at 0 by "
              "MinElasticity 0 (mesh x 0 to 210, y 0 to 10, z 0 to 10; volume x -60 to 160, "
              "y -60 to 160, z -60 to 160)\n"),
    dict(name="a mesh partly outside the CT, E modality, bounds on integration",
         mesh="n.txt;e.txt", files=text_pair(ALONG_X, THREE),
         law=dict(modality="E", emin=1.0, bounds="true"),
         expect="refused",
         text="a finite-element solver needs a positive modulus\n1 of 3 elements lie wholly "
              "outside the CT volume and get a modulus of 0 in the E modality, left at 0 with "
              "the bounds on integration (mesh x 0 to 210, y 0 to 10, z 0 to 10; volume x -60 "
              "to 160, y -60 to 160, z -60 to 160)\n"),
    dict(name="a mesh wholly outside the CT", mesh="n.txt;e.txt",
         files=text_pair(moved(TET_NODES, (200.0, 0, 0)), {1: [1, 2, 3, 4]}),
         expect="refused", text="The mesh lies wholly outside the CT volume"),
]
