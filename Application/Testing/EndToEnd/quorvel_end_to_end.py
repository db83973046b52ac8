#!/usr/bin/python3
"""Whole runs of QuorvelCLI on inputs made by other tools.

Meshes come from gmsh, CT volumes are written by VTK's own writer or as
MetaImage files, DICOM series by dcmtk; results are read back with meshio
(and, for Abaqus, the cards are taken from the file's own keywords) and
compared element by element with values computed here from the analytic
field, the calibration and the law. The mean of a linear field over a
linear tetrahedron is its value at the centroid, which the sampling of the
mapping reproduces exactly, so ramps are compared at centroids.

The cases sit beside this runner, one module per concern: the mapped values
(quorvel_end_to_end_values), the runs and their messages (_runs) and the
mesh formats (_meshes); their inputs and readers in _support.

Usage: quorvel_end_to_end.py PATH_TO_QuorvelCLI [unittest options]
"""
import os
import sys
import unittest

import quorvel_end_to_end_support as support
from quorvel_end_to_end_meshes import MeshFormats  # noqa: F401
from quorvel_end_to_end_placement import Placement  # noqa: F401
from quorvel_end_to_end_runs import Runs  # noqa: F401
from quorvel_end_to_end_values import MappedValues  # noqa: F401

if __name__ == "__main__":
    support.CLI = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
