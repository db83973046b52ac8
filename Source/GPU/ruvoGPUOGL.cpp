/*
 * Runs GLSL programs off-screen into a texture, in an OpenGL context of its own, and reads the
 * result back. One shared, use-counted object holds that context, made through GLX or, failing
 * that, surfaceless EGL; the first construction also tests the driver and keeps the verdict for
 * the process. GL work is bracketed by EnterContext and LeaveContext, which save and restore
 * whatever context the caller had current. The usual order is BuildProgram, the uniforms,
 * BeginRender, SetupView, DrawQuad, ReadTexture, and a LeaveContext to close the bracket that
 * BeginRender leaves open.
 */
#include "ruvoGPUOGL.h"

#include "ruvoFramebufferObject.h"
#include "ruvoLog.h"

// GLEW first: it must come before any other GL header.
#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Both flags belong to the process, not to an instance: RunCapabilityCheck fills them once, and
// objects constructed later reuse the verdict.
bool ruvoGPUCapabilityKnown = false;
bool ruvoGPUSupported = false;

// The internal format BeginRender tries first for the render target; GL_RGBA8 is the fallback.
unsigned int ruvoGPUOGL::FloatTargetFormat = GL_RGBA32F;

namespace {
ruvoGPUOGL* ruvoGPUOGLShared = nullptr;
int ruvoGPUOGLUses = 0;

// X errors while the GLX context is made (a pbuffer the server refuses)
// are counted here instead of ending the process.
int ruvoGPUOGLXErrors = 0;
int ruvoGPUOGLCountXError(Display*, XErrorEvent*)
{
  ++ruvoGPUOGLXErrors;
  return 0;
}

void ruvoGPUOGLSetError(std::string* error, const std::string& text)
{
  if (error) {
    *error = text;
  }
}

bool ruvoHasWord(const char* list, const char* word)
{
  if (!list) {
    return false;
  }
  // Accepts a hit only when a space or an end of the list stands on both sides. Looking for
  // "EGL_EXT_a" in "EGL_EXT_ab EGL_EXT_a", the hit at 0 is followed by 'b' and rejected, and the
  // search goes on to the one at 11.
  const size_t n = std::strlen(word);
  for (const char* p = std::strstr(list, word); p; p = std::strstr(p + 1, word)) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) {
      return true;
    }
  }
  return false;
}

// Discards errors left by earlier calls, so the next glGetError is ours.
void ruvoDrainGLErrors()
{
  // Each glGetError call takes off one recorded error. The limit of 16 ends the loop even if the
  // driver goes on reporting one, as it may without a usable context.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}
}

// The own context of one back end, and the caller's current contexts saved
// by the outermost EnterContext.
struct ruvoGPUOGLContext
{
  enum Kind
  {
    GLX,
    EGL
  };
  Kind Backend = EGL;

  Display* XDisplay = nullptr;
  GLXContext GLXContextHandle = nullptr;
  GLXPbuffer Pbuffer = 0;

  EGLDisplay EGLDisplayHandle = EGL_NO_DISPLAY;
  EGLContext EGLContextHandle = EGL_NO_CONTEXT;

  // The caller's state.
  Display* SavedXDisplay = nullptr;
  GLXDrawable SavedXDraw = 0;
  GLXDrawable SavedXRead = 0;
  GLXContext SavedGLXContext = nullptr;
  EGLenum SavedAPI = EGL_OPENGL_ES_API;
  EGLDisplay SavedEGLDisplay = EGL_NO_DISPLAY;
  EGLSurface SavedEGLDraw = EGL_NO_SURFACE;
  EGLSurface SavedEGLRead = EGL_NO_SURFACE;
  EGLContext SavedEGLContext = EGL_NO_CONTEXT;

