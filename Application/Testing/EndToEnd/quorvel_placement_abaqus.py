"""Placement rows for Abaqus input files (see quorvel_end_to_end_placement).

Parts placed by instances (translation, then rotation about an axis through
two points), one mesh per instance; coordinate systems and generators of
nodes and elements, which are refused with their keyword and line; element
formulations, which the Abaqus output keeps (CalculiX solves the outputs of
the formulations it knows, and gives another answer with the plain type).
"""
import os
import re
import shutil

import numpy as np

from quorvel_end_to_end_support import ccx_total_reaction

TET_NODES = {1: (0.0, 0.0, 0.0), 2: (10.0, 0.0, 0.0), 3: (0.0, 10.0, 0.0), 4: (0.0, 0.0, 10.0)}
TET = {1: [1, 2, 3, 4]}


def node_lines(nodes):
    return "*Node\n" + "".join("%d, %r, %r, %r\n" % ((n,) + tuple(p)) for n, p in nodes.items())


def element_lines(kind, elements, elset="E"):
    """An *Element block; lines of at most 16 entries (the element number and
    15 nodes), the rest on the next line."""
    text = "*Element, type=%s, elset=%s\n" % (kind, elset)
    for number, ids in elements.items():
        fields = [number] + list(ids)
        text += ", ".join(str(v) for v in fields[:16])
        text += (",\n" + ", ".join(str(v) for v in fields[16:]) + "\n") if len(fields) > 16 else "\n"
    return text


def abaqus_tet(nodes, head="", tail=""):
    return (head + "*Node\n" + "".join("%d, %r, %r, %r\n" % ((n,) + p) for n, p in nodes.items()) +
            "*Element, type=C3D4\n1, 1, 2, 3, 4\n" + tail)


SECTION = "*Solid Section, elset=E, material=BONE\n"
MATERIAL = "*Material, name=BONE\n*Density\n1.8e-9\n*Elastic\n17000., 0.3\n"


def part(name, nodes=TET_NODES, elements=TET, kind="C3D4"):
    return ("*Part, name=%s\n" % name + node_lines(nodes) + element_lines(kind, elements) +
            SECTION + "*End Part\n")


def instance(name, part_name, translation=None, rotation=None):
    text = "*Instance, name=%s, part=%s\n" % (name, part_name)
    if translation is not None:
        text += "%r, %r, %r\n" % tuple(translation)
        if rotation is not None:
            text += ", ".join(repr(v) for v in rotation) + "\n"
    return text + "*End Instance\n"


def assembly(*instances):
    return "*Assembly, name=Assembly\n" + "".join(instances) + "*End Assembly\n"


def placed(nodes, translation=(0.0, 0.0, 0.0), rotation=None):
    """The world points of `nodes` in an instance: translated, then turned
    right-handed by the angle (degrees) about the axis through a towards b."""
    a = np.zeros(3)
    turn = np.eye(3)
    if rotation is not None:
        a, b = np.array(rotation[0:3], float), np.array(rotation[3:6], float)
        k = (b - a) / np.linalg.norm(b - a)
        theta = np.radians(rotation[6])
        cross = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
        turn = np.eye(3) + np.sin(theta) * cross + (1 - np.cos(theta)) * cross @ cross
    return {n: tuple(turn @ (np.array(p) + translation - a) + a) for n, p in nodes.items()}


def refused(name, text, files_text):
    return dict(name=name, mode=["ABAQUS"], mesh="m.inp", files={"m.inp": files_text},
                expect="refused", text=text)


