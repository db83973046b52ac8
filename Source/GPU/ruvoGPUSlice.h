#ifndef ruvoGPUSlice_h
#define ruvoGPUSlice_h

// Slicing a volume on the graphics card, for vtkRUVOVolumeSlicer.
//
// A volume is uploaded once as a 3D texture into a process-wide cache and
// shared by every slicer that slices it; each slice is then one quad drawn
// through a fragment shader into the shared off-screen context (ruvoGPUOGL)
// and read back into the output image. A slicer keeps the GL name of the
// texture it uses in its own int, the texture holder (0 = none), which these
// functions read and write through a pointer.
//
// The cache is keyed on the volume object and its modification time, and
// watches the volume through a weak pointer: a volume that changed or was
// freed never gets the old texture again, and a slice from a texture whose
// volume changed or was freed is refused.
//
// Values: integer volumes go up as integer textures and float volumes as
// float textures, without normalisation, and come back from a float render
// target; the shader interpolates trilinearly in float. Each output pixel
// (i, j) holds the value at origin + i sx axisX + j sy axisY (sx, sy the
// output's spacing), the same points as the processor path; pixels outside
// the volume are 0. Integer outputs take the value truncated toward zero.
//
// Refused (result 1; the caller slices on the processor): no usable context
// or capability, a render target that holds 8 bits only (the driver refused
// the float one), volumes that are not 1 or 3 components, double volumes and
// 8-byte integer volumes, a dimension over GL_MAX_3D_TEXTURE_SIZE, zero or
// negative spacing, and any GL error in the upload.
//
// Threads: single-thread. The cache is unguarded process-wide state shared
// with ruvoGPUOGL; call these only from the thread that updates the VTK
// pipeline.

class vtkImageData;

// The GL pixel type a volume of the VTK scalar type is uploaded with: by
// signedness and size for integers (GL_BYTE to GL_UNSIGNED_INT), GL_FLOAT
// for floats; -1 for types without an exact texture (double, 8-byte
// integers, bit, strings, ...).
int ruvoGLTypeOfScalarType(int scalarType);

// Makes *textureHolder name a texture of volume, uploading it when the cache
// has none for its current state; gives up the holder's previous texture.
// 0: the volume is on the graphics card; 1: refused, and *textureHolder is
// 0 or its earlier texture (when the refusal came before the upload). The
// output is not used.
int ruvoAcquireVolumeTexture(unsigned int* textureHolder,
                             vtkImageData* volume,
                             vtkImageData* output);

// Fills output's point scalars (already allocated with dimensions[0] x
// dimensions[1] tuples of the volume's components, any scalar type) with
// the slice through the holder's volume. axisX and axisY are the unit axes
// of the plane, origin the world position of pixel (0, 0); the normal is
// not used. 0: the output holds the slice; 1: failed (no texture, the
// volume changed or was freed since the upload, an output that does not
// fit, or a GL failure), the output is left as it was.
int ruvoGPUSlice(unsigned int* textureHolder,
                 vtkImageData* output,
                 const float axisX[3],
                 const float axisY[3],
                 const float normal[3],
                 const double origin[3]);

// Gives up the holder's use of its texture (nothing for 0 or a name the
// cache does not know) and sets it to 0; the last use deletes the texture.
void ruvoReleaseVolumeTexture(unsigned int* textureHolder);
// The same, under the name the slicer's destructor calls.
void ruvoReleaseTextureHolder(unsigned int* textureHolder);

// Cache introspection: the number of cached textures, and the uses of the
// texture a holder names (0 when the cache does not know it).
int ruvoGetVolumeTextureCount();
int ruvoGetVolumeTextureUses(const unsigned int* textureHolder);

#endif
