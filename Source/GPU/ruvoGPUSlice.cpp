/*
 * Slices a volume on the graphics card: the volume's scalars are uploaded as a 3D texture, a
 * fragment shader draws one slice of it into an off-screen float target, and the pixels are read
 * back and converted to the output's scalar type. The texture must be acquired before slicing and
 * is released afterwards; in between, the caller's holder is matched to its cache record by GL
 * name. A record keeps one use of the shared renderer from upload to deletion, so the context
 * outlives its textures. Refusals log a reason or rely on one already logged, and return 1.
 */
#include "ruvoGPUSlice.h"

#include "ruvoGPUOGL.h"
#include "ruvoLog.h"
#include "ruvoSliceValue.h"

#include <GL/glew.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {
// Which sampler of the shader reads a texture, and the texture unit it uses.
enum ruvoVoxelKind
{
  ruvoVoxelFloat = 0,
  // The numbers serve three purposes: the shader's kind uniform, the sampler uniforms and the
  // offset from GL_TEXTURE0. The shader compares kind with the literals 1 and 2, so a renumbering
  // has to change both places.
  ruvoVoxelSigned = 1,
  ruvoVoxelUnsigned = 2
};

// One uploaded texture with the geometry it had at that moment. Slicing works from these copies,
// after checking that the volume still has the same modification time.
struct ruvoVolumeTextureRecord
{
  unsigned int Texture = 0;
  // The key: the volume (cleared by VTK when it is freed) and its
  // modification time at the upload.
  vtkWeakPointer<vtkImageData> Volume;
  vtkMTimeType VolumeTime = 0;
  // Not owned through this pointer; it stays valid because the record holds one use of the shared
  // instance until the texture is released.
  ruvoGPUOGL* Context = nullptr;
  int Kind = ruvoVoxelFloat;
  int Components = 1;
  int Dimensions[3] = { 0, 0, 0 };
  double Spacing[3] = { 1, 1, 1 };
  // World position of the first stored sample, which differs from the image's VTK origin when the
  // extent does not start at 0.
  double Origin[3] = { 0, 0, 0 };
  // Number of acquisitions not yet given up; at 0 the record is erased and its texture deleted.
  int Uses = 0;
};

// Process-wide, in creation order; single-thread (see the header).
std::vector<ruvoVolumeTextureRecord> ruvoVolumeTextureCache;

const char* const ruvoSliceFragmentShader = R"(#version 130
// One fragment per output pixel: the volume's value where the pixel lies on
// the slicing plane, trilinear between the eight samples around it.
uniform sampler3D voxelsF;  // float volumes, unit 0
uniform isampler3D voxelsI; // signed integer volumes, unit 1
uniform usampler3D voxelsU; // unsigned integer volumes, unit 2
uniform int kind;           // the sampler that holds the volume
uniform ivec3 size;         // samples per axis
uniform vec3 pl_ofs;        // pixel (0, 0), in samples from the first sample
uniform vec3 pl_x;          // one pixel along the plane's X axis, in samples
uniform vec3 pl_y;          // one pixel along the plane's Y axis, in samples
uniform vec3 lower;         // a pixel is inside when lower < position < upper
uniform vec3 upper;

vec4 voxel(ivec3 p)
{
  if (kind == 1) {
    return vec4(texelFetch(voxelsI, p, 0));
  }
  if (kind == 2) {
    return vec4(texelFetch(voxelsU, p, 0));
  }
  return texelFetch(voxelsF, p, 0);
}

