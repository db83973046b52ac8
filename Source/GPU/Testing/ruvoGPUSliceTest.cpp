// Graphics-card slicing and its off-screen context. The same cases run in
// two programs: vtkRUVOTests under Xvfb (the GLX back end) and
// ruvoGPUEGLTests, whose main removes DISPLAY first (the EGL back end).
// Expected values come from a linear ramp, which trilinear interpolation
// reproduces exactly.

#include "ruvoGPUSlice.h"
#include "ruvoFramebufferObject.h"
#include "ruvoGPUOGL.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkSmartPointer.h>

// After VTK: the X11 headers define macros that clash with VTK's names.
// GLEW before every other GL header.
#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
bool HasDisplay()
{
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Ramp value of component c at (continuous) sample position p.
struct Ramp
{
  double Offset = 0;
  double Scale = 1;
  double Value(const double p[3], int c = 0) const
  {
    return Offset + Scale * ((2 + c) * p[0] + 3 * p[1] + (5 - c) * p[2]);
  }
};

const int Dims[3] = { 20, 16, 12 };
const double Spacing[3] = { 0.5, 0.75, 1.25 };
const double Origin[3] = { -3.0, 2.0, 10.0 };

vtkSmartPointer<vtkImageData> MakeVolume(int type,
                                         const Ramp& ramp,
                                         int components = 1,
                                         const int* dims = Dims)
{
  auto volume = vtkSmartPointer<vtkImageData>::New();
  volume->SetDimensions(dims[0], dims[1], dims[2]);
  volume->SetSpacing(Spacing[0], Spacing[1], Spacing[2]);
  volume->SetOrigin(Origin[0], Origin[1], Origin[2]);
  volume->AllocateScalars(type, components);
  vtkDataArray* scalars = volume->GetPointData()->GetScalars();
  vtkIdType id = 0;
  for (int k = 0; k < dims[2]; ++k) {
    for (int j = 0; j < dims[1]; ++j) {
      for (int i = 0; i < dims[0]; ++i, ++id) {
        const double p[3] = { double(i), double(j), double(k) };
        for (int c = 0; c < components; ++c) {
          scalars->SetComponent(id, c, ramp.Value(p, c));
        }
      }
    }
  }
  return volume;
}

vtkSmartPointer<vtkImageData> MakeOutput(int type, int w, int h, double s, int components = 1)
{
  auto output = vtkSmartPointer<vtkImageData>::New();
  output->SetDimensions(w, h, 1);
  output->SetSpacing(s, s, 1.0);
  output->AllocateScalars(type, components);
  return output;
}

struct Plane
{
  const char* Name;
  std::array<float, 3> AxisX;
  std::array<float, 3> AxisY;
  std::array<double, 3> Origin; // in samples from the first sample
  int Width, Height;
  double PixelSpacing;
};

std::array<float, 3> Unit(double x, double y, double z)
{
  const double n = std::sqrt(x * x + y * y + z * z);
  return { float(x / n), float(y / n), float(z / n) };
}

// (1, 1, 0.3) and a perpendicular: a plane that leaves the volume on
// several sides.
const Plane Oblique = {
  "oblique", Unit(1, 1, 0.3), Unit(-0.3 * 1, -0.3 * 1, 2.0), { 2.3, 1.7, 3.1 }, 40, 30, 0.37
};

const Plane Planes[] = {
  // Pixels on the samples of layer 4, and beyond the volume at the far end.
  { "axial on samples", { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 4 }, 24, 20, 0.5 },
  { "axial between samples", { 1, 0, 0 }, { 0, 1, 0 }, { 0.25, 0.5, 4.5 }, 30, 36, 0.3 },
  { "on the last layer", { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 11 }, 20, 24, 0.5 },
  // Odd sizes: rows are packed without padding.
  { "sagittal", { 0, 1, 0 }, { 0, 0, 1 }, { 6.5, 0, 0 }, 21, 19, 0.7 },
  Oblique,
};

// World position of output pixel (i, j) in samples of the volume; false when
// it lies too close to the volume's boundary to tell inside from outside.
bool SamplePosition(const Plane& plane, int i, int j, double p[3], bool& inside)
{
  inside = true;
  bool clear = true;
  for (int a = 0; a < 3; ++a) {
    const double world = Origin[a] + plane.Origin[a] * Spacing[a] +
                         i * plane.PixelSpacing * plane.AxisX[a] +
                         j * plane.PixelSpacing * plane.AxisY[a];
    p[a] = (world - Origin[a]) / Spacing[a];
    const double last = Dims[a] - 1;
    const bool exactlyOnEnd = std::abs(p[a]) < 1e-9 || std::abs(p[a] - last) < 1e-9;
    if (!exactlyOnEnd && (std::abs(p[a]) < 1e-3 || std::abs(p[a] - last) < 1e-3)) {
      clear = false;
    }
    if (p[a] < -1e-9 || p[a] > last + 1e-9) {
      inside = false;
    }
  }
  return clear;
}

double StoredValue(int outputType, double value)
{
  if (outputType == VTK_FLOAT || outputType == VTK_DOUBLE) {
    return value;
  }
  return std::trunc(value);
}

// Slices the volume on the graphics card into an output of outputType and
// checks every pixel against the ramp. Returns the number of inside pixels.
int CheckSlice(vtkImageData* volume,
               const Ramp& ramp,
               const Plane& plane,
               int outputType,
               double tolerance,
               int components = 1)
{
  unsigned int holder = 0;
  EXPECT_EQ(ruvoAcquireVolumeTexture(&holder, volume, nullptr), 0);
  auto output = MakeOutput(outputType, plane.Width, plane.Height, plane.PixelSpacing, components);
  double origin[3];
  for (int a = 0; a < 3; ++a) {
    origin[a] = Origin[a] + plane.Origin[a] * Spacing[a];
  }
  float normal[3] = { 0, 0, 1 };
  EXPECT_EQ(ruvoGPUSlice(&holder, output, plane.AxisX.data(), plane.AxisY.data(), normal, origin),
            0);
  vtkDataArray* scalars = output->GetPointData()->GetScalars();
  const bool integer = outputType != VTK_FLOAT && outputType != VTK_DOUBLE;
  int insideCount = 0;
  int failures = 0;
  for (int j = 0; j < plane.Height; ++j) {
    for (int i = 0; i < plane.Width; ++i) {
      double p[3];
      bool inside = false;
      if (!SamplePosition(plane, i, j, p, inside)) {
        continue;
      }
      insideCount += inside ? 1 : 0;
      for (int c = 0; c < components; ++c) {
        const double expected = inside ? StoredValue(outputType, ramp.Value(p, c)) : 0.0;
        const double got = scalars->GetComponent(j * plane.Width + i, c);
        // Integers may come out one below: a float result just under a
        // whole number truncates to the one before.
        const double allowed = tolerance * (1.0 + std::abs(expected)) + (integer ? 1.0 : 0.0);
        if (std::abs(got - expected) > allowed && failures++ < 5) {
          ADD_FAILURE() << plane.Name << ": pixel (" << i << ", " << j << ") component " << c
                        << " holds " << got << ", expected " << expected;
        }
      }
    }
  }
  ruvoReleaseVolumeTexture(&holder);
  EXPECT_EQ(holder, 0);
  return insideCount;
}

struct TypeCase
{
  int Type;
  Ramp Values;
  double Tolerance; // relative
};

// A caller with no current context (an earlier case's VTK window may have
// left its context current).
void ReleaseCurrentContexts()
{
  if (glXGetCurrentContext()) {
    glXMakeContextCurrent(glXGetCurrentDisplay(), 0, 0, nullptr);
  }
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}
// While it lives, GL validates programs as strict drivers do: a program
// whose samplers of different types share a texture unit does not validate
// (Mesa looks at the texture targets only). It wraps GLEW's entry points,
// so it goes after the capability check's glewInit.
class StrictSamplerValidation
{
public:
  StrictSamplerValidation()
  {
    RealValidate = glValidateProgram;
    RealGetProgramiv = glGetProgramiv;
    glValidateProgram = &Validate;
    glGetProgramiv = &GetProgramiv;
    Validations = 0;
  }
  ~StrictSamplerValidation()
  {
    glValidateProgram = RealValidate;
    glGetProgramiv = RealGetProgramiv;
  }
  StrictSamplerValidation(const StrictSamplerValidation&) = delete;
  StrictSamplerValidation& operator=(const StrictSamplerValidation&) = delete;

  static int Validations;

private:
  static bool IsSampler(GLenum type)
  {
    switch (type) {
      case GL_SAMPLER_1D:
      case GL_SAMPLER_2D:
      case GL_SAMPLER_3D:
      case GL_SAMPLER_CUBE:
      case GL_INT_SAMPLER_2D:
      case GL_INT_SAMPLER_3D:
      case GL_UNSIGNED_INT_SAMPLER_2D:
      case GL_UNSIGNED_INT_SAMPLER_3D:
        return true;
      default:
        return false;
    }
  }
  static void GLAPIENTRY Validate(GLuint program)
  {
    RealValidate(program);
    ++Validations;
    GLint count = 0;
    RealGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    std::map<GLint, GLenum> typeOfUnit;
    bool clash = false;
    for (GLint i = 0; i < count; ++i) {
      char name[64] = "";
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, i, sizeof name, nullptr, &size, &type, name);
      if (!IsSampler(type)) {
        continue;
      }
      GLint unit = -1;
      glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
      const auto entry = typeOfUnit.emplace(unit, type);
      clash = clash || entry.first->second != type;
    }
    Clashes[program] = clash;
  }
  static void GLAPIENTRY GetProgramiv(GLuint program, GLenum name, GLint* value)
  {
    RealGetProgramiv(program, name, value);
    if (name == GL_VALIDATE_STATUS && Clashes[program]) {
      *value = GL_FALSE;
    }
  }

  static PFNGLVALIDATEPROGRAMPROC RealValidate;
  static PFNGLGETPROGRAMIVPROC RealGetProgramiv;
  static std::map<GLuint, bool> Clashes;
};