  // The context and pbuffer go before XCloseDisplay, because destroying them needs the open
  // connection. After a failed creation the members never reached are still null and are skipped.
  ~ruvoGPUOGLContext()
  {
    if (this->Backend == GLX && this->XDisplay) {
      if (this->GLXContextHandle) {
        glXDestroyContext(this->XDisplay, this->GLXContextHandle);
      }
      if (this->Pbuffer) {
        glXDestroyPbuffer(this->XDisplay, this->Pbuffer);
      }
      XCloseDisplay(this->XDisplay);
    }
    // The surfaceless display is shared by every EGL user of the process
    // (eglGetPlatformDisplayEXT gives the same handle to all), so it is
    // never terminated here: that would break the contexts of others.
    if (this->Backend == EGL && this->EGLContextHandle != EGL_NO_CONTEXT) {
      eglDestroyContext(this->EGLDisplayHandle, this->EGLContextHandle);
    }
  }

  // Compares the context recorded by Save, not the one current now. True means the caller already
  // had the own context current, in which case MakeOwnCurrent and Restore switch nothing.
  bool IsOwnCurrent() const
  {
    if (this->Backend == GLX) {
      return this->SavedGLXContext == this->GLXContextHandle;
    }
    return this->SavedEGLContext == this->EGLContextHandle;
  }

  void Save()
  {
    this->SavedGLXContext = glXGetCurrentContext();
    this->SavedXDisplay = glXGetCurrentDisplay();
    this->SavedXDraw = glXGetCurrentDrawable();
    this->SavedXRead = glXGetCurrentReadDrawable();
    // The bound API is read before it is changed: the eglGetCurrent calls below answer for the
    // bound API, so desktop OpenGL must be bound first, and Restore needs the earlier value.
    this->SavedAPI = eglQueryAPI();
    eglBindAPI(EGL_OPENGL_API);
    this->SavedEGLContext = eglGetCurrentContext();
    this->SavedEGLDisplay = eglGetCurrentDisplay();
    this->SavedEGLDraw = eglGetCurrentSurface(EGL_DRAW);
    this->SavedEGLRead = eglGetCurrentSurface(EGL_READ);
  }

