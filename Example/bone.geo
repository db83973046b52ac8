// A bone shaft: a cylinder 8 mm in radius and 40 mm long along z, meshed with
// linear tetrahedra. Only the volume is a physical group, so only volume
// elements are written.
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 0, 0, 40, 8};
Physical Volume("BONE") = {1};
Mesh.MeshSizeMax = 2.5;
Mesh.MeshSizeMin = 2.5;
Mesh.RandomSeed = 1;