int StrictSamplerValidation::Validations = 0;
PFNGLVALIDATEPROGRAMPROC StrictSamplerValidation::RealValidate = nullptr;
PFNGLGETPROGRAMIVPROC StrictSamplerValidation::RealGetProgramiv = nullptr;
std::map<GLuint, bool> StrictSamplerValidation::Clashes;
}

TEST(ruvoGPUOGL, UsesGLXWithADisplayAndEGLWithout)
{
  ruvoGPUOGL* context = ruvoGPUOGL::GetInstance();
  EXPECT_TRUE(ruvoGPUCapabilityKnown);
  EXPECT_TRUE(ruvoGPUSupported) << "Mesa's llvmpipe offers everything the slicing needs";
  EXPECT_STREQ(context->GetBackendName(), HasDisplay() ? "GLX" : "EGL");
  ruvoGPUOGL::ReleaseInstance();
}

TEST(ruvoGPUOGL, BracketRestoresNoContextOnlyAtTheOutermostLeave)
{
  ReleaseCurrentContexts();
  ruvoGPUOGL* context = ruvoGPUOGL::GetInstance();
  ASSERT_EQ(context->CreateRenderWindow(nullptr), 0);
  const bool glx = std::string(context->GetBackendName()) == "GLX";
  auto current = [glx]() -> const void* {
    return glx ? static_cast<const void*>(glXGetCurrentContext())
               : static_cast<const void*>(eglGetCurrentContext());
  };
  context->EnterContext();
  const void* own = current();
  EXPECT_NE(own, nullptr);
  context->EnterContext();
  context->LeaveContext();
  EXPECT_EQ(current(), own) << "an inner leave must keep the own context";
  context->LeaveContext();
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  ruvoGPUOGL::ReleaseInstance();
}