  // Releases the caller's context of the other API (a thread has at most
  // one window-system API current) and makes the own context current.
  // Returns whether the own context is current afterwards.
  bool MakeOwnCurrent()
  {
    if (this->IsOwnCurrent()) {
      return true;
    }
    if (this->Backend == GLX) {
      // Save left EGL_OPENGL_API bound, so this call releases the very context that was recorded
      // there.
      if (this->SavedEGLContext != EGL_NO_CONTEXT) {
        eglMakeCurrent(this->SavedEGLDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      return glXMakeContextCurrent(
               this->XDisplay, this->Pbuffer, this->Pbuffer, this->GLXContextHandle) &&
             glXGetCurrentContext() == this->GLXContextHandle;
    }
    if (this->SavedGLXContext) {
      glXMakeContextCurrent(this->SavedXDisplay, 0, 0, nullptr);
    }
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(
             this->EGLDisplayHandle, EGL_NO_SURFACE, EGL_NO_SURFACE, this->EGLContextHandle) &&
           eglGetCurrentContext() == this->EGLContextHandle;
  }

  void Restore()
  {
    // The own context is released first because the caller's may belong to the other window-system
    // API; only then is the recorded one, GLX or EGL, made current again with its own draw and
    // read surfaces.
    if (!this->IsOwnCurrent()) {
      if (this->Backend == GLX) {
        glXMakeContextCurrent(this->XDisplay, 0, 0, nullptr);
      } else {
        eglBindAPI(EGL_OPENGL_API);
        eglMakeCurrent(this->EGLDisplayHandle, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      if (this->SavedGLXContext) {
        glXMakeContextCurrent(
          this->SavedXDisplay, this->SavedXDraw, this->SavedXRead, this->SavedGLXContext);
      }
      if (this->SavedEGLContext != EGL_NO_CONTEXT) {
        eglBindAPI(EGL_OPENGL_API);
        eglMakeCurrent(
          this->SavedEGLDisplay, this->SavedEGLDraw, this->SavedEGLRead, this->SavedEGLContext);
      }
    }
    // Comes last, since the EGL calls above need EGL_OPENGL_API bound, and runs even when no
    // context was switched, because Save changed the API in that case too.
    eglBindAPI(this->SavedAPI);
  }

  // GLX on the display of $DISPLAY with a 1 x 1 pbuffer.
  int CreateGLX(std::string* error)
  {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
      ruvoGPUOGLSetError(error, "no X display");
      return 1;
    }
    // Set before anything is opened, so that the destructor takes the GLX branch and closes the
    // display on the early returns below.
    this->Backend = GLX;
    this->XDisplay = XOpenDisplay(nullptr);
    if (!this->XDisplay) {
      ruvoGPUOGLSetError(error, std::string("cannot open the X display ") + name);
      return 1;
    }
    int errorBase = 0;
    int eventBase = 0;
    int major = 0;
    int minor = 0;
    // Frame-buffer configurations and pbuffers entered GLX with version 1.3: 1.2 is refused here,
    // 1.4 and 2.0 pass.
    if (!glXQueryExtension(this->XDisplay, &errorBase, &eventBase) ||
        !glXQueryVersion(this->XDisplay, &major, &minor) || major < 1 ||
        (major == 1 && minor < 3)) {
      ruvoGPUOGLSetError(error, "the X display has no GLX 1.3");
      return 1;
    }
    const int configAttributes[] = { GLX_DRAWABLE_TYPE,
                                     GLX_PBUFFER_BIT,
                                     GLX_RENDER_TYPE,
                                     GLX_RGBA_BIT,
                                     GLX_RED_SIZE,
                                     8,
                                     GLX_GREEN_SIZE,
                                     8,
                                     GLX_BLUE_SIZE,
                                     8,
                                     GLX_ALPHA_SIZE,
                                     8,
                                     None };
    int count = 0;
    GLXFBConfig* configs =
      glXChooseFBConfig(this->XDisplay, DefaultScreen(this->XDisplay), configAttributes, &count);
    if (!configs || count < 1) {
      if (configs) {
        XFree(configs);
      }
      ruvoGPUOGLSetError(error, "no GLX frame-buffer configuration with pbuffers");
      return 1;
    }
    // glXChooseFBConfig sorts the best match to the front. XFree releases only the array, so the
    // copied handle stays usable.
    const GLXFBConfig config = configs[0];
    XFree(configs);
    const int pbufferAttributes[] = { GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None };
    // Xlib reports errors late. This sync delivers those of earlier requests to the previous
    // handler before counting starts; the one after the context is made collects the errors of
    // these requests while the counting handler is still installed.
    XSync(this->XDisplay, False);
    ruvoGPUOGLXErrors = 0;
    auto* previousHandler = XSetErrorHandler(ruvoGPUOGLCountXError);
    this->Pbuffer = glXCreatePbuffer(this->XDisplay, config, pbufferAttributes);
    if (this->Pbuffer) {
      this->GLXContextHandle =
        glXCreateNewContext(this->XDisplay, config, GLX_RGBA_TYPE, nullptr, True);
    }
    XSync(this->XDisplay, False);
    XSetErrorHandler(previousHandler);
    // The counter is tested as well as the handles, because the client library can hand out a
    // handle for a request the server then rejects.
    if (ruvoGPUOGLXErrors || !this->Pbuffer || !this->GLXContextHandle) {
      ruvoGPUOGLSetError(error, "the X server refused the GLX pbuffer or context");
      return 1;
    }
    return 0;
  }

  // EGL on Mesa's surfaceless platform: a compatibility-profile context made
  // current with no surface.
  int CreateEGL(std::string* error)
  {
    this->Backend = EGL;
    // With EGL_NO_DISPLAY the query lists client extensions. It yields null where EGL does not
    // support that query, which ruvoHasWord treats as an empty list.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!ruvoHasWord(clientExtensions, "EGL_MESA_platform_surfaceless") || !getPlatformDisplay) {
      ruvoGPUOGLSetError(error, "EGL has no surfaceless platform");
      return 1;
    }
    EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
      ruvoGPUOGLSetError(error, "cannot initialise the surfaceless EGL display");
      return 1;
    }
    this->EGLDisplayHandle = display;
    // This is a display extension, so it can be looked up only after eglInitialize. MakeOwnCurrent
    // relies on it when it passes EGL_NO_SURFACE for both surfaces.
    if (!ruvoHasWord(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
      ruvoGPUOGLSetError(error, "EGL cannot make a context current without a surface");
      return 1;
    }
    // eglCreateContext makes a context for the bound API, so desktop OpenGL is bound for the
    // creation and the caller's choice is put back right after it, on success and failure alike.
    const EGLenum previousAPI = eglQueryAPI();
    if (!eglBindAPI(EGL_OPENGL_API)) {
      ruvoGPUOGLSetError(error, "EGL has no desktop OpenGL");
      return 1;
    }
    const EGLint configAttributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
      config = nullptr; // EGL_KHR_no_config_context
    }
    const EGLint compatibility[] = { EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE };
    // SetupView and DrawQuad use the matrix stack and glBegin, which a core profile lacks, so a
    // compatibility profile is asked for first. An EGL that rejects the profile attribute gets a
    // second request without attributes.
    this->EGLContextHandle = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
    if (this->EGLContextHandle == EGL_NO_CONTEXT) {
      this->EGLContextHandle = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    }
    eglBindAPI(previousAPI);
    if (this->EGLContextHandle == EGL_NO_CONTEXT) {
      ruvoGPUOGLSetError(error, "EGL refused an OpenGL context");
      return 1;
    }
    return 0;
  }
};

// Each call adds one use and must be matched by one ReleaseInstance; the object is made at the
// first use and again at the first use after a full release.
ruvoGPUOGL* ruvoGPUOGL::GetInstance()
{
  if (!ruvoGPUOGLShared) {
    ruvoGPUOGLShared = new ruvoGPUOGL;
  }
  ++ruvoGPUOGLUses;
  return ruvoGPUOGLShared;
}

void ruvoGPUOGL::ReleaseInstance()
{
  const int uses = ruvoGPUOGLUses;
  if (uses > 0) {
    --ruvoGPUOGLUses;
  }
  // Tests the count from before the decrement: 1 means this was the last use. With the count
  // already at 0, a surplus call changes nothing.
  if (uses == 1 && ruvoGPUOGLShared) {
    delete ruvoGPUOGLShared;
    ruvoGPUOGLShared = nullptr;
  }
}

ruvoGPUOGL::ruvoGPUOGL()
{
  // Only the first object of the process gets its context here, through the check. Later ones
  // start without one, and CreateRenderWindow makes it when BuildProgram asks.
  if (!ruvoGPUCapabilityKnown) {
    this->RunCapabilityCheck();
  }
}

ruvoGPUOGL::~ruvoGPUOGL()
{
  // Must come first: ReleaseResources drops the context, and DeleteProgram returns at once when
  // there is none.
  this->DeleteProgram();
  this->ReleaseResources();
}

void ruvoGPUOGL::RunCapabilityCheck()
{
  std::string reason;
  ruvoGPUSupported = this->CreateRenderWindow(&reason) == 0;
  if (ruvoGPUSupported) {
    const GLenum result = this->EnterContext() == 0 ? glewInit() : GLEW_ERROR_NO_GL_VERSION;
    // Debian's GLEW looks for GLX after loading the GL entry points; under
    // EGL that last step fails while the entry points are fine.
    const bool glewReady = result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY &&
                                                 this->Context->Backend == ruvoGPUOGLContext::EGL);
    if (!glewReady) {
      reason = "GLEW initialisation failed";
      ruvoGPUSupported = false;
    } else if (!GLEW_VERSION_3_0) {
      reason = "OpenGL 3.0 is missing (integer and float textures, texel fetches, framebuffers)";
      ruvoGPUSupported = false;
    }
    // Also right after a failed EnterContext, which raises the nesting count all the same.
    this->LeaveContext();
  }
  // Set on failure as well, so an unsupported driver is probed and logged once, not for each new
  // object.
  ruvoGPUCapabilityKnown = true;
  if (!ruvoGPUSupported) {
    ruvoLogMessage("Graphics-card slicing is not available: %s.", reason.c_str());
  }
}