void main()
{
  vec2 pixel = floor(gl_FragCoord.xy);
  vec3 pos = pl_ofs + pixel.x * pl_x + pixel.y * pl_y;
  if (any(lessThanEqual(pos, lower)) || any(greaterThanEqual(pos, upper))) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec3 p = clamp(pos, vec3(0.0), vec3(size - 1));
  ivec3 i0 = min(ivec3(floor(p)), size - 1);
  ivec3 i1 = min(i0 + 1, size - 1);
  vec3 f = p - vec3(i0);
  vec4 c00 = mix(voxel(i0), voxel(ivec3(i1.x, i0.y, i0.z)), f.x);
  vec4 c10 = mix(voxel(ivec3(i0.x, i1.y, i0.z)), voxel(ivec3(i1.x, i1.y, i0.z)), f.x);
  vec4 c01 = mix(voxel(ivec3(i0.x, i0.y, i1.z)), voxel(ivec3(i1.x, i0.y, i1.z)), f.x);
  vec4 c11 = mix(voxel(ivec3(i0.x, i1.y, i1.z)), voxel(i1), f.x);
  gl_FragColor = mix(mix(c00, c10, f.y), mix(c01, c11, f.y), f.z);
}
)";

// The upload formats of one scalar type; false when the type is refused.
struct ruvoTextureFormat
{
  int Kind = ruvoVoxelFloat;
  GLenum Type = 0;
  GLint InternalFormat1 = 0; // one component
  GLint InternalFormat3 = 0; // three components
};

// The formats follow from the GL type of the upload.
bool ruvoTextureFormatOfScalarType(int scalarType, ruvoTextureFormat& format)
{
  // The integer internal formats hand the shader the stored numbers unscaled: a short of -1000 is
  // fetched as -1000, not as a fraction of the type's range. Float volumes keep their values in
  // the 32-bit float formats.
  switch (ruvoGLTypeOfScalarType(scalarType)) {
    case GL_FLOAT:
      format = { ruvoVoxelFloat, GL_FLOAT, GL_R32F, GL_RGB32F };
      return true;
    case GL_BYTE:
      format = { ruvoVoxelSigned, GL_BYTE, GL_R8I, GL_RGB8I };
      return true;
    case GL_UNSIGNED_BYTE:
      format = { ruvoVoxelUnsigned, GL_UNSIGNED_BYTE, GL_R8UI, GL_RGB8UI };
      return true;
    case GL_SHORT:
      format = { ruvoVoxelSigned, GL_SHORT, GL_R16I, GL_RGB16I };
      return true;
    case GL_UNSIGNED_SHORT:
      format = { ruvoVoxelUnsigned, GL_UNSIGNED_SHORT, GL_R16UI, GL_RGB16UI };
      return true;
    case GL_INT:
      format = { ruvoVoxelSigned, GL_INT, GL_R32I, GL_RGB32I };
      return true;
    case GL_UNSIGNED_INT:
      format = { ruvoVoxelUnsigned, GL_UNSIGNED_INT, GL_R32UI, GL_RGB32UI };
      return true;
    default:
      return false;
  }
}

// Finds the record by GL name. The pointer goes into the vector, so adding or erasing a record
// makes it invalid; callers copy what they need before that.
ruvoVolumeTextureRecord* ruvoFindRecordOfHolder(const unsigned int* textureHolder)
{
  if (!textureHolder || *textureHolder == 0) {
    return nullptr;
  }
  for (auto& record : ruvoVolumeTextureCache) {
    if (record.Texture == *textureHolder) {
      return &record;
    }
  }
  return nullptr;
}

void ruvoDrainErrors()
{
  // Clears errors left by earlier calls so that the next glGetError speaks for the upload alone.
  // The limit of 16 ends the loop even if an error is reported without end.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Converts the read-back floats one by one; out must have room for values.size() elements. For a
// short output, 2.6 becomes 3 and 40000 becomes 32767.
template<typename T>
void ruvoStoreSlice(const std::vector<float>& values, T* out)
{
  std::transform(values.begin(), values.end(), out, ruvoSliceValue<T>);
}

// Returns the failure code itself, so a caller can log and fail in one statement.
int ruvoRefuse(const char* reason)
{
  ruvoLogMessage("Graphics-card slicing refused: %s.", reason);
  return 1;
}
}