// A caller's own context (a VTK window under GLX, an EGL context of its own
// without a display) is current again after a whole acquisition and slice.
TEST(ruvoGPUOGL, SlicingKeepsTheCallersContextCurrent)
{
  const Ramp ramp{ 10, 1 };
  auto volume = MakeVolume(VTK_UNSIGNED_CHAR, ramp);
  const Plane& plane = Planes[0];
  if (HasDisplay()) {
    vtkNew<vtkRenderWindow> window;
    window->SetOffScreenRendering(1);
    window->SetSize(32, 32);
    window->Render();
    window->MakeCurrent();
    const GLXContext callers = glXGetCurrentContext();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    ASSERT_NE(callers, nullptr) << "VTK's windows here are GLX windows";
    EXPECT_GT(CheckSlice(volume, ramp, plane, VTK_UNSIGNED_CHAR, 0.0), 0);
    EXPECT_EQ(glXGetCurrentContext(), callers);
    EXPECT_EQ(glXGetCurrentDrawable(), drawable);
    return;
  }
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
    eglGetProcAddress("eglGetPlatformDisplayEXT"));
  ASSERT_NE(getPlatformDisplay, nullptr);
  EGLDisplay display =
    getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
  ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
  const EGLint attributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
  EGLConfig config = nullptr;
  EGLint count = 0;
  ASSERT_TRUE(eglChooseConfig(display, attributes, &config, 1, &count));
  EGLContext callers =
    eglCreateContext(display, count > 0 ? config : nullptr, EGL_NO_CONTEXT, nullptr);
  ASSERT_NE(callers, EGL_NO_CONTEXT);
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, callers));
  EXPECT_GT(CheckSlice(volume, ramp, plane, VTK_UNSIGNED_CHAR, 0.0), 0);
  EXPECT_EQ(eglGetCurrentContext(), callers);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, callers);
}

