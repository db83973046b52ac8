// Unit cube of linear tetrahedra (volume only).
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 1, 1, 1};
Physical Volume("Bone") = {1};
Mesh.CharacteristicLengthMax = 0.5;
