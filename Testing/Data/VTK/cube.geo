// Unit cube of a few linear tetrahedra, without physical groups, so that
// gmsh's legacy VTK output also holds the vertex, line and triangle cells
// of its corners, edges and faces. cube.vtk was made with gmsh 4.8.4:
//   gmsh -3 cube.geo -format vtk -o cube.vtk
// and cube_meshio.vtk from it with meshio 5.0.0 (binary, its cell data of
// 32-bit integers written as vtktypeint32):
//   m = meshio.read("cube.vtk")
//   m.cell_data = {"gmsh:physical": [numpy.full(len(c.data), 1, numpy.int32)
//                                    for c in m.cells],
//                  "gmsh:geometrical": [numpy.arange(len(c.data), dtype=numpy.int32)
//                                       for c in m.cells]}
//   meshio.write("cube_meshio.vtk", m)
SetFactory("Built-in");
Point(1) = {0, 0, 0, 1};
Point(2) = {1, 0, 0, 1};
Point(3) = {1, 1, 0, 1};
Point(4) = {0, 1, 0, 1};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
Extrude {0, 0, 1} { Surface{1}; }
Mesh.CharacteristicLengthMin = 1;
Mesh.CharacteristicLengthMax = 1;