// A 2D and a 3D sampler on one texture unit never validate; the failure is
// kept, so the second drawing is refused as well.
TEST(ruvoGPUOGL, FailedValidationIsRemembered)
{
  const char* conflicting = R"(#version 130
uniform sampler2D a;
uniform sampler3D b;
void main() { gl_FragColor = texture(a, vec2(0.5)) + texture(b, vec3(0.5)); }
)";
  ReleaseCurrentContexts();
  ruvoGPUOGL::GetInstance(); // the process's capability check
  ruvoGPUOGL::ReleaseInstance();
  ruvoGPUOGL own;
  EXPECT_STREQ(own.GetBackendName(), "") << "a later instance makes its context when first needed";
  std::string error;
  ASSERT_EQ(own.BuildProgram(nullptr, conflicting, &error), 0) << error;
  own.width = 4;
  own.height = 4;
  EXPECT_EQ(own.BeginRender(&error), 1);
  EXPECT_EQ(own.BeginRender(&error), 1);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

  const char* plain = "void main() { gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0); }";
  ASSERT_EQ(own.BuildProgram(nullptr, plain, &error), 0) << error;
  ASSERT_EQ(own.BeginRender(&error), 0) << error;
  own.SetupView();
  own.DrawQuad();
  std::vector<float> pixels(4 * 4 * 3);
  EXPECT_EQ(own.ReadTexture(pixels.data(), GL_FLOAT, true), 0);
  own.LeaveContext();
  EXPECT_FLOAT_EQ(pixels[0], 0.25f);
  EXPECT_FLOAT_EQ(pixels[pixels.size() - 1], 0.75f);
}

namespace {
// The GL name at an attachment point of the bound framebuffer, and its type.
GLint AttachedName(GLenum attachment)
{
  GLint name = -1;
  glGetFramebufferAttachmentParameteriv(
    GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  return name;
}
GLint AttachedParameter(GLenum attachment, GLenum parameter)
{
  GLint value = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &value);
  return value;
}

// Lets tests choose the render target's first format.
struct ruvoTestTargetFormat : ruvoGPUOGL
{
  explicit ruvoTestTargetFormat(unsigned int format)
    : Previous(FloatTargetFormat)
  {
    FloatTargetFormat = format;
  }
  ~ruvoTestTargetFormat() { FloatTargetFormat = Previous; }
  unsigned int Previous;
};
} // namespace

