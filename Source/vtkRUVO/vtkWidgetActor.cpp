/*
 * Draws a two-dimensional transfer function as a coloured background with its widgets' outlines
 * and handles on top, and finds which widget or handle lies under a pixel. Each overlay render
 * rasterises the function into an image, rebuilds a vertex list with a list of draw ranges, then
 * draws the image followed by the outlines. Picking and drawing share the handle positions, the
 * axis ranges and the rule that the selected widget comes first, so what is picked agrees with
 * what is seen in front. The cursor mark lasts for one render.
 */
#include "vtkWidgetActor.h"

#include "vtkRUVOTransferFunction2D.h"

#include <vtkActor2D.h>
#include <vtkImageData.h>
#include <vtkImageMapper.h>
#include <vtkOpenGLBufferObject.h>
#include <vtkOpenGLHelper.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLShaderCache.h>
#include <vtkOpenGLState.h>
#include <vtkOpenGLVertexArrayObject.h>
#include <vtkPointData.h>
#include <vtkRenderer.h>
#include <vtkShaderProgram.h>
#include <vtk_glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Marks the cursor position as unset. It is tested by exact comparison, so it must be assigned,
// never computed.
const double NoMark = -1e299;
// Three for position, three for colour, one for the dash coordinate. AddVertex, the vertex count
// and the attribute stride all depend on this layout.
const int FloatsPerVertex = 7;

// Pixel positions, colour and dash coordinate in, the colour out; a dashed
// fragment is kept on pixels 4 to 7 of every 8 along its loop (the stipple
// 0xF0F0), counted from the nearest pixel centre.
const char* const OutlineVertexShader = R"(//VTK::System::Dec
in vec3 position;
in vec4 colourAndDash;
uniform vec2 graphSize;
out vec3 colour;
out float dash;
void main()
{
  gl_Position = vec4(2.0 * position.xy / graphSize - 1.0, position.z, 1.0);
  colour = colourAndDash.rgb;
  dash = colourAndDash.a;
}
)";
// A negative dash coordinate means a solid line or fill. Otherwise 3.2 rounds to 3 and is
// discarded, while 3.6 rounds to 4 and is kept.
const char* const OutlineFragmentShader = R"(//VTK::System::Dec
//VTK::Output::Dec
in vec3 colour;
in float dash;
void main()
{
  if (dash >= 0.0 && mod(floor(dash + 0.5), 8.0) < 4.0) {
    discard;
  }
  gl_FragData[0] = vec4(colour, 1.0);
}
)";

// Depth of the selected widget (nearest) and of the others: 0 and -1 on
// an orthographic depth range of 0 to 2, in normalised device units.
const float SelectedDepth = -1.0f;
const float OtherDepth = 0.0f;

struct Colour
{
  float R, G, B;
};
const Colour SelectedColour{ 1.0f, 0.3f, 0.3f };
const Colour OtherColour{ 0.3f, 0.3f, 0.3f };
const Colour DashColour{ 0.2f, 0.2f, 0.2f };
const Colour MarkColour{ 0.2f, 1.0f, 0.2f };
const Colour MarkCentreColour{ 0.2f, 0.2f, 0.2f };

void AddVertex(std::vector<float>& v, double x, double y, float depth, Colour c, float dash)
{
  v.insert(v.end(), { float(x), float(y), depth, c.R, c.G, c.B, dash });
}
} // namespace

// Creates the object directly, without asking the object factory for an override;
// InitializeObjectBase then does the set-up that VTK's New macros normally include.
vtkWidgetActor* vtkWidgetActor::New()
{
  vtkWidgetActor* actor = new vtkWidgetActor;
  actor->InitializeObjectBase();
  return actor;
}

vtkWidgetActor::vtkWidgetActor()
  : Outlines(std::make_unique<vtkOpenGLHelper>())
{
  this->Background = vtkSmartPointer<vtkImageData>::New();
  this->BackgroundMapper = vtkSmartPointer<vtkImageMapper>::New();
  // The mapper is connected once. UpdateBackground later rewrites this same image in place, so the
  // connection stays valid.
  this->BackgroundMapper->SetInputData(this->Background);
  // A window of 255 centred on 127.5 spans 0 to 255, so the mapper shows the byte colours
  // unchanged.
  this->BackgroundMapper->SetColorWindow(255.0);
  this->BackgroundMapper->SetColorLevel(127.5);
  this->BackgroundActor = vtkSmartPointer<vtkActor2D>::New();
  this->BackgroundActor->SetMapper(this->BackgroundMapper);
  this->OutlineBuffer = vtkSmartPointer<vtkOpenGLBufferObject>::New();
  this->OutlineBuffer->SetType(vtkOpenGLBufferObject::ArrayBuffer);
}