// Returns 0 at once when a context exists. Otherwise GLX is tried before EGL, and error is written
// only when both fail, with the two reasons joined.
int ruvoGPUOGL::CreateRenderWindow(std::string* error)
{
  if (this->Context) {
    return 0;
  }
  std::string glxReason;
  auto context = std::make_unique<ruvoGPUOGLContext>();
  if (context->CreateGLX(&glxReason) == 0) {
    this->Context = std::move(context);
    return 0;
  }
  // A fresh object replaces the failed GLX attempt, whose destructor closes the display it may
  // have opened, so no GLX state carries over into the EGL attempt.
  context = std::make_unique<ruvoGPUOGLContext>();
  std::string eglReason;
  if (context->CreateEGL(&eglReason) == 0) {
    this->Context = std::move(context);
    return 0;
  }
  ruvoGPUOGLSetError(error, "GLX: " + glxReason + "; EGL: " + eglReason);
  return 1;
}

const char* ruvoGPUOGL::GetBackendName() const
{
  if (!this->Context) {
    return "";
  }
  return this->Context->Backend == ruvoGPUOGLContext::GLX ? "GLX" : "EGL";
}

// Brackets nest, and only the outermost pair switches contexts. For two nested brackets the count
// goes 0, 1, 2, 1, 0: Save runs at the first step and Restore at the last. Inner calls return the
// outermost result.
int ruvoGPUOGL::EnterContext()
{
  if (this->NestingCount == 0) {
    this->IsCurrent = false;
    if (this->Context) {
      this->Context->Save();
      this->IsCurrent = this->Context->MakeOwnCurrent();
      if (!this->IsCurrent) {
        // Whatever the failed switch left current, the caller's context
        // must not receive our GL calls: put the caller's back.
        this->Context->Restore();
      }
    }
  }
  // Counted on failure too, so every EnterContext, whatever it returned, needs exactly one
  // LeaveContext.
  ++this->NestingCount;
  return this->IsCurrent ? 0 : 1;
}