// Lists attach texture levels, 3D slices and renderbuffers at their points
// (by default the colour points in order), and every attach leaves the
// framebuffer that was bound bound.
TEST(ruvoFramebufferObject, ListsAttachAtTheirPointsAndKeepTheBinding)
{
  ReleaseCurrentContexts();
  ruvoGPUOGL* context = ruvoGPUOGL::GetInstance();
  ASSERT_TRUE(ruvoGPUSupported);
  ASSERT_EQ(context->CreateRenderWindow(nullptr), 0);
  ASSERT_EQ(context->EnterContext(), 0);
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint textures[3] = {};
  glGenTextures(3, textures);
  for (int t = 0; t < 2; ++t) {
    glBindTexture(GL_TEXTURE_2D, textures[t]);
    for (int level = 0; level < 2; ++level) {
      glTexImage2D(GL_TEXTURE_2D,
                   level,
                   GL_RGBA8,
                   8 >> level,
                   8 >> level,
                   0,
                   GL_RGBA,
                   GL_UNSIGNED_BYTE,
                   nullptr);
    }
  }
  glBindTexture(GL_TEXTURE_3D, textures[2]);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 4, 4, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLuint renderbuffers[3] = {};
  glGenRenderbuffers(3, renderbuffers);
  const GLenum storage[3] = { GL_RGBA8, GL_RGBA8, GL_DEPTH_COMPONENT24 };
  for (int r = 0; r < 3; ++r) {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[r]);
    glRenderbufferStorage(GL_RENDERBUFFER, storage[r], 8, 8);
  }
  GLuint other = 0;
  glGenFramebuffers(1, &other);
  glBindFramebuffer(GL_FRAMEBUFFER, other);

  {
    ruvoFramebufferObject fbo;
    auto bound = [] {
      GLint name = -1;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
      return static_cast<GLuint>(name);
    };
    auto inspect = [&](const std::function<void()>& check) {
      fbo.BindFramebuffer();
      check();
      glBindFramebuffer(GL_FRAMEBUFFER, other);
    };
    EXPECT_EQ(bound(), other);

    const unsigned int two[2] = { GL_TEXTURE_2D, GL_TEXTURE_2D };
    fbo.AttachTextureList(2, two, textures, nullptr, nullptr, nullptr);
    EXPECT_EQ(bound(), other);
    inspect([&] {
      EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT0), GLint(textures[0]));
      EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT1), GLint(textures[1]));
      EXPECT_EQ(AttachedParameter(GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL),
                0);
      EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    });

    // Given points, levels and slices; counts of 0 and below attach nothing.
    const unsigned int mixed[2] = { GL_TEXTURE_2D, GL_TEXTURE_3D };
    const unsigned int names[2] = { textures[1], textures[2] };
    const unsigned int points[2] = { GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT2 };
    const int levels[2] = { 1, 0 };
    const int slices[2] = { 0, 2 };
    fbo.AttachTextureList(2, mixed, names, points, levels, slices);
    fbo.AttachTextureList(0, mixed, textures, nullptr, nullptr, nullptr);
    fbo.AttachTextureList(-1, mixed, textures, nullptr, nullptr, nullptr);
    EXPECT_EQ(bound(), other);
    inspect([&] {
      EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT0), GLint(textures[0]));
      EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT3), GLint(textures[1]));
      EXPECT_EQ(AttachedParameter(GL_COLOR_ATTACHMENT3, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL),
                1);
      EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT2), GLint(textures[2]));
      EXPECT_EQ(AttachedParameter(GL_COLOR_ATTACHMENT2, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER),
                2);
    });

    // Renderbuffers replace the textures at the colour points in order; one
    // image goes to the depth point.
    fbo.AttachRenderbufferList(2, renderbuffers, nullptr);
    fbo.AttachRenderbufferImage(renderbuffers[2], GL_DEPTH_ATTACHMENT);
    const unsigned int third[1] = { GL_COLOR_ATTACHMENT3 };
    fbo.AttachRenderbufferList(1, renderbuffers + 1, third);
    fbo.AttachRenderbufferList(0, renderbuffers, nullptr);
    EXPECT_EQ(bound(), other);
    const std::pair<GLenum, GLuint> expected[] = { { GL_COLOR_ATTACHMENT0, renderbuffers[0] },
                                                   { GL_COLOR_ATTACHMENT1, renderbuffers[1] },
                                                   { GL_COLOR_ATTACHMENT3, renderbuffers[1] },
                                                   { GL_DEPTH_ATTACHMENT, renderbuffers[2] } };
    inspect([&] {
      for (const auto& [point, name] : expected) {
        EXPECT_EQ(AttachedName(point), GLint(name)) << std::hex << point;
        EXPECT_EQ(AttachedParameter(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  GLint(GL_RENDERBUFFER))
          << std::hex << point;
      }
      EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT2), GLint(textures[2]));
    });

    // Unbound, an attach binds it only for the time of the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fbo.AttachRenderbufferImage(0, GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(bound(), 0u);
    inspect([&] { EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT1), 0); });
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &other);
  glDeleteRenderbuffers(3, renderbuffers);
  glDeleteTextures(3, textures);
  context->LeaveContext();
  ruvoGPUOGL::ReleaseInstance();
}