vtkWidgetActor::~vtkWidgetActor()
{
  // Going through the setter releases the held reference.
  this->SetTransferFunction(nullptr);
}

void vtkWidgetActor::SetTransferFunction(vtkRUVOTransferFunction2D* function)
{
  if (this->TransferFunction == function) {
    return;
  }
  if (this->TransferFunction) {
    this->TransferFunction->UnRegister(this);
  }
  this->TransferFunction = function;
  if (function) {
    function->Register(this);
  }
  this->Modified();
}

// Handles 0 to 3 run round the outline in order: two corners at GradientMax, then two at
// GradientMin; handle 4 is the peak. Ratio pulls the GradientMin corners toward the peak value:
// with peak 100, range 60 to 180 and ratio 0.5 they lie at 140 and 80. Ratio 0 gives a triangle,
// ratio 1 a rectangle. UpdateOutlines relies on this order to draw the loop and its fill.
void vtkWidgetActor::GetHandles(const TransferFunction2DWidget& w, double handles[5][2])
{
  const double p = w.ValuePeak;
  handles[0][0] = w.ValueMin;
  handles[0][1] = w.GradientMax;
  handles[1][0] = w.ValueMax;
  handles[1][1] = w.GradientMax;
  handles[2][0] = p + w.Ratio * (w.ValueMax - p);
  handles[2][1] = w.GradientMin;
  handles[3][0] = p + w.Ratio * (w.ValueMin - p);
  handles[3][1] = w.GradientMin;
  handles[4][0] = p;
  handles[4][1] = w.GradientPeak;
}

// Returns the index of the widget hit, or -1 for none. On a hit, handle tells the two cases apart:
// 0 to 4 for a handle, -1 for the widget's body.
int vtkWidgetActor::PickWidget(vtkRenderer* renderer, int x, int y, int& handle)
{
  handle = -1;
  if (!this->TransferFunction || !renderer) {
    return -1;
  }
  const int* size = renderer->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return -1;
  }
  const double a0 = this->ValueAxis[0], a1 = this->ValueAxis[1];
  const double b0 = this->GradientAxis[0], b1 = this->GradientAxis[1];
  // The inverse of the mapping used for drawing. On a 400 pixel wide view of values 0 to 2000, x =
  // 100 gives 500.
  const double v = double(x) / size[0] * (a1 - a0) + a0;
  const double g = double(y) / size[1] * (b1 - b0) + b0;
  // The pick distance of 7 pixels in axis units: 35 in a 400 pixel view of 0 to 2000.
  const double dv = 7.0 * (a1 - a0) / size[0];
  const double dg = 7.0 * (b1 - b0) / size[1];

  const int n = this->TransferFunction->GetNumberOfWidgets();
  // The selected widget is tried first, so it wins where widgets overlap. A SelectedWidget outside
  // the current count is ignored.
  std::vector<int> order;
  if (this->SelectedWidget >= 0 && this->SelectedWidget < n) {
    order.push_back(this->SelectedWidget);
  }
  for (int i = 0; i < n; ++i) {
    if (i != this->SelectedWidget) {
      order.push_back(i);
    }
  }
  for (int index : order) {
    const TransferFunction2DWidget& w = this->TransferFunction->GetWidget(index);
    double handles[5][2];
    GetHandles(w, handles);
    // Runs from the peak handle down, so the peak wins when it lies close to a corner.
    for (int h = 4; h >= 0; --h) {
      // The absolute values keep the test working on a reversed axis, where dv or dg is negative.
      if (std::abs(handles[h][0] - v) < std::abs(dv) &&
          std::abs(handles[h][1] - g) < std::abs(dg)) {
        handle = h;
        return index;
      }
    }
    // The body counts as hit wherever the widget has a nonzero weight. It is tested before the
    // next widget's handles, so a body earlier in the order hides handles of later widgets beneath
    // it.
    if (vtkRUVOTransferFunction2D::EvaluateWidget(w, v, g) != 0.0) {
      return index;
    }
  }
  return -1;
}