int ruvoGLTypeOfScalarType(int scalarType)
{
  bool isSigned = false;
  switch (scalarType) {
    case VTK_FLOAT:
      return GL_FLOAT;
    case VTK_CHAR:
      // The signedness of plain char depends on the platform, so it is asked of the compiler
      // instead of being assumed.
      isSigned = std::is_signed<char>::value;
      break;
    case VTK_SIGNED_CHAR:
    case VTK_SHORT:
    case VTK_INT:
    case VTK_LONG:
    case VTK_LONG_LONG:
    case VTK_ID_TYPE:
      isSigned = true;
      break;
    case VTK_UNSIGNED_CHAR:
    case VTK_UNSIGNED_SHORT:
    case VTK_UNSIGNED_INT:
    case VTK_UNSIGNED_LONG:
    case VTK_UNSIGNED_LONG_LONG:
      break;
    default: // double (no double textures), bit, strings, ...
      return -1;
  }
  // Integer types by their size: VTK_LONG is 8 bytes on LP64 systems, and
  // there are no 64-bit integer textures.
  switch (vtkDataArray::GetDataTypeSize(scalarType)) {
    case 1:
      return isSigned ? GL_BYTE : GL_UNSIGNED_BYTE;
    case 2:
      return isSigned ? GL_SHORT : GL_UNSIGNED_SHORT;
    case 4:
      return isSigned ? GL_INT : GL_UNSIGNED_INT;
    default:
      return -1;
  }
}