void ruvoGPUOGL::LeaveContext()
{
  if (this->NestingCount <= 0) {
    return;
  }
  --this->NestingCount;
  // When the switch failed, EnterContext has already restored the caller's state, so IsCurrent
  // being false prevents a second Restore.
  if (this->NestingCount == 0 && this->Context && this->IsCurrent) {
    this->Context->Restore();
  }
}

namespace {
std::string ruvoInfoLog(GLuint object, bool program)
{
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The zero-filled buffer is one larger than the reported length, so the text is terminated even
  // if the driver writes nothing: a length of 0 gives two zero bytes and an empty string.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1) + 1, '\0');
  if (program) {
    glGetProgramInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
  }
  return text.data();
}
}

// Returns 0 with a linked program, or 1 with the reason in error. The previous program is gone
// once compiling starts, so a failed build leaves none to draw with, and BeginRender then refuses.
int ruvoGPUOGL::BuildProgram(const char* vertexSource,
                             const char* fragmentSource,
                             std::string* error)
{
  if (this->CreateRenderWindow(error) != 0) {
    return 1;
  }
  // Besides the driver's fitness this stands for loaded GLEW entry points; without them the shader
  // calls below would go through null pointers.
  if (!ruvoGPUSupported) {
    ruvoGPUOGLSetError(error, "the graphics card failed the capability check");
    return 1;
  }
  if (this->EnterContext() != 0) {
    this->LeaveContext();
    ruvoGPUOGLSetError(error, "the off-screen context cannot be made current");
    return 1;
  }
  // The texture and the framebuffer are made once and serve later builds; only the program and its
  // shaders are replaced.
  if (!this->TargetTexture) {
    glGenTextures(1, &this->TargetTexture);
  }
  if (!this->Framebuffer) {
    this->Framebuffer = std::make_unique<ruvoFramebufferObject>();
  }
  this->DeleteProgram();
  // A zero size cannot equal a valid one, so the next BeginRender allocates the target storage
  // anew.
  this->TargetWidth = 0;
  this->TargetHeight = 0;
  const char* sources[2] = { vertexSource, fragmentSource };
  const GLenum stages[2] = { GL_VERTEX_SHADER, GL_FRAGMENT_SHADER };
  unsigned int* shaders[2] = { &this->VertexShader, &this->FragmentShader };
  for (int s = 0; s < 2; ++s) {
    // A null source leaves its shader name at 0. The link then goes ahead without that stage,
    // which the compatibility profile fills with fixed-function processing.
    if (!sources[s]) {
      continue;
    }
    *shaders[s] = glCreateShader(stages[s]);
    glShaderSource(*shaders[s], 1, &sources[s], nullptr);
    glCompileShader(*shaders[s]);
    GLint compiled = 0;
    glGetShaderiv(*shaders[s], GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      ruvoGPUOGLSetError(error, ruvoInfoLog(*shaders[s], false));
      // The failed shader keeps its name in the member, and the next DeleteProgram deletes it.
      this->LeaveContext();
      return 1;
    }
  }
  this->Program = glCreateProgram();
  for (int s = 0; s < 2; ++s) {
    if (*shaders[s]) {
      glAttachShader(this->Program, *shaders[s]);
    }
  }
  glLinkProgram(this->Program);
  GLint linked = 0;
  glGetProgramiv(this->Program, GL_LINK_STATUS, &linked);
  int result = 0;
  if (linked) {
    // Validation is 0 for not yet checked, 1 for valid and -1 for rejected; BeginRender does the
    // check at the first drawing after a build.
    this->Validation = 0;
  } else {
    ruvoGPUOGLSetError(error, ruvoInfoLog(this->Program, true));
    glDeleteProgram(this->Program);
    this->Program = 0;
    result = 1;
  }
  this->LeaveContext();
  return result;
}