// A float target that the driver refuses becomes an 8-bit one (values
// clamped to 0..1), and graphics-card slicing, whose values need floats,
// then refuses and leaves the output as it was.
TEST(ruvoGPUOGL, RefusedFloatTargetFallsBackToEightBits)
{
  const char* shader = "void main() { gl_FragColor = vec4(0.3, 2.0, -0.5, 1.0); }";
  ReleaseCurrentContexts();
  ruvoGPUOGL::GetInstance(); // the process's capability check
  ruvoGPUOGL::ReleaseInstance();
  struct Case
  {
    const char* name;
    bool refuseFloat;
    bool floatTarget;
    std::array<float, 3> pixel;
    double tolerance; // 8 bits: one step either way
  };
  const Case cases[] = {
    { "float", false, true, { 0.3f, 2.0f, -0.5f }, 1e-6 },
    { "8-bit", true, false, { 0.3f, 1.0f, 0.0f }, 1.0 / 255.0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GL_FLOAT is a type, never an internal format: the driver refuses it.
    ruvoTestTargetFormat own(c.refuseFloat ? GL_FLOAT : GL_RGBA32F);
    std::string error;
    ASSERT_EQ(own.BuildProgram(nullptr, shader, &error), 0) << error;
    own.width = 3;
    own.height = 2;
    EXPECT_FALSE(own.HasFloatTarget());
    ASSERT_EQ(own.BeginRender(&error), 0) << error;
    EXPECT_EQ(own.HasFloatTarget(), c.floatTarget);
    own.SetupView();
    own.DrawQuad();
    std::vector<float> pixels(3 * 2 * 3, 9.0f);
    EXPECT_EQ(own.ReadTexture(pixels.data(), GL_FLOAT, true), 0);
    own.LeaveContext();
    for (size_t i = 0; i < pixels.size(); ++i) {
      EXPECT_NEAR(pixels[i], c.pixel[i % 3], c.tolerance) << i;
    }

    const Ramp ramp{ 10, 1 };
    auto volume = MakeVolume(VTK_UNSIGNED_CHAR, ramp);
    unsigned int holder = 0;
    ASSERT_EQ(ruvoAcquireVolumeTexture(&holder, volume, nullptr), 0);
    auto output = MakeOutput(VTK_FLOAT, 5, 4, 0.5);
    output->GetPointData()->GetScalars()->Fill(-7.0);
    const float axisX[3] = { 1, 0, 0 };
    const float axisY[3] = { 0, 1, 0 };
    const float normal[3] = { 0, 0, 1 };
    EXPECT_EQ(ruvoGPUSlice(&holder, output, axisX, axisY, normal, Origin), c.floatTarget ? 0 : 1);
    EXPECT_EQ(output->GetPointData()->GetScalars()->GetComponent(0, 0),
              c.floatTarget ? ramp.Value(std::array<double, 3>{ 0, 0, 0 }.data()) : -7.0);
    ruvoReleaseVolumeTexture(&holder);
  }
}

// Under a driver that refuses samplers of different types on one texture
// unit, the slice program validates at its first drawing, and volumes of
// each sampler type slice in one process.
TEST(ruvoGPUSlice, SliceProgramValidatesUnderAStrictDriver)
{
  ruvoGPUOGL* shared = ruvoGPUOGL::GetInstance(); // the capability check's glewInit
  ASSERT_FALSE(shared->HasProgram()) << "the slice program must be linked within the case";
  {
    StrictSamplerValidation strict;
    const Ramp ramp{ 10, 1 };
    for (const int type : { VTK_UNSIGNED_CHAR, VTK_SHORT, VTK_FLOAT }) {
      SCOPED_TRACE(vtkImageScalarTypeNameMacro(type));
      EXPECT_GT(CheckSlice(MakeVolume(type, ramp), ramp, Planes[1], type, 1e-5), 0);
    }
    EXPECT_EQ(StrictSamplerValidation::Validations, 1);
  }
  ruvoGPUOGL::ReleaseInstance();
}

// Every accepted scalar type keeps its values, extremes included (the
// lowest value sits on sample (0, 0, 0)), on every plane.
TEST(ruvoGPUSlice, SlicesOfARampMatchTheExactValues)
{
  const TypeCase cases[] = {
    { VTK_CHAR, { -128, 1 }, 1e-6 },
    { VTK_SIGNED_CHAR, { -128, 1 }, 1e-6 },
    { VTK_UNSIGNED_CHAR, { 0, 1 }, 1e-6 },
    { VTK_SHORT, { -32768, 100 }, 1e-6 },
    { VTK_UNSIGNED_SHORT, { 1000, 300 }, 1e-6 },
    { VTK_INT, { -2000000, 1000 }, 1e-6 },
    { VTK_UNSIGNED_INT, { 3.0e9, 1000 }, 1e-6 },
    { VTK_FLOAT, { -1.5, 0.25 }, 1e-5 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vtkImageScalarTypeNameMacro(c.Type));
    auto volume = MakeVolume(c.Type, c.Values);
    for (const auto& plane : Planes) {
      EXPECT_GT(CheckSlice(volume, c.Values, plane, c.Type, c.Tolerance), 0) << plane.Name;
    }
  }
}

// Values of a wider type come through unchanged and untruncated, three
// components each with their own ramp.
TEST(ruvoGPUSlice, OutputTypesAndComponents)
{
  const Ramp shortRamp{ -1000, 7 };
  auto shorts = MakeVolume(VTK_SHORT, shortRamp);
  EXPECT_GT(CheckSlice(shorts, shortRamp, Oblique, VTK_DOUBLE, 1e-6), 0);
  EXPECT_GT(CheckSlice(shorts, shortRamp, Oblique, VTK_LONG_LONG, 1e-6), 0);

  const Ramp rgbRamp{ 5, 1 };
  auto rgb = MakeVolume(VTK_UNSIGNED_CHAR, rgbRamp, 3);
  EXPECT_GT(CheckSlice(rgb, rgbRamp, Oblique, VTK_FLOAT, 1e-5, 3), 0);
  auto rgbFloat = MakeVolume(VTK_FLOAT, rgbRamp, 3);
  EXPECT_GT(CheckSlice(rgbFloat, rgbRamp, Planes[1], VTK_FLOAT, 1e-5, 3), 0);
}

// The upload type by signedness and size: 8-byte integers (VTK_LONG on LP64
// systems, VTK_ID_TYPE) and doubles have none.
TEST(ruvoGPUSlice, GLTypeOfEachScalarType)
{
  const int longType = sizeof(long) == 4 ? GL_INT : -1;
  const int unsignedLongType = sizeof(long) == 4 ? GL_UNSIGNED_INT : -1;
  const int idType = sizeof(vtkIdType) == 4 ? GL_INT : -1;
  const struct
  {
    int Scalar;
    int GL;
  } cases[] = {
    { VTK_VOID, -1 },
    { VTK_BIT, -1 },
    { VTK_CHAR, std::is_signed<char>::value ? GL_BYTE : GL_UNSIGNED_BYTE },
    { VTK_SIGNED_CHAR, GL_BYTE },
    { VTK_UNSIGNED_CHAR, GL_UNSIGNED_BYTE },
    { VTK_SHORT, GL_SHORT },
    { VTK_UNSIGNED_SHORT, GL_UNSIGNED_SHORT },
    { VTK_INT, GL_INT },
    { VTK_UNSIGNED_INT, GL_UNSIGNED_INT },
    { VTK_LONG, longType },
    { VTK_UNSIGNED_LONG, unsignedLongType },
    { VTK_LONG_LONG, -1 },
    { VTK_UNSIGNED_LONG_LONG, -1 },
    { VTK_ID_TYPE, idType },
    { VTK_FLOAT, GL_FLOAT },
    { VTK_DOUBLE, -1 },
    { VTK_STRING, -1 },
    { VTK_OPAQUE, -1 },
    { 99, -1 },
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ruvoGLTypeOfScalarType(c.Scalar), c.GL) << "VTK type " << c.Scalar;
  }
}