int ruvoAcquireVolumeTexture(unsigned int* textureHolder,
                             vtkImageData* volume,
                             vtkImageData* /*output*/)
{
  if (!textureHolder || !volume) {
    return 1;
  }
  // Read once before the upload and stored in the record, so the key describes the state the
  // upload started from.
  const vtkMTimeType volumeTime = volume->GetMTime();
  for (auto& record : ruvoVolumeTextureCache) {
    // Both halves of the key must match. A changed volume therefore gets a new record, while the
    // old one stays until its holders release it.
    if (record.Volume.Get() == volume && record.VolumeTime == volumeTime) {
      // The new use is counted before the old one is given up. If the holder already names this
      // texture, the count goes 1, 2, 1; the other order would reach 0 and delete the texture
      // about to be returned.
      ++record.Uses;
      // Copied first because the release below may erase another record, which shifts the vector
      // and leaves the reference unusable.
      const unsigned int texture = record.Texture;
      ruvoReleaseVolumeTexture(textureHolder); // may be this same texture
      *textureHolder = texture;
      return 0;
    }
  }

  vtkDataArray* scalars = volume->GetPointData() ? volume->GetPointData()->GetScalars() : nullptr;
  ruvoTextureFormat format;
  int dims[3];
  volume->GetDimensions(dims);
  double spacing[3];
  volume->GetSpacing(spacing);
  if (!scalars) {
    return ruvoRefuse("the volume has no point scalars");
  }
  const int components = scalars->GetNumberOfComponents();
  if (components != 1 && components != 3) {
    return ruvoRefuse("the volume has neither 1 nor 3 components");
  }
  if (!ruvoTextureFormatOfScalarType(scalars->GetDataType(), format)) {
    return ruvoRefuse("the volume's scalar type has no exact texture format");
  }
  // The product is formed in vtkIdType because int would overflow for large volumes: 2048 x 2048 x
  // 2048 is 2^33. The upload reads exactly this many tuples from the raw pointer, so a shorter
  // array would be read past its end.
  if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1 ||
      scalars->GetNumberOfTuples() !=
        static_cast<vtkIdType>(dims[0]) * static_cast<vtkIdType>(dims[1]) * dims[2]) {
    return ruvoRefuse("the volume's scalars do not match its dimensions");
  }
  // Written as a negated test so that NaN is refused as well; slicing later divides by these
  // values.
  if (!(spacing[0] > 0 && spacing[1] > 0 && spacing[2] > 0)) {
    return ruvoRefuse("the volume's spacing is not positive");
  }

  // Takes the use that the new record will keep. It has to come before the test of
  // ruvoGPUSupported, which the first construction sets, and each refusal from here on must give
  // the use back.
  ruvoGPUOGL* context = ruvoGPUOGL::GetInstance();
  if (!ruvoGPUSupported) {
    ruvoGPUOGL::ReleaseInstance();
    return 1; // the capability check has logged why
  }
  // The program belongs to the shared instance, so later uploads find it already linked and skip
  // this step.
  if (!context->HasProgram()) {
    std::string error;
    if (context->BuildProgram(nullptr, ruvoSliceFragmentShader, &error) != 0) {
      ruvoGPUOGL::ReleaseInstance();
      return ruvoRefuse(("the slice shader failed: " + error).c_str());
    }
    // Each sampler type on its own unit before the first drawing validates
    // the program: strict drivers refuse samplers of different types that
    // share unit 0.
    context->SetUniform1i("voxelsF", ruvoVoxelFloat);
    context->SetUniform1i("voxelsI", ruvoVoxelSigned);
    context->SetUniform1i("voxelsU", ruvoVoxelUnsigned);
  }

  // The bracket is closed even when entering fails, as EnterContext requires.
  if (context->EnterContext() != 0) {
    context->LeaveContext();
    ruvoGPUOGL::ReleaseInstance();
    return ruvoRefuse("the off-screen context cannot be made current");
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
  if (maxSize < *std::max_element(dims, dims + 3)) {
    context->LeaveContext();
    ruvoGPUOGL::ReleaseInstance();
    return ruvoRefuse("the volume exceeds the largest 3D texture");
  }

  // The old texture goes before the new one is allocated, so both need not fit in graphics memory
  // together. The use taken above keeps the shared instance alive even if this was its last
  // texture.
  ruvoReleaseVolumeTexture(textureHolder);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + format.Kind);
  glBindTexture(GL_TEXTURE_3D, texture);
  // Rows are read without padding. With GL's default alignment of 4, a row of 5 single-byte
  // samples would be taken as 8 bytes and the following rows would be shifted.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
  // Integer textures are complete only with nearest filtering; the shader
  // fetches texels and interpolates itself.
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
  const bool rgb = components == 3;
  const GLenum pixelFormat = format.Kind == ruvoVoxelFloat
                               ? (rgb ? GL_RGB : GL_RED)
                               : (rgb ? GL_RGB_INTEGER : GL_RED_INTEGER);
  ruvoDrainErrors();
  glTexImage3D(GL_TEXTURE_3D,
               0,
               rgb ? format.InternalFormat3 : format.InternalFormat1,
               dims[0],
               dims[1],
               dims[2],
               0,
               pixelFormat,
               format.Type,
               scalars->GetVoidPointer(0));
  const GLenum uploadError = glGetError();
  glBindTexture(GL_TEXTURE_3D, 0);
  glActiveTexture(GL_TEXTURE0);
  // The holder's earlier texture is already gone here, so the holder ends at 0 and the caller has
  // nothing left to release.
  if (uploadError != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    *textureHolder = 0;
    context->LeaveContext();
    ruvoGPUOGL::ReleaseInstance();
    return ruvoRefuse(uploadError == GL_OUT_OF_MEMORY ? "no graphics memory for the volume"
                                                      : "the graphics card refused the volume");
  }
  context->LeaveContext();

  ruvoVolumeTextureRecord record;
  record.Texture = texture;
  record.Volume = volume;
  record.VolumeTime = volumeTime;
  record.Context = context;
  record.Kind = format.Kind;
  record.Components = components;
  std::copy(dims, dims + 3, record.Dimensions);
  std::copy(spacing, spacing + 3, record.Spacing);
  // The first sample, where the texture starts: the extent need not start
  // at 0.
  volume->GetOrigin(record.Origin);
  const int* extent = volume->GetExtent();
  // With an origin of 0, a spacing of 0.5 and an extent starting at 10, the first sample lies at
  // 5.
  for (int a = 0; a < 3; ++a) {
    record.Origin[a] += extent[2 * a] * spacing[a];
  }
  record.Uses = 1;
  ruvoVolumeTextureCache.push_back(record);
  *textureHolder = texture;
  return 0;
}

