#ifndef ruvoGPUOGL_h
#define ruvoGPUOGL_h

// A small off-screen OpenGL renderer: its own context, one fragment-shader
// program, a float (else 8-bit) render target of width x height pixels
// attached to a framebuffer object, a full-target quad and a read-back into
// caller memory.
//
// The context comes from one of two back ends, chosen when it is first
// needed: GLX with a 1 x 1 pbuffer when an X display can be opened, else EGL
// on Mesa's surfaceless platform (no display server at all). Both request a
// compatibility-profile context (the quad is drawn with the fixed vertex
// stage).
//
// Every operation that issues GL calls brackets itself with EnterContext /
// LeaveContext: the outermost EnterContext saves whatever GLX or EGL context
// the thread had current (with its drawables) and makes the own context
// current; the matching LeaveContext makes the saved one current again, or
// none when there was none. A nesting count makes the brackets re-entrant.
//
// One instance is shared by the process (GetInstance / ReleaseInstance, use
// counted). The first construction in the process runs the capability check
// and records its answer in ruvoGPUCapabilityKnown / ruvoGPUSupported.
//
// Threads: single-thread. The shared instance, its use count, the nesting
// count and the two capability flags are unguarded process-wide state; all
// calls must come from the one thread that updates the VTK pipeline (GL
// contexts are current per thread, so the bracket only restores the context
// of the thread that opened it).

#include <memory>
#include <string>

class ruvoFramebufferObject;
struct ruvoGPUOGLContext;

// Set once by the first construction of a ruvoGPUOGL in the process.
extern bool ruvoGPUCapabilityKnown;
extern bool ruvoGPUSupported;

class ruvoGPUOGL
{
public:
  // The shared instance, made on first use; each call takes one use.
  static ruvoGPUOGL* GetInstance();
  // Gives up one use; the last one destroys the shared instance.
  static void ReleaseInstance();

  ruvoGPUOGL();
  virtual ~ruvoGPUOGL();
  ruvoGPUOGL(const ruvoGPUOGL&) = delete;
  ruvoGPUOGL& operator=(const ruvoGPUOGL&) = delete;

  // Creates the context if it is still missing (0 ok, 1 failed; the reason
  // goes to *error when error is not null).
  int CreateRenderWindow(std::string* error);
  // "GLX", "EGL", or "" before a context exists.
  const char* GetBackendName() const;

  // The context bracket (re-entrant). EnterContext answers 0 when the own
  // context is current, 1 when it could not be made current (the caller's
  // context is current again and no GL call may follow); either way the
  // bracket ends with LeaveContext.
  int EnterContext();
  virtual void LeaveContext();

  // Compiles and links a program from either or both sources (a null source
  // leaves that stage fixed-function); also makes the render target and its
  // framebuffer object on first use. 0 ok, 1 failed with the info log.
  int BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);
  bool HasProgram() const { return this->Program != 0; }

  // Enters the context, uses the program (validated once per link; a failed
  // validation is kept, so every later call fails too until the next
  // BuildProgram) and binds a render target of width x height: float
  // (GL_RGBA32F), or 8-bit (GL_RGBA8, values clamped to 0..1) when the
  // driver refuses the float one. On success (0) the context stays entered
  // one level and the caller ends the drawing with LeaveContext; on failure
  // (1) nothing stays entered.
  virtual int BeginRender(std::string* error);
  // Whether the render target of the last successful BeginRender holds
  // floats (false before one, and for the 8-bit fallback).
  bool HasFloatTarget() const;
  // Between a successful BeginRender and its LeaveContext.
  virtual void SetupView();
  virtual void DrawQuad();
  virtual void AfterDraw() {}

  // Uniforms of the program by name; a name it does not have is skipped.
  void SetUniform1i(const char* name, int value);
  void SetUniform3f(const char* name, const float value[3]);
  void SetUniform3i(const char* name, const int value[3]);

  // Copies the render target into dest: width x height x (rgb ? 3 : 1)
  // values of the GL pixel type, row by row without padding (row j holds
  // the fragments of window y = j + 0.5). 0 ok, 1 when GL reports an error.
  int ReadTexture(void* dest, unsigned int glType, bool rgb);

  void DeleteProgram();
  void ReleaseResources();

  // Render-target size in pixels, set by the user before BeginRender.
  int width = 256;
  int height = 256;

protected:
  void RunCapabilityCheck();

  int NestingCount = 0;
  // The outermost EnterContext made the own context current.
  bool IsCurrent = false;
  std::unique_ptr<ruvoGPUOGLContext> Context;
  unsigned int VertexShader = 0;
  unsigned int FragmentShader = 0;
  unsigned int Program = 0;
  // 0 not validated since the last link, 1 valid, -1 validation failed.
  int Validation = 0;
  std::string ValidationLog;
  std::unique_ptr<ruvoFramebufferObject> Framebuffer;
  unsigned int TargetTexture = 0;
  // Size and internal format the target texture's storage was last given
  // (0 = none yet).
  int TargetWidth = 0;
  int TargetHeight = 0;
  unsigned int TargetFormat = 0;
  // The internal format tried first for the target; GL_RGBA32F.
  static unsigned int FloatTargetFormat;
};

#endif