// Refused volumes leave no texture behind and the holder empty.
TEST(ruvoGPUSlice, RefusedVolumesLeaveNothingBehind)
{
  const int tooWide[3] = { 2049, 2, 2 };
  struct Refusal
  {
    const char* Why;
    int Type;
    int Components;
    const int* Dimensions;
  } refusals[] = {
    { "over the 3D texture limit", VTK_UNSIGNED_CHAR, 1, tooWide },
    { "double", VTK_DOUBLE, 1, Dims },
    { "8-byte integers", VTK_LONG_LONG, 1, Dims },
    { "two components", VTK_UNSIGNED_CHAR, 2, Dims },
    { "four components", VTK_FLOAT, 4, Dims },
  };
  const int before = ruvoGetVolumeTextureCount();
  for (const auto& r : refusals) {
    auto volume = MakeVolume(r.Type, Ramp{ 1, 1 }, r.Components, r.Dimensions);
    unsigned int holder = 0;
    EXPECT_EQ(ruvoAcquireVolumeTexture(&holder, volume, nullptr), 1) << r.Why;
    EXPECT_EQ(holder, 0) << r.Why;
    EXPECT_EQ(ruvoGetVolumeTextureCount(), before) << r.Why;
  }
  if (sizeof(long) == 8) {
    auto longs = MakeVolume(VTK_LONG, Ramp{ 1, 1 });
    unsigned int holder = 0;
    EXPECT_EQ(ruvoAcquireVolumeTexture(&holder, longs, nullptr), 1) << "8-byte long";
  }
}