# Generators of nodes and elements after the tetrahedron (its *Node block
# takes lines 1 to 5, its element lines 6 and 7), each refused at the line
# of its keyword.
GENERATORS = [
    ("*NGEN", "*Nset, nset=ENDS\n1, 2\n*Ngen, nset=LINE\n1, 2, 1\n", 10),
    ("*NFILL", "*Nset, nset=A\n1\n*Nset, nset=B\n2\n*Nfill, nset=FILL\nA, B, 4, 10\n", 12),
    ("*NCOPY", "*Nset, nset=A\n1, 2, 3, 4\n*Ncopy, old set=A, change number=10, shift\n"
               "0., 0., 5.\n0., 0., 0., 0., 0., 1., 0.\n", 10),
    ("*NMAP", "*Nset, nset=A\n1, 2, 3, 4\n*Nmap, nset=A, type=scale\n0., 0., 0.\n"
              "1.27, 1.27, 1.27\n", 10),
    ("*ELGEN", "*Elgen, elset=E\n1, 3, 10, 1\n", 8),
    ("*ELCOPY", "*Elset, elset=E\n1\n*Elcopy, element shift=10, old set=E, new set=F, "
                "shift nodes=0\n", 10),
]

# A cantilever of four bricks along x (0..20 by 5 x 5), and its 20-node form.
BAR_NODES = {}
for _i in range(5):
    for _j, (_y, _z) in enumerate(((0, 0), (5, 0), (5, 5), (0, 5))):
        BAR_NODES[1 + 4 * _i + _j] = (5.0 * _i, float(_y), float(_z))
BAR = {e + 1: [4 * e + 1, 4 * e + 2, 4 * e + 3, 4 * e + 4, 4 * e + 5, 4 * e + 6, 4 * e + 7,
               4 * e + 8] for e in range(4)}


def quadratic(nodes, elements):
    """The 20-node bricks of 8-node ones and their nodes: the corners, then
    midside nodes numbered on from the largest corner, shared by the bricks
    of an edge."""
    nodes = {n: p for n, p in nodes.items() if any(n in ids for ids in elements.values())}
    edges = ((0, 1), (1, 2), (2, 3), (3, 0), (4, 5), (5, 6), (6, 7), (7, 4),
             (0, 4), (1, 5), (2, 6), (3, 7))
    numbers, out = {}, {}
    for number, ids in elements.items():
        mids = []
        for i, j in edges:
            key = tuple(sorted((ids[i], ids[j])))
            if key not in numbers:
                numbers[key] = max(nodes) + 1
                nodes[numbers[key]] = tuple((np.array(nodes[ids[i]]) + nodes[ids[j]]) / 2)
            mids.append(numbers[key])
        out[number] = list(ids) + mids
    return nodes, out


BAR20_NODES, BAR20 = quadratic(BAR_NODES, {1: BAR[1], 2: BAR[2]})
TET10_NODES = dict(TET_NODES)
for _k, (_a, _b) in enumerate(((1, 2), (2, 3), (3, 1), (1, 4), (2, 4), (3, 4))):
    TET10_NODES[5 + _k] = tuple((np.array(TET_NODES[_a]) + TET_NODES[_b]) / 2)
TET10 = {1: list(range(1, 11))}


def cantilever_tip(case, path, folder, job, kind=None):
    """CalculiX on the written file `path` with the end x = 0 held and a
    load down at the free end; `kind` replaces every element type first. The
    mean tip deflection."""
    with open(path) as f:
        text = f.read()
    if kind is not None:
        text = re.sub(r"^\*Element, type=\w+", "*Element, type=" + kind, text, flags=re.M)
    nodes = {}
    block = text.split("*Element")[0].split("*Node")[1]
    for number, x, y, z in re.findall(
            r"^\s*(\d+),\s*([-+0-9.Ee]+),\s*([-+0-9.Ee]+),\s*([-+0-9.Ee]+)\s*$", block, re.M):
        nodes[int(number)] = (float(x), float(y), float(z))
    far = max(p[0] for p in nodes.values())
    held = [n for n, p in nodes.items() if abs(p[0]) < 1e-9]
    tip = [n for n, p in nodes.items() if abs(p[0] - far) < 1e-9]
    step = ["*Nset, nset=HELD"] + ["%d," % n for n in held]
    step += ["*Nset, nset=TIP"] + ["%d," % n for n in tip]
    step += ["*Boundary", "HELD, 1, 3", "*Step", "*Static", "*Cload"]
    step += ["%d, 3, %r" % (n, -1.0 / len(tip)) for n in tip]
    step += ["*Node print, nset=HELD, totals=only", "RF",
             "*Node print, nset=TIP", "U", "*End step"]
    with open(os.path.join(folder, job + ".inp"), "w") as f:
        f.write(text + "\n".join(step) + "\n")
    reaction = ccx_total_reaction(folder, job)
    case.assertAlmostEqual(1.0, reaction[2], delta=1e-6, msg=job)
    with open(os.path.join(folder, job + ".dat")) as f:
        dat = f.read()
    shown = dat.split("displacements")[-1]
    deflections = [float(w) for number, u, v, w in re.findall(
        r"^\s*(\d+)\s+([-+0-9.Ee]+)\s+([-+0-9.Ee]+)\s+([-+0-9.Ee]+)\s*$", shown, re.M)
        if int(number) in tip]
    case.assertEqual(len(tip), len(deflections), dat)
    return float(np.mean(deflections))


