#ifndef ruvoPLYCheck_h
#define ruvoPLYCheck_h

// The structural check of a PLY file made before VTK's PLY reader sees it:
// that reader indexes its element records with what the header and body
// say and fails badly on anything out of line. The check parses the whole
// file: the header (format ascii, binary_little_endian or binary_big_endian
// 1.0, elements declared before their properties, known scalar types, list
// properties with integer counts, a "vertex" element with scalar x, y and z,
// a "face" element with one vertex index list, other elements only after
// these, "end_header"), then the body: ASCII rows of exactly the declared
// values, a binary body exactly as long as counts and types say, list
// lengths within bounds and face vertex indices naming existing vertices.

#include <cstddef>
#include <string>

// 0 when the file is sound; 1 with `reason` telling what is wrong and where.
int ruvoCheckPLYFile(const char* fileName, std::string& reason);

// The same check over the bytes of a file held in memory.
int ruvoCheckPLYBuffer(const char* data, std::size_t size, std::string& reason);

#endif