// Needs a transfer function and a positive size, which RenderOverlay checks first.
void vtkWidgetActor::UpdateBackground(int width, int height)
{
  const double a0 = this->ValueAxis[0], a1 = this->ValueAxis[1];
  const double b0 = this->GradientAxis[0], b1 = this->GradientAxis[1];
  std::vector<double> values(static_cast<size_t>(width));
  std::vector<double> gradients(static_cast<size_t>(height));
  for (int i = 0; i < width; ++i) {
    // Samples start at the lower end of the axis and stop one step short of the upper end: four
    // pixels over 0 to 100 sample 0, 25, 50 and 75.
    values[size_t(i)] = a0 + i * (a1 - a0) / width;
  }
  for (int j = 0; j < height; ++j) {
    gradients[size_t(j)] = b0 + j * (b1 - b0) / height;
  }
  const size_t cells = size_t(width) * size_t(height);
  std::vector<double> weights(cells);
  std::vector<unsigned char> colors(4 * cells);
  this->TransferFunction->Rasterize(
    width, values.data(), height, gradients.data(), weights.data(), colors.data(), false);

  int* dims = this->Background->GetDimensions();
  // The image is reallocated when the size changes or no scalars exist yet; otherwise its memory
  // is reused between renders.
  if (dims[0] != width || dims[1] != height || !this->Background->GetPointData()->GetScalars()) {
    this->Background->SetDimensions(width, height, 1);
    this->Background->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  }
  unsigned char* out = static_cast<unsigned char*>(this->Background->GetScalarPointer());
  for (size_t c = 0; c < cells; ++c) {
    for (int k = 0; k < 3; ++k) {
      // Overlapping widgets sum to weights above 1: saturate.
      const double value = std::floor(colors[4 * c + size_t(k)] * weights[c]);
      out[3 * c + size_t(k)] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
  }
  // Writing through the raw pointer does not change the image's modification time, so the mapper
  // has to be told.
  this->Background->Modified();
}

// Fills Vertices and Draws for RenderOutlines, which plays the ranges back in the order recorded
// here. The order matters: hiding between widgets depends on what has already written depth.
void vtkWidgetActor::UpdateOutlines(int width, int height)
{
  this->Vertices.clear();
  this->Draws.clear();
  std::vector<float>& v = this->Vertices;
  const double a0 = this->ValueAxis[0], a1 = this->ValueAxis[1];
  const double b0 = this->GradientAxis[0], b1 = this->GradientAxis[1];
  auto toPixel = [&](const double in[2], double out[2]) {
    // A zero-length axis maps to pixel 0 instead of dividing by zero.
    out[0] = a1 != a0 ? (in[0] - a0) / (a1 - a0) * width : 0.0;
    out[1] = b1 != b0 ? (in[1] - b0) / (b1 - b0) * height : 0.0;
  };
  auto vertexCount = [&] { return static_cast<int>(v.size() / FloatsPerVertex); };
  // Records the vertices from first up to the current end, so it must be called after they are
  // added and before any others.
  auto draw = [&](unsigned int mode, int first, bool depthTest, bool colourWrites) {
    this->Draws.push_back({ mode, first, vertexCount() - first, depthTest, colourWrites });
  };
  // The closed outline as a strip of five vertices; dashed loops carry the
  // distance along the loop in pixels of the major axis, as a stipple
  // counter counts them.
  auto loop = [&](const double(&p)[4][2], float depth, Colour c, bool dashed) {
    const int first = vertexCount();
    double along = 0.0;
    // The fifth step returns to corner 0 and closes the strip.
    for (int k = 0; k <= 4; ++k) {
      const double* q = p[k % 4];
      if (k > 0) {
        const double* previous = p[k - 1];
        // An edge from (0, 0) to (30, 10) adds 30, the larger of its two extents.
        along += std::max(std::abs(q[0] - previous[0]), std::abs(q[1] - previous[1]));
      }
      AddVertex(v, q[0], q[1], depth, c, dashed ? float(along) : -1.0f);
    }
    // Dashed loops skip the depth test, so they stay visible across a widget in front. Solid loops
    // are tested and disappear there.
    draw(GL_LINE_STRIP, first, !dashed, true);
  };
  // A filled square of `size` pixels centred on (x, y), as a point of that
  // size covers it.
  auto square = [&](const double p[2], int size, float depth, Colour c) {
    // A size of 3 centred on 10 covers 8.5 to 11.5.
    const double h = 0.5 * size;
    const double x0 = p[0] - h, x1 = p[0] + h, y0 = p[1] - h, y1 = p[1] + h;
    const double corners[6][2] = { { x0, y0 }, { x1, y0 }, { x1, y1 },
                                   { x0, y0 }, { x1, y1 }, { x0, y1 } };
    for (const auto& corner : corners) {
      AddVertex(v, corner[0], corner[1], depth, c, -1.0f);
    }
  };

  const int n = this->TransferFunction->GetNumberOfWidgets();
  std::vector<int> order;
  // The selected widget first: nearest, its fill keeps the later widgets'
  // solid lines off it.
  if (this->SelectedWidget >= 0 && this->SelectedWidget < n) {
    order.push_back(this->SelectedWidget);
  }
  for (int i = 0; i < n; ++i) {
    if (i != this->SelectedWidget) {
      order.push_back(i);
    }
  }
  for (int index : order) {
    const bool selected = index == this->SelectedWidget;
    const float depth = selected ? SelectedDepth : OtherDepth;
    const Colour colour = selected ? SelectedColour : OtherColour;
    double handles[5][2];
    GetHandles(this->TransferFunction->GetWidget(index), handles);
    double pixels[5][2];
    for (int h = 0; h < 5; ++h) {
      toPixel(handles[h], pixels[h]);
    }
    const double outline[4][2] = { { pixels[0][0], pixels[0][1] },
                                   { pixels[1][0], pixels[1][1] },
                                   { pixels[2][0], pixels[2][1] },
                                   { pixels[3][0], pixels[3][1] } };
    // The dashes go down before the solid loop, which covers them where the widget is
    // unobstructed. Behind another widget's fill the solid loop fails the depth test, and the
    // dashes remain to show the hidden part.
    if (!selected) {
      loop(outline, depth, DashColour, true);
    }
    loop(outline, depth, colour, false);
    int first = vertexCount();
    for (int h = 0; h < 5; ++h) {
      // Both indices must match for the handle to be enlarged from 3 to 9 pixels.
      const bool big = index == this->HighlightedWidget && h == this->HighlightedHandle;
      square(pixels[h], big ? 9 : 3, depth, colour);
    }
    draw(GL_TRIANGLES, first, true, true);
    first = vertexCount();
    // Splits the four-sided outline into triangles 0-1-2 and 0-2-3. This fill writes depth without
    // colour, so the background stays visible while lines of later widgets are hidden inside it.
    // It comes after the widget's own loop and handles because the depth test rejects equal depths
    // and would otherwise hide them too.
    for (int k : { 0, 1, 2, 0, 2, 3 }) {
      AddVertex(v, outline[k][0], outline[k][1], depth, colour, -1.0f);
    }
    draw(GL_TRIANGLES, first, true, false);
  }
  // The mark is drawn last and without a depth test, so it lies over every widget, and its
  // one-pixel centre covers the middle of the green square by order alone.
  if (this->CursorMark[0] != NoMark) {
    double p[2];
    toPixel(this->CursorMark, p);
    const int first = vertexCount();
    square(p, 3, SelectedDepth, MarkColour);
    square(p, 1, SelectedDepth, MarkCentreColour);
    draw(GL_TRIANGLES, first, false, true);
    // The mark is used up here, so it has to be set again before each render that should show it.
    this->CursorMark[0] = this->CursorMark[1] = NoMark;
  }
}

// Returns false when the window is not an OpenGL one or the shader fails, and true when there was
// nothing to draw.
bool vtkWidgetActor::RenderOutlines(vtkRenderer* renderer)
{
  auto* window = vtkOpenGLRenderWindow::SafeDownCast(renderer->GetRenderWindow());
  if (!window) {
    return false;
  }
  if (this->Draws.empty()) {
    return true;
  }
  vtkOpenGLHelper& helper = *this->Outlines;
  // The shader cache compiles the program on first use and makes it current, which the uniform
  // call below needs.
  helper.Program =
    window->GetShaderCache()->ReadyShaderProgram(OutlineVertexShader, OutlineFragmentShader, "");
  if (!helper.Program || !helper.Program->GetCompiled()) {
    vtkErrorMacro(<< "The widget outlines could not be drawn: their shader did not compile.");
    return false;
  }
  int width = 0, height = 0, x = 0, y = 0;
  renderer->GetTiledSizeAndOrigin(&width, &height, &x, &y);

  vtkOpenGLState* state = window->GetState();
  // These scoped objects put the saved state back when the function returns. That matters most for
  // the colour mask, since a fill can leave colour writes off after the last draw.
  vtkOpenGLState::ScopedglViewport viewport(state);
  vtkOpenGLState::ScopedglScissor scissor(state);
  vtkOpenGLState::ScopedglEnableDisable scissorTest(state, GL_SCISSOR_TEST);
  vtkOpenGLState::ScopedglEnableDisable depthTest(state, GL_DEPTH_TEST);
  vtkOpenGLState::ScopedglEnableDisable blend(state, GL_BLEND);
  vtkOpenGLState::ScopedglDepthMask depthMask(state);
  vtkOpenGLState::ScopedglDepthFunc depthFunction(state);
  vtkOpenGLState::ScopedglColorMask colourMask(state);
  state->vtkglViewport(x, y, width, height);
  // A clear ignores the viewport but obeys the scissor box, so this keeps the depth clear below
  // within this renderer's area.
  state->vtkglScissor(x, y, width, height);
  state->vtkglEnable(GL_SCISSOR_TEST);
  state->vtkglDisable(GL_BLEND);
  // The graph's own depth: what the renderer drew before must not hide it.
  state->vtkglDepthMask(GL_TRUE);
  state->vtkglClearDepth(1.0);
  // Depth writes must already be on here, because the depth mask also applies to clears.
  state->vtkglClear(GL_DEPTH_BUFFER_BIT);
  // Equal depths fail, so among the unselected widgets, which share one depth, those drawn earlier
  // hide solid lines of later ones.
  state->vtkglDepthFunc(GL_LESS);

  const float graphSize[2] = { float(width), float(height) };
  helper.Program->SetUniform2f("graphSize", graphSize);
  // The vertex array must be bound before the attributes are added, because it is what records
  // their layout.
  helper.VAO->Bind();
  this->OutlineBuffer->Upload(this->Vertices, vtkOpenGLBufferObject::ArrayBuffer);
  const size_t stride = FloatsPerVertex * sizeof(float);
  helper.VAO->AddAttributeArray(
    helper.Program, this->OutlineBuffer, "position", 0, stride, VTK_FLOAT, 3, false);
  // Starts 12 bytes into the vertex, after the position, and passes the dash coordinate as the
  // fourth component of the colour.
  helper.VAO->AddAttributeArray(helper.Program,
                                this->OutlineBuffer,
                                "colourAndDash",
                                static_cast<int>(3 * sizeof(float)),
                                stride,
                                VTK_FLOAT,
                                4,
                                false);
  for (const Draw& d : this->Draws) {
    // Disabling the depth test also stops depth writes, so dashed loops and the cursor mark never
    // hide a later draw.
    if (d.DepthTest) {
      state->vtkglEnable(GL_DEPTH_TEST);
    } else {
      state->vtkglDisable(GL_DEPTH_TEST);
    }
    const GLboolean c = d.ColourWrites ? GL_TRUE : GL_FALSE;
    // The mask affects colour alone; a draw with colour writes off still updates the depth buffer.
    state->vtkglColorMask(c, c, c, c);
    glDrawArrays(d.Mode, d.First, d.Count);
  }
  helper.VAO->Release();
  return true;
}

// Returns 1 when something was drawn and 0 without a transfer function, a renderer or a positive
// size. The size check comes first because the updates divide by width and height. The background
// is drawn before the outlines so that it cannot cover them.
int vtkWidgetActor::RenderOverlay(vtkViewport* viewport)
{
  auto* renderer = vtkRenderer::SafeDownCast(viewport);
  if (!this->TransferFunction || !renderer) {
    return 0;
  }
  const int* size = renderer->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return 0;
  }
  this->UpdateBackground(size[0], size[1]);
  this->UpdateOutlines(size[0], size[1]);
  this->BackgroundActor->RenderOverlay(renderer);
  this->RenderOutlines(renderer);
  return 1;
}

// Frees the objects held on the graphics card. The image and vertex lists in main memory are kept,
// and the next render uploads them afresh.
void vtkWidgetActor::ReleaseGraphicsResources(vtkWindow* window)
{
  this->BackgroundActor->ReleaseGraphicsResources(window);
  this->Outlines->ReleaseGraphicsResources(window);
  this->OutlineBuffer->ReleaseGraphicsResources();
}

void vtkWidgetActor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "TransferFunction: " << this->TransferFunction << "\n";
  os << indent << "ValueAxis: " << this->ValueAxis[0] << " " << this->ValueAxis[1] << "\n";
  os << indent << "GradientAxis: " << this->GradientAxis[0] << " " << this->GradientAxis[1] << "\n";
  os << indent << "SelectedWidget: " << this->SelectedWidget << "\n";
}