def formulation_check(kind, solved):
    """The Abaqus output names every element `kind`; with `solved`, CalculiX
    solves it, and the plain C3D<nodes> type gives another tip deflection."""
    def check(case, row, paths):
        if not paths[0].endswith(".inp"):
            return
        with open(paths[0]) as f:
            types = re.findall(r"^\*Element, type=(\w+)", f.read(), re.M)
        case.assertEqual([kind], types, row["name"])
        if not solved:
            return
        if shutil.which("ccx") is None:
            case.skipTest("CalculiX (ccx) is not installed")
        folder = os.path.dirname(paths[0])
        kept = cantilever_tip(case, paths[0], folder, "kept")
        plain = cantilever_tip(case, paths[0], folder, "plain", re.sub(r"\D+$", "", kind))
        case.assertLess(kept, 0.0, row["name"])
        case.assertGreater(abs(kept - plain), 1e-3 * abs(plain),
                           "%s: %r and %r" % (row["name"], kept, plain))
    return check


def formulation(kind, nodes, elements, solved):
    text = (node_lines(nodes) + element_lines(kind, elements) + SECTION + MATERIAL)
    return dict(name="Abaqus, %s elements keep their type" % kind, mode=["ABAQUS"], mesh="m.inp",
                files={"m.inp": text}, expect="mapped", nodes=[nodes], elements=[elements],
                check=formulation_check(kind, solved))


SHIFT = (20.0, -5.0, 3.0)
TURN = (5.0, 0.0, 0.0, 5.0, 2.0, 7.0, 37.0)

# A hexahedron that its instance puts at x 1 to 3, tied by a spring (which
# is not read) to node 9 at x -5.
SPRUNG_NODES = {1: (-19.0, 0.0, 0.0), 2: (-17.0, 0.0, 0.0), 3: (-17.0, 2.0, 0.0),
                4: (-19.0, 2.0, 0.0), 5: (-19.0, 0.0, 2.0), 6: (-17.0, 0.0, 2.0),
                7: (-17.0, 2.0, 2.0), 8: (-19.0, 2.0, 2.0), 9: (-25.0, 1.0, 1.0)}
SPRUNG = ("*Part, name=Bone\n" + node_lines(SPRUNG_NODES) +
          element_lines("C3D8", {1: list(range(1, 9))}) +
          "*Element, type=SPRINGA, elset=S\n2, 1, 9\n" + SECTION + "*End Part\n" +
          assembly(instance("Bone-1", "Bone", (20.0, 0.0, 0.0))) + MATERIAL)