// On 0 the context stays entered, with the program in use and the framebuffer bound, so the caller
// draws and then calls LeaveContext. On 1 the bracket is already closed and must not be left
// again.
int ruvoGPUOGL::BeginRender(std::string* error)
{
  if (!this->Program || !this->Framebuffer) {
    ruvoGPUOGLSetError(error, "no program has been built");
    return 1;
  }
  if (this->EnterContext() != 0) {
    this->LeaveContext();
    ruvoGPUOGLSetError(error, "the off-screen context cannot be made current");
    return 1;
  }
  // Errors left by earlier work must not count against this drawing (the
  // read-back checks for errors since here).
  ruvoDrainGLErrors();
  glUseProgram(this->Program);
  // glValidateProgram judges the program against the GL state of the moment, including uniforms
  // set so far. The verdict is kept, so a rejected program fails each later call with the same log
  // until it is built anew.
  if (this->Validation == 0) {
    glValidateProgram(this->Program);
    GLint valid = 0;
    glGetProgramiv(this->Program, GL_VALIDATE_STATUS, &valid);
    this->Validation = valid ? 1 : -1;
    if (!valid) {
      this->ValidationLog = ruvoInfoLog(this->Program, true);
    }
  }
  if (this->Validation < 0) {
    ruvoGPUOGLSetError(error, "the program did not validate: " + this->ValidationLog);
    glUseProgram(0);
    this->LeaveContext();
    return 1;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The limit itself is allowed: with a maximum of 16384, a width of 16384 passes and 16385 is
  // refused.
  if (this->width < 1 || this->height < 1 || this->width > maxSize || this->height > maxSize) {
    ruvoGPUOGLSetError(error, "render-target size out of range");
    glUseProgram(0);
    this->LeaveContext();
    return 1;
  }
  glBindTexture(GL_TEXTURE_2D, this->TargetTexture);
  // Storage is kept while the size stays the same; going from 512 x 512 to 512 x 256 allocates
  // again.
  if (this->width != this->TargetWidth || this->height != this->TargetHeight) {
    // The format loop reads success from glGetError, so no older error may be pending when it
    // starts.
    ruvoDrainGLErrors();
    // Only level 0 is allocated, and the default minifying filter would need mipmaps for the
    // texture to count as complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A float target, else an 8-bit one (values then clamped to 0..1).
    this->TargetFormat = 0;
    for (const GLenum format : { static_cast<GLenum>(FloatTargetFormat), GLenum(GL_RGBA8) }) {
      glTexImage2D(GL_TEXTURE_2D,
                   0,
                   static_cast<GLint>(format),
                   this->width,
                   this->height,
                   0,
                   GL_RGBA,
                   GL_FLOAT,
                   nullptr);
      if (glGetError() == GL_NO_ERROR) {
        this->TargetFormat = format;
        break;
      }
    }
    if (!this->TargetFormat) {
      // Size 0 makes the next BeginRender try the formats again and makes ReadTexture refuse until
      // one succeeds.
      this->TargetWidth = 0;
      this->TargetHeight = 0;
      ruvoGPUOGLSetError(error, "the driver refused every render-target format");
      glUseProgram(0);
      this->LeaveContext();
      return 1;
    }
    this->TargetWidth = this->width;
    this->TargetHeight = this->height;
  }
  // Bound before attaching, so the guard inside AttachTextureLevel finds it current and leaves it
  // bound for the drawing.
  this->Framebuffer->BindFramebuffer();
  this->Framebuffer->AttachTextureLevel(
    GL_TEXTURE_2D, this->TargetTexture, GL_COLOR_ATTACHMENT0, 0, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    ruvoGPUOGLSetError(error, "the render target is not complete");
    glUseProgram(0);
    this->LeaveContext();
    return 1;
  }
  return 0;
}

bool ruvoGPUOGL::HasFloatTarget() const
{
  // False as well while no format has been accepted; with GL_RGBA8, values outside 0..1 have been
  // clamped.
  return this->TargetFormat != 0 && this->TargetFormat != GL_RGBA8;
}

// Maps -1..1 in x and y onto the whole target, so the quad of DrawQuad covers each pixel once.
// Like DrawQuad it does not enter the context itself, so it belongs after a successful
// BeginRender.
void ruvoGPUOGL::SetupView()
{
  glViewport(0, 0, this->width, this->height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void ruvoGPUOGL::DrawQuad()
{
  // Pixels whose fragments the shader discards keep this zero in all four channels.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  // Texture coordinates run 0..1 across the target and are sampled at pixel centres: a target 4
  // wide gets 0.125, 0.375, 0.625 and 0.875. The depth of -0.5 lies inside the -1..1 range of the
  // projection.
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, -0.5f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, -0.5f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(1.0f, 1.0f, -0.5f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, 1.0f, -0.5f);
  glEnd();
}

void ruvoGPUOGL::SetUniform1i(const char* name, int value)
{
  if (!this->Program) {
    return;
  }
  // The location is -1 when the context cannot be entered, and also for a name the linked program
  // does not use; the value is then dropped silently.
  const GLint location = this->EnterContext() == 0 ? glGetUniformLocation(this->Program, name) : -1;
  if (location >= 0) {
    // glUniform writes to the program in use, so it is selected first. The values stay with that
    // program and must be set again after a new build.
    glUseProgram(this->Program);
    glUniform1i(location, value);
  }
  this->LeaveContext();
}

void ruvoGPUOGL::SetUniform3f(const char* name, const float value[3])
{
  if (!this->Program) {
    return;
  }
  const GLint location = this->EnterContext() == 0 ? glGetUniformLocation(this->Program, name) : -1;
  if (location >= 0) {
    glUseProgram(this->Program);
    glUniform3f(location, value[0], value[1], value[2]);
  }
  this->LeaveContext();
}

void ruvoGPUOGL::SetUniform3i(const char* name, const int value[3])
{
  if (!this->Program) {
    return;
  }
  const GLint location = this->EnterContext() == 0 ? glGetUniformLocation(this->Program, name) : -1;
  if (location >= 0) {
    glUseProgram(this->Program);
    glUniform3i(location, value[0], value[1], value[2]);
  }
  this->LeaveContext();
}

// Copies the target, one channel or three per pixel, into dest, which must hold TargetWidth x
// TargetHeight pixels of glType. The size is that of the last allocation, not the current width
// and height. The first row is the bottom one, where DrawQuad has y = -1.
int ruvoGPUOGL::ReadTexture(void* dest, unsigned int glType, bool rgb)
{
  if (!this->TargetTexture || this->TargetWidth < 1) {
    return 1;
  }
  if (this->EnterContext() != 0) {
    this->LeaveContext();
    return 1;
  }
  // Packs rows without padding: 3 RGB pixels of unsigned bytes take 9 bytes, where GL's default
  // alignment of 4 would make it 12. The default is set again after the read.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, this->TargetTexture);
  glGetTexImage(GL_TEXTURE_2D, 0, rgb ? GL_RGB : GL_RED, glType, dest);
  // Errors recorded by the drawing since BeginRender last drained them are still pending, so they
  // fail the read as well.
  const int result = glGetError() == GL_NO_ERROR ? 0 : 1;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  this->LeaveContext();
  return result;
}

void ruvoGPUOGL::DeleteProgram()
{
  if (!this->Context) {
    return;
  }
  if (this->EnterContext() != 0) {
    // The context is gone with its objects, or unusable: forget the names.
    this->VertexShader = this->FragmentShader = this->Program = 0;
    this->Validation = 0;
    this->LeaveContext();
    return;
  }
  for (unsigned int* shader : { &this->VertexShader, &this->FragmentShader }) {
    // A shader still attached to a program is only marked here; GL frees it once the program that
    // holds it is deleted.
    if (*shader) {
      glDeleteShader(*shader);
      *shader = 0;
    }
  }
  if (this->Program) {
    glDeleteProgram(this->Program);
    this->Program = 0;
  }
  this->Validation = 0;
  this->LeaveContext();
}

void ruvoGPUOGL::ReleaseResources()
{
  if (!this->Context) {
    return;
  }
  // The framebuffer's destructor calls GL, so it has to run inside the bracket, while the own
  // context is current.
  if (this->EnterContext() == 0) {
    if (this->TargetTexture) {
      glDeleteTextures(1, &this->TargetTexture);
    }
    if (this->Framebuffer) {
      ruvoFramebufferObject::UnbindFramebuffer();
      this->Framebuffer.reset();
    }
  } else {
    // Without the context no GL call may run; its objects go with it.
    if (this->Framebuffer) {
      this->Framebuffer->Forget();
      this->Framebuffer.reset();
    }
  }
  this->TargetTexture = 0;
  this->TargetWidth = 0;
  this->TargetHeight = 0;
  this->TargetFormat = 0;
  // Leaving comes before the reset, because Restore reads the caller's saved contexts from the
  // object that is destroyed on the next line.
  this->LeaveContext();
  this->Context.reset();
}