// Checks the request, computes the plane in sample units, draws and reads back, then converts. The
// output is written only in the last step, so an earlier failure leaves it untouched.
int ruvoGPUSlice(unsigned int* textureHolder,
                 vtkImageData* output,
                 const float axisX[3],
                 const float axisY[3],
                 const float /*normal*/[3],
                 const double origin[3])
{
  ruvoVolumeTextureRecord* record = ruvoFindRecordOfHolder(textureHolder);
  if (!record || !output || !axisX || !axisY || !origin) {
    return 1;
  }
  vtkImageData* volume = record->Volume.Get();
  if (!volume) {
    return ruvoRefuse("the sliced volume has been freed");
  }
  // A slice from an outdated texture would show old values, so the caller has to acquire the
  // volume again first.
  if (volume->GetMTime() != record->VolumeTime) {
    return ruvoRefuse("the sliced volume changed since its upload");
  }
  vtkDataArray* scalars = output->GetPointData() ? output->GetPointData()->GetScalars() : nullptr;
  int size[3];
  output->GetDimensions(size);
  const int w = size[0];
  const int h = size[1];
  // The output may have more tuples than w x h; the first w x h are filled. The component count
  // must match the volume's because the read-back values are copied through in order.
  if (!scalars || w < 1 || h < 1 || scalars->GetNumberOfComponents() != record->Components ||
      scalars->GetNumberOfTuples() < static_cast<vtkIdType>(w) * h) {
    return ruvoRefuse("the output image does not fit the slice");
  }
  double outputSpacing[3];
  output->GetSpacing(outputSpacing);

  // Geometry in samples of the volume, computed in double.
  float offset[3];
  float stepX[3];
  float stepY[3];
  float lower[3];
  float upper[3];
  for (int a = 0; a < 3; ++a) {
    const double s = record->Spacing[a];
    // For a plane origin at 12, a first sample at 2 and a spacing of 2.5, the offset is 4 samples.
    // An output spacing of 0.5 along that axis then advances 0.2 samples per pixel.
    offset[a] = static_cast<float>((origin[a] - record->Origin[a]) / s);
    stepX[a] = static_cast<float>(outputSpacing[0] * axisX[a] / s);
    stepY[a] = static_cast<float>(outputSpacing[1] * axisY[a] / s);
    // The processor path counts positions within 1/64000 of the extent
    // beyond either end as inside.
    const double last = record->Dimensions[a] - 1;
    // For 257 samples the margin is 256 / 64000 = 0.004; for 5 samples the minimum of 0.0001
    // applies. The minimum also keeps an axis with a single sample usable: the shader's
    // comparisons are strict, so with both limits at 0 no position would pass.
    const double margin = std::max(last / 64000.0, 1e-4);
    lower[a] = static_cast<float>(-margin);
    upper[a] = static_cast<float>(last + margin);
  }

  ruvoGPUOGL* context = record->Context;
  const unsigned int texture = record->Texture;
  const int kind = record->Kind;
  const int components = record->Components;
  const int* dims = record->Dimensions;
  // This outer level keeps the own context current through the whole drawing. BeginRender adds a
  // second level on success and none on failure, hence two LeaveContext calls on the later paths
  // and one if it fails.
  if (context->EnterContext() != 0) {
    context->LeaveContext();
    return ruvoRefuse("the off-screen context cannot be made current");
  }
  // The target size has to be set before BeginRender, which sizes the render target from it.
  context->width = w;
  context->height = h;
  std::string error;
  if (context->BeginRender(&error) != 0) {
    context->LeaveContext();
    return ruvoRefuse(error.c_str());
  }
  // Slices hold the volume's own values, which 0..1 cannot carry.
  if (!context->HasFloatTarget()) {
    context->LeaveContext(); // BeginRender's level
    context->LeaveContext();
    return ruvoRefuse("the graphics card offers only an 8-bit render target");
  }
  context->SetUniform1i("kind", kind);
  // These are the volume's samples per axis, not the output's size held in the local variable of
  // that name.
  context->SetUniform3i("size", dims);
  context->SetUniform3f("pl_ofs", offset);
  context->SetUniform3f("pl_x", stepX);
  context->SetUniform3f("pl_y", stepY);
  context->SetUniform3f("lower", lower);
  context->SetUniform3f("upper", upper);
  glActiveTexture(GL_TEXTURE0 + kind);
  glBindTexture(GL_TEXTURE_3D, texture);
  context->SetupView();
  context->DrawQuad();
  context->AfterDraw();
  // The cast comes first so that the product is formed in size_t and cannot overflow int.
  std::vector<float> values(static_cast<size_t>(w) * h * components);
  const int readResult = context->ReadTexture(values.data(), GL_FLOAT, components == 3);
  glBindTexture(GL_TEXTURE_3D, 0);
  glActiveTexture(GL_TEXTURE0);
  context->LeaveContext(); // BeginRender's level
  context->LeaveContext();
  // Tested after both levels are closed, so that this failure also restores the caller's context.
  if (readResult != 0) {
    return ruvoRefuse("the slice could not be read back");
  }

  switch (scalars->GetDataType()) {
    // The macro expands to one case per VTK numeric type, with VTK_TT as the matching C++ type;
    // other types reach the default.
    vtkTemplateMacro(ruvoStoreSlice(values, static_cast<VTK_TT*>(scalars->GetVoidPointer(0))));
    default:
      return ruvoRefuse("the output's scalar type is not supported");
  }
  // Writing through the raw pointer does not change the array's modification time, so the pipeline
  // would otherwise not notice the new values.
  scalars->Modified();
  return 0;
}