TEST(ruvoGPUSlice, SlicersOfOneVolumeShareOneTexture)
{
  auto a = MakeVolume(VTK_SHORT, Ramp{ 0, 1 });
  auto b = MakeVolume(VTK_SHORT, Ramp{ 0, 2 });
  const int before = ruvoGetVolumeTextureCount();
  unsigned int first = 0;
  unsigned int second = 0;
  ASSERT_EQ(ruvoAcquireVolumeTexture(&first, a, nullptr), 0);
  ASSERT_EQ(ruvoAcquireVolumeTexture(&second, a, nullptr), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ruvoGetVolumeTextureUses(&first), 2);
  EXPECT_EQ(ruvoGetVolumeTextureCount(), before + 1);
  // Acquiring the texture it already holds changes nothing.
  ASSERT_EQ(ruvoAcquireVolumeTexture(&first, a, nullptr), 0);
  EXPECT_EQ(ruvoGetVolumeTextureUses(&first), 2);

  // The second slicer moves to volume b: a keeps one use.
  ASSERT_EQ(ruvoAcquireVolumeTexture(&second, b, nullptr), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(ruvoGetVolumeTextureUses(&first), 1);
  EXPECT_EQ(ruvoGetVolumeTextureCount(), before + 2);

  ruvoReleaseTextureHolder(&first);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(ruvoGetVolumeTextureCount(), before + 1);
  ruvoReleaseTextureHolder(&first); // an empty holder: nothing happens
  unsigned int unknown = 999999;
  ruvoReleaseTextureHolder(&unknown);
  EXPECT_EQ(unknown, 999999);
  ruvoReleaseTextureHolder(&second);
  EXPECT_EQ(ruvoGetVolumeTextureCount(), before);
}

// A volume whose voxels change, or that is freed, is never sliced from the
// old texture: the old holder's slice fails and a new acquisition uploads.
TEST(ruvoGPUSlice, ChangedOrFreedVolumesGetNewTextures)
{
  const Ramp first{ 0, 1 };
  const Ramp second{ 100, 2 };
  const Plane& plane = Planes[1];
  float normal[3] = { 0, 0, 1 };
  double origin[3];
  for (int a = 0; a < 3; ++a) {
    origin[a] = Origin[a] + plane.Origin[a] * Spacing[a];
  }

  auto volume = MakeVolume(VTK_UNSIGNED_SHORT, first);
  unsigned int holder = 0;
  ASSERT_EQ(ruvoAcquireVolumeTexture(&holder, volume, nullptr), 0);
  auto changed = MakeVolume(VTK_UNSIGNED_SHORT, second);
  vtkDataArray* voxels = volume->GetPointData()->GetScalars();
  voxels->DeepCopy(changed->GetPointData()->GetScalars());
  voxels->Modified();
  auto output = MakeOutput(VTK_UNSIGNED_SHORT, plane.Width, plane.Height, plane.PixelSpacing);
  output->GetPointData()->GetScalars()->Fill(7);
  EXPECT_EQ(ruvoGPUSlice(&holder, output, plane.AxisX.data(), plane.AxisY.data(), normal, origin),
            1);
  EXPECT_EQ(output->GetPointData()->GetScalars()->GetComponent(0, 0), 7)
    << "a failed slice leaves the output as it was";
  EXPECT_GT(CheckSlice(volume, second, plane, VTK_UNSIGNED_SHORT, 1e-6), 0);
  ruvoReleaseVolumeTexture(&holder);

  // Freed while held: the holder's slice fails; a new volume (perhaps at the
  // same address) gets its own texture.
  const int before = ruvoGetVolumeTextureCount();
  volume = MakeVolume(VTK_UNSIGNED_SHORT, first);
  ASSERT_EQ(ruvoAcquireVolumeTexture(&holder, volume, nullptr), 0);
  volume = nullptr;
  EXPECT_EQ(ruvoGPUSlice(&holder, output, plane.AxisX.data(), plane.AxisY.data(), normal, origin),
            1);
  volume = MakeVolume(VTK_UNSIGNED_SHORT, second);
  EXPECT_GT(CheckSlice(volume, second, plane, VTK_UNSIGNED_SHORT, 1e-6), 0);
  ruvoReleaseVolumeTexture(&holder);
  EXPECT_EQ(ruvoGetVolumeTextureCount(), before);
}