ROWS = [
    dict(name="Abaqus, plain nodes", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": abaqus_tet(TET_NODES)},
         expect="mapped", nodes=[TET_NODES], elements=[{1: [1, 2, 3, 4]}]),
    dict(name="Abaqus, *SYSTEM on the global axes", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": abaqus_tet(TET_NODES, head="*System\n0., 0., 0., 3., 0., 0., 1., 2., 0.\n")},
         expect="mapped", nodes=[TET_NODES], elements=[TET]),
    refused("Abaqus, *SYSTEM moving the nodes",
            "m.inp:1: *SYSTEM with a local coordinate system is not supported",
            abaqus_tet(TET_NODES, head="*System\n5., 0., 0., 5., 10., 0.\n")),
] + [
    refused("Abaqus, %s" % keyword, "m.inp:%d: %s is not supported" % (line, keyword),
            abaqus_tet(TET_NODES, tail=tail))
    for keyword, tail, line in GENERATORS
] + [
    refused("Abaqus, *Instance of a part not defined",
            'm.inp:12: *INSTANCE names part "BONE1", which is not defined',
            part("Bone") + assembly(instance("Bone-1", "Bone1", SHIFT)) + MATERIAL),
    dict(name="Abaqus, a part no instance places", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": part("Bone") + part("Cup") + assembly(instance("Bone-1", "Bone", SHIFT)) +
                MATERIAL},
         expect="warned",
         text='m.inp:11: part "CUP" is placed by no *INSTANCE of the assembly: it is mapped at '
              'its own coordinates',
         nodes=[placed(TET_NODES, SHIFT), TET_NODES], elements=[TET, TET]),
    dict(name="Abaqus, an instance translated and turned", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": part("Bone") + assembly(instance("Bone-1", "Bone", SHIFT, TURN)) +
                MATERIAL},
         expect="mapped", nodes=[placed(TET_NODES, SHIFT, TURN)], elements=[TET]),
    dict(name="Abaqus, two instances of one part", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": part("Bone") + assembly(instance("Bone-1", "Bone", SHIFT),
                                                 instance("Bone-2", "Bone", SHIFT, TURN)) +
                MATERIAL},
         expect="mapped", nodes=[placed(TET_NODES, SHIFT), placed(TET_NODES, SHIFT, TURN)],
         elements=[TET, TET]),
    dict(name="Abaqus, one instance of each part", mode=["ABAQUS"], mesh="m.inp",
         files={"m.inp": part("Bone") + part("Cup") +
                assembly(instance("Cup-1", "Cup", SHIFT, TURN), instance("Bone-1", "Bone")) +
                MATERIAL},
         expect="mapped", nodes=[TET_NODES, placed(TET_NODES, SHIFT, TURN)],
         elements=[TET, TET]),
    # The bounds are those of the nodes of the elements mapped; the outputs
    # keep node 9.
    dict(refused("Abaqus, a hexahedron outside the CT tied by a spring to a node inside its box",
                 "The mesh lies wholly outside the CT volume: no sample point of any element is "
                 "inside it (mesh x 1 to 3, y 0 to 2, z 0 to 2; volume x -6 to -1, y -2 to 4, z "
                 "-2 to 4)", SPRUNG),
         ct=((-6.0, -2.0, -2.0), (1.0, 1.0, 1.0), (6, 7, 7))),
    dict(name="Abaqus, a hexahedron partly outside the CT tied by a spring to a node inside it",
         mode=["ABAQUS"], mesh="m.inp", files={"m.inp": SPRUNG},
         ct=((-6.0, -2.0, -2.0), (1.0, 1.0, 1.0), (9, 7, 7)), expect="warned",
         text="1 of 1 elements had samples outside the volume (counted as 0): 1 partly and 0 "
              "wholly outside (mesh x 1 to 3, y 0 to 2, z 0 to 2; volume x -6 to 2, y -2 to 4, "
              "z -2 to 4)",
         nodes=[placed(SPRUNG_NODES, (20.0, 0.0, 0.0))], elements=[{}]),
    formulation("C3D8R", BAR_NODES, BAR, True),
    formulation("C3D20R", BAR20_NODES, BAR20, True),
    formulation("C3D10M", TET10_NODES, TET10, False),
    formulation("C3D4H", TET_NODES, TET, False),
]