void ruvoReleaseVolumeTexture(unsigned int* textureHolder)
{
  ruvoVolumeTextureRecord* record = ruvoFindRecordOfHolder(textureHolder);
  if (!record) {
    return;
  }
  *textureHolder = 0;
  if (--record->Uses > 0) {
    return;
  }
  // Context and texture name are copied out because the erase below destroys the record they come
  // from.
  ruvoGPUOGL* context = record->Context;
  GLuint texture = record->Texture;
  // The vector is contiguous, so the pointer difference is the record's index.
  ruvoVolumeTextureCache.erase(ruvoVolumeTextureCache.begin() +
                               (record - ruvoVolumeTextureCache.data()));
  // Deleting needs the own context current, and no GL call may follow a failed entry.
  if (context->EnterContext() == 0) {
    glDeleteTextures(1, &texture);
  }
  context->LeaveContext();
  // Gives up the use taken at the upload. It must come last, since it may destroy the instance
  // that context points to.
  ruvoGPUOGL::ReleaseInstance();
}

void ruvoReleaseTextureHolder(unsigned int* textureHolder)
{
  ruvoReleaseVolumeTexture(textureHolder);
}

// Counts textures, not holders: two slicers sharing one volume add 1, and a volume changed while
// still held can add 2.
int ruvoGetVolumeTextureCount()
{
  return static_cast<int>(ruvoVolumeTextureCache.size());
}

// The lookup goes by GL name, so holders that share a texture report the same number.
int ruvoGetVolumeTextureUses(const unsigned int* textureHolder)
{
  const ruvoVolumeTextureRecord* record = ruvoFindRecordOfHolder(textureHolder);
  return record ? record->Uses : 0;
}
