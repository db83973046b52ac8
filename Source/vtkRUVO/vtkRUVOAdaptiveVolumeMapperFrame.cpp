// The frame of the adaptive volume mapper: view set-up, level of detail,
// block mask, lights, tiles shared with the worker threads, and drawing.
#include "vtkRUVOAdaptiveVolumeMapper.h"

#include <vtkActor.h>
#include <vtkActorCollection.h>
#include <vtkCamera.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkLight.h>
#include <vtkLightCollection.h>
#include <vtkMatrix4x4.h>
#include <vtkOpenGLQuadHelper.h>
#include <vtkOpenGLRenderUtilities.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLShaderCache.h>
#include <vtkOpenGLState.h>
#include <vtkPointData.h>
#include <vtkRenderer.h>
#include <vtkShaderProgram.h>
#include <vtkTextureObject.h>
#include <vtkTimerLog.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>
#include <vtkVolumeProperty.h>
#include <vtk_glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Flattens the matrix row by row, so entry i is row i / 4, column i % 4: entry 7 is row 1, column
// 3.
void CopyMatrix(vtkMatrix4x4* matrix, double out[16])
{
  for (int i = 0; i < 16; ++i) {
    out[i] = matrix->GetElement(i / 4, i % 4);
  }
}

// The pixels [floor(low) - 1, ceil(high) + 1] clipped to [first, last], in
// double until they fit an int; false when none are left.
bool ClipSpan(double low, double high, int first, int last, int& from, int& to)
{
  // Worked example: low 2.3 and high 5.6 widen to 1 and 7; clipped to a first of 4 and a last of
  // 100, they give from 4 and to 7.
  low = std::floor(low) - 1;
  high = std::ceil(high) + 1;
  // The comparison is written so that a NaN end also counts as no pixels. Both ends stay double up
  // to this point because a box near the camera can project to values far beyond int, and
  // converting those would be undefined.
  if (!(low <= last && high >= first)) {
    return false;
  }
  from = low > first ? static_cast<int>(low) : first;
  to = high < last ? static_cast<int>(high) : last;
  return from <= to;
}
} // namespace

// Compares exactly, without a tolerance, so the smallest camera movement counts as a new view. A
// NaN in either state makes the two unequal, which forces a recomputation instead of a reuse.
bool vtkRUVOAdaptiveVolumeMapper::ViewState::operator==(const ViewState& other) const
{
  return std::equal(ViewMatrix, ViewMatrix + 16, other.ViewMatrix) &&
         std::equal(ProjectionMatrix, ProjectionMatrix + 16, other.ProjectionMatrix) &&
         std::equal(VolumeMatrix, VolumeMatrix + 16, other.VolumeMatrix) &&
         std::equal(Viewport, Viewport + 4, other.Viewport) &&
         std::equal(Dimensions, Dimensions + 3, other.Dimensions) &&
         VolumeTime == other.VolumeTime && PropertyTime == other.PropertyTime &&
         Lights == other.Lights;
}

// Collects the state that SetUpProjection compares with the previous frame's. It returns false,
// with the state untouched, when there is no renderer, volume, camera or window. Depth from other
// props is not part of the state; BeginEndRender deals with that separately.
bool vtkRUVOAdaptiveVolumeMapper::CaptureViewState(vtkRenderer* renderer,
                                                   vtkVolume* volume,
                                                   ViewState& state)
{
  if (!renderer || !volume || !renderer->GetActiveCamera() || !renderer->GetRenderWindow()) {
    return false;
  }
  vtkCamera* camera = renderer->GetActiveCamera();
  renderer->ComputeAspect();
  const double aspect = renderer->GetTiledAspectRatio();
  CopyMatrix(camera->GetViewTransformMatrix(), state.ViewMatrix);
  // Aspect and depth range (-1 to 1) must match those used in SetUpProjection, so that equal
  // states really stand for equal projection matrices.
  CopyMatrix(camera->GetProjectionTransformMatrix(aspect, -1, 1), state.ProjectionMatrix);
  CopyMatrix(volume->GetMatrix(), state.VolumeMatrix);
  renderer->GetTiledSizeAndOrigin(
    &state.Viewport[2], &state.Viewport[3], &state.Viewport[0], &state.Viewport[1]);
  std::copy(this->Dimensions, this->Dimensions + 3, state.Dimensions);
  state.VolumeTime = volume->GetMTime();
  state.PropertyTime = volume->GetProperty() ? volume->GetProperty()->GetMTime() : 0;
  state.Lights.clear();
  vtkLightCollection* lights = renderer->GetLights();
  vtkCollectionSimpleIterator it;
  lights->InitTraversal(it);
  while (vtkLight* light = lights->GetNextLight(it)) {
    double p[3], f[3];
    light->GetTransformedPosition(p);
    light->GetTransformedFocalPoint(f);
    // Nine numbers per light, switched-off lights included. Adding, removing, toggling or moving a
    // light therefore changes the vector and ends the reuse of the image.
    state.Lights.insert(state.Lights.end(),
                        { double(light->GetSwitch()),
                          light->GetIntensity(),
                          double(light->GetPositional()),
                          p[0],
                          p[1],
                          p[2],
                          f[0],
                          f[1],
                          f[2] });
  }
  return true;
}

// Checks that there are scalars, starts the workers on the first frame that needs them and leaves
// the rest to RenderImage. The workers stay alive between frames, so later calls find the list
// filled and start none.
void vtkRUVOAdaptiveVolumeMapper::Render(vtkRenderer* renderer, vtkVolume* volume)
{
  vtkDataSet* input = this->GetInput();
  if (!input || !input->GetPointData() || !input->GetPointData()->GetScalars()) {
    vtkErrorMacro(<< "No data for rendering");
    return;
  }
  this->UpdateProgress(0.0);
  if (this->NumberOfThreads > 1 && this->Workers.empty()) {
    this->StartWorkers();
  }
  this->RenderImage(renderer, volume);
  this->UpdateProgress(1.0);
}

// The order of the steps matters. The transfer function comes first because its unchanged flag
// takes part in the reuse decision, and the level of detail is settled before SetUpProjection
// compares it with the previous one. BeginEndRender then sets the rectangle, matrices and tiles
// that the mask, the lights and the tile rendering depend on. A failed preparation returns before
// the image is touched.
void vtkRUVOAdaptiveVolumeMapper::RenderImage(vtkRenderer* renderer, vtkVolume* volume)
{
  if (!this->PrepareVolume()) {
    return;
  }
  if (!this->UpdateTransferFunction(volume->GetProperty())) {
    return;
  }
  this->PreviousLODActive = this->LODActive;
  if (this->EnableAutoLOD) {
    int volumes = 0;
    vtkVolumeCollection* collection = renderer->GetVolumes();
    vtkCollectionSimpleIterator it;
    collection->InitTraversal(it);
    while (vtkVolume* v = collection->GetNextVolume(it)) {
      if (v->GetVisibility() && vtkVolumeMapper::SafeDownCast(v->GetMapper()) && volumes < 255) {
        ++volumes;
      }
    }
    // The allocated time is split among the visible volumes. With one volume and 0.11 s allocated
    // the limit is 0.11 / 1.1 = 0.1 s, and a full-quality frame slower than that turns the level
    // of detail on. The extra 0.1 also keeps the divisor above zero when no volume was counted.
    const float share = static_cast<float>(volumes) + 0.1f;
    this->LODActive = this->LastFullQualityTime > renderer->GetAllocatedRenderTime() / share;
  } else {
    this->LODActive = false;
  }

  this->RaysCast = 0;
  this->PixelsInterpolated = 0;
  this->Timer->StartTimer();
  // False means that the volume covers no pixels of the view. The timer is stopped here too, and
  // TimeToDraw and the full-quality time keep their earlier values.
  if (!this->BeginEndRender(true, renderer, volume)) {
    this->Timer->StopTimer();
    return;
  }
  this->DrawBlockMask(renderer);
  this->UpdateLights(renderer, volume);
  this->RenderTilesOfFrame();
  this->DrawImage(renderer);
  this->BeginEndRender(false, renderer, volume);
  this->Timer->StopTimer();
  this->TimeToDraw = std::max(this->Timer->GetElapsedTime(), double(0.0001f));
  // Only full-quality frames are recorded. Were the cheap frames to count, one fast preview would
  // switch the level of detail off again and the quality would flicker from frame to frame.
  if (!this->LODActive) {
    this->LastFullQualityTime = this->TimeToDraw;
  }
  // The statistics are skipped for a reused image. Both ratios guard against division by zero, and
  // the carriage returns make each report overwrite the previous one on the console.
  if (!this->ReuseImage) {
    const int rays = this->RaysCast, filled = this->PixelsInterpolated;
    const float pixels = float(this->ViewportSize[0]) * float(this->ViewportSize[1]);
    const float processed = pixels > 0 ? 100.0f * (rays + filled) / pixels : 0.0f;
    const float interpolated = rays + filled > 0 ? 100.0f * filled / (rays + filled) : 0.0f;
    std::printf("\rTime (%d): %.2f%s. %.0f%% pixels processed, %.0f%% of those interpolated. "
                "%d (%d) voxels \r",
                0,
                this->TimeToDraw,
                this->SameView ? "c" : " ",
                processed,
                interpolated,
                0,
                0);
    std::fflush(stdout);
  }
}

// Only the begin call does work: it counts the other props, sets up the projection, reads the
// depth, makes the final decision on reusing the image and cuts the rectangle into tiles. It
// returns false when the rectangle is empty, and the caller must then draw nothing.
bool vtkRUVOAdaptiveVolumeMapper::BeginEndRender(bool begin,
                                                 vtkRenderer* renderer,
                                                 vtkVolume* volume)
{
  if (!begin) {
    return true;
  }
  // Other props, whose depth ends the rays.
  int others = 0;
  vtkVolumeCollection* volumes = renderer->GetVolumes();
  vtkCollectionSimpleIterator it;
  volumes->InitTraversal(it);
  while (vtkVolume* v = volumes->GetNextVolume(it)) {
    // A volume that shares this mapper is not counted as another prop. The count stops at 255.
    if (others < 255 && v->GetVisibility() && v->GetMapper() != this) {
      ++others;
    }
  }
  vtkActorCollection* actors = renderer->GetActors();
  actors->InitTraversal(it);
  while (vtkActor* actor = actors->GetNextActor(it)) {
    if (others < 255 && actor->GetVisibility()) {
      ++others;
    }
  }
  this->OtherPropCount = others;
  this->HasOtherProps = others > 0;

  this->SetUpProjection(renderer, volume);
  if (this->W <= 0 || this->H <= 0) {
    return false;
  }
  this->UpdateSkipLevels();

  const size_t pixels = static_cast<size_t>(this->W) * this->H;
  if (this->HasOtherProps) {
    this->PreviousDepthBuffer.clear();
    // SetUpProjection may have allowed reuse because the view is the same, but the image also
    // depends on what stood in front of it. An empty depth buffer means the last frame had no
    // other props, so its rays were not cut by depth and its image cannot be kept. The swap holds
    // last frame's depth beside the new one without copying it.
    if (this->SameView) {
      if (this->DepthBuffer.empty()) {
        this->ReuseImage = false;
      }
      this->PreviousDepthBuffer.swap(this->DepthBuffer);
    } else {
      this->ReuseImage = false;
      this->DepthBuffer.clear();
    }
    // 1.0 is the far plane. Pixels whose depth is not read below, such as padding outside the
    // viewport, are thus treated as having nothing in front.
    this->DepthBuffer.assign(pixels, 1.0f);
    // Without a usable previous depth the buffer is filled with -1, which lies outside the 0 to 1
    // range of window depth and so cannot equal a value read from the frame buffer.
    if (this->PreviousDepthBuffer.size() != pixels) {
      this->PreviousDepthBuffer.assign(pixels, -1.0f);
    }
    auto* window = vtkOpenGLRenderWindow::SafeDownCast(renderer->GetRenderWindow());
    if (window) {
      vtkOpenGLState* state = window->GetState();
      state->vtkglPixelStorei(GL_PACK_ALIGNMENT, 1);
      // Read the part of the rectangle inside the viewport.
      const int w = std::min(this->X1, this->ViewportSize[0] - 1) - this->X0 + 1;
      // The rectangle is padded to an even size and can reach past the viewport. With 801 columns,
      // X0 = 0 and X1 = 801, W is 802 but only 801 columns are read.
      const int h = std::min(this->Y1, this->ViewportSize[1] - 1) - this->Y0 + 1;
      if (w > 0 && h > 0) {
        std::vector<float> depth(static_cast<size_t>(w) * h);
        glReadPixels(this->ViewportOrigin[0] + this->X0,
                     this->ViewportOrigin[1] + this->Y0,
                     w,
                     h,
                     GL_DEPTH_COMPONENT,
                     GL_FLOAT,
                     depth.data());
        // Copied row by row because the rows read are w pixels long while those of the depth
        // buffer are W long.
        for (int y = 0; y < h; ++y) {
          std::copy(depth.begin() + static_cast<size_t>(y) * w,
                    depth.begin() + static_cast<size_t>(y + 1) * w,
                    this->DepthBuffer.begin() + static_cast<size_t>(y) * this->W);
        }
      }
    }
  } else {
    // The opposite case: no other props now, but a depth buffer left from the last frame means its
    // image was cut by props that have since gone, so it must be recomputed.
    this->ReuseImage = this->ReuseImage && this->DepthBuffer.empty();
    this->DepthBuffer.clear();
    this->PreviousDepthBuffer.clear();
  }
  // Cleared once the depth has decided on reuse: a frame that cannot reuse
  // the image must not keep pixels of the last one where its rays miss.
  if (!this->ReuseImage) {
    std::fill(this->Image.begin(), this->Image.end(), 0);
  }

  // Tiles: bands of rows, several per thread so that they balance.
  const int workers = static_cast<int>(this->Workers.size());
  // Each band starts step + 1 rows after the previous one, with step rounded down to even, and the
  // last band takes the rows left over. With one worker and rows 0 to 99, n is 6 and step 16: the
  // bands start at 0, 17, 34, 51, 68 and 85, and the last holds 15 rows. Bands must not overlap,
  // since threads write to them at the same time.
  if (workers > 0 && this->Y1 - this->Y0 >= 10) {
    int n = std::min(6 * workers, 16);
    int step = ((this->Y1 - this->Y0) / n) & ~1;
    // A small height can put the start of the last band past Y1. For rows 0 to 33 and n = 16, step
    // is 2 and the last band would start at 45; n drops to 12, whose last band is row 33 alone.
    while (n > 1 && this->Y0 + (n - 1) * (step + 1) > this->Y1) {
      --n;
      step = ((this->Y1 - this->Y0) / n) & ~1;
    }
    for (int i = 0; i < n; ++i) {
      const int y0 = this->Y0 + i * (step + 1);
      this->Tiles[i][0] = this->X0;
      this->Tiles[i][1] = this->X1;
      this->Tiles[i][2] = y0;
      this->Tiles[i][3] = i == n - 1 ? this->Y1 : y0 + step;
    }
    this->TileCount = n;
  } else {
    this->Tiles[0][0] = this->X0;
    this->Tiles[0][1] = this->X1;
    this->Tiles[0][2] = this->Y0;
    this->Tiles[0][3] = this->Y1;
    this->TileCount = 1;
  }
  return true;
}

// Projects the eight corners of a box in volume coordinates and returns the minimum and maximum
// per axis in normalised device coordinates. The bits of k choose the low or high bound of x, y
// and z. If all results are NaN, the extremes keep their inverted start values, which callers see
// as a box outside the view.
void vtkRUVOAdaptiveVolumeMapper::ProjectBounds(const double bounds[6], double projected[6]) const
{
  projected[0] = projected[2] = projected[4] = 1e299;
  projected[1] = projected[3] = projected[5] = -1e299;
  for (int k = 0; k < 8; ++k) {
    const double p[4] = {
      bounds[(k & 1) ? 1 : 0], bounds[(k & 2) ? 3 : 2], bounds[(k & 4) ? 5 : 4], 1.0
    };
    double q[4];
    this->VolumeToNDC->MultiplyPoint(p, q);
    double w = 1.0 / q[3];
    // Dividing by a tiny or NaN w would give an infinite or NaN scale; the corner is then used
    // undivided.
    if (!(std::fabs(w) <= 1e299)) {
      w = 1.0;
    }
    if (q[3] <= 0) {
      // A corner behind the camera: the box may cover the whole view.
      projected[0] = projected[2] = projected[4] = -1;
      projected[1] = projected[3] = projected[5] = 1;
      return;
    }
    for (int a = 0; a < 3; ++a) {
      projected[2 * a] = std::min(projected[2 * a], q[a] * w);
      projected[2 * a + 1] = std::max(projected[2 * a + 1], q[a] * w);
    }
  }
}

// Derives the matrices, camera position and image rectangle from the view. An unchanged view
// returns early and keeps all of these from the last frame, including an empty rectangle. Anything
// added here that depends on inputs outside ViewState would go stale on that path.
void vtkRUVOAdaptiveVolumeMapper::SetUpProjection(vtkRenderer* renderer, vtkVolume* volume)
{
  ViewState view;
  const bool known = this->CaptureViewState(renderer, volume, view);
  if (known && this->HasLastView && view == this->LastView) {
    this->SameView = true;
    // Of the level-of-detail changes, only the one from cheap to full quality forbids reuse,
    // because the cheap image must then be refined. A full-quality image may still serve while the
    // cheap level is active.
    this->ReuseImage = this->TransferFunctionUnchanged &&
                       (this->LODActive == this->PreviousLODActive || this->LODActive);
    return;
  }
  this->SameView = this->ReuseImage = false;
  this->HasLastView = known;
  this->LastView = view;

  int vw = 0, vh = 0;
  renderer->GetTiledSizeAndOrigin(&vw, &vh, &this->ViewportOrigin[0], &this->ViewportOrigin[1]);
  this->ViewportSize[0] = vw;
  this->ViewportSize[1] = vh;
  this->PixelToNDC[0] = vw > 0 ? 2.0 / vw : 1.0;
  this->PixelToNDC[1] = vh > 0 ? 2.0 / vh : 1.0;

  vtkCamera* camera = renderer->GetActiveCamera();
  renderer->ComputeAspect();
  const double aspect = renderer->GetTiledAspectRatio();
  vtkNew<vtkMatrix4x4> viewToNDC;
  vtkMatrix4x4::Multiply4x4(camera->GetProjectionTransformMatrix(aspect, -1, 1),
                            camera->GetViewTransformMatrix(),
                            viewToNDC);
  // Points are column vectors, so the product applies the volume matrix first, then view, then
  // projection. The inverse takes pixels back into the volume.
  vtkMatrix4x4::Multiply4x4(viewToNDC, volume->GetMatrix(), this->VolumeToNDC);
  vtkMatrix4x4::Invert(this->VolumeToNDC, this->NDCToVolume);
  vtkMatrix4x4::Invert(volume->GetMatrix(), this->WorldToVolume);
  this->ParallelProjection = camera->GetParallelProjection() != 0;

  double position[4] = { 0, 0, 0, 1 };
  camera->GetPosition(position);
  position[3] = 1;
  this->WorldToVolume->MultiplyPoint(position, this->CameraPosition);
  // Brings the homogeneous position to w = 1; a w close to zero is not divided by.
  if (std::fabs(this->CameraPosition[3]) > 0.0001) {
    for (int a = 0; a < 3; ++a) {
      this->CameraPosition[a] /= this->CameraPosition[3];
    }
  }
  this->CameraPosition[3] = 1;
  // Offsets of the low and high box faces from the camera along each axis, scaled by AxisScale.
  // They depend only on the view and the volume, so they are computed once here.
  for (int a = 0; a < 3; ++a) {
    this->CameraBoxOffsets[2 * a] =
      (this->VolumeBounds[2 * a] - this->CameraPosition[a]) * this->AxisScale[a];
    this->CameraBoxOffsets[2 * a + 1] =
      (this->VolumeBounds[2 * a + 1] - this->CameraPosition[a]) * this->AxisScale[a];
  }

  // The image rectangle: the projected box with a margin of 2 pixels, of
  // even width and height (pixel x has its centre at device x (x + 0.5) 2/vw - 1).
  double projected[6];
  this->ProjectBounds(this->VolumeBounds, projected);
  // Wholly outside the view (or not a number): nothing to draw. Past this
  // check the clamps below bring every bound to within the view.
  if (!(projected[1] >= -1 && projected[0] <= 1 && projected[3] >= -1 && projected[2] <= 1)) {
    this->W = this->H = 0;
    return;
  }
  // Inverse of the pixel-centre mapping: for vw = 800, device x of -1, 0 and 1 gives -0.5, 399.5
  // and 799.5. A box from 0 to 0.5 yields X0 = 397 and X1 = 601; that difference is even, so X1
  // becomes 602 and W is 206.
  auto column = [vw](double n) { return (n + 1) * 0.5 * vw - 0.5; };
  auto row = [vh](double n) { return (n + 1) * 0.5 * vh - 0.5; };
  this->X0 = static_cast<int>(std::floor(std::max(column(projected[0]) - 2, 0.0)));
  this->X1 = static_cast<int>(std::min(column(projected[1]) + 2, double(vw - 1)));
  if ((this->X1 - this->X0) % 2 == 0) {
    this->X1 += 1;
  }
  this->Y0 = static_cast<int>(std::floor(std::max(row(projected[2]) - 2, 0.0)));
  // One row is added before truncation and another if needed for an even height, so Y1 can lie
  // beyond the last viewport row. The depth read allows for this.
  this->Y1 = static_cast<int>(std::min(row(projected[3]) + 2, double(vh - 1)) + 1);
  if ((this->Y1 - this->Y0) % 2 == 0) {
    this->Y1 += 1;
  }
  this->W = std::max(this->X1 - this->X0 + 1, 0);
  this->H = std::max(this->Y1 - this->Y0 + 1, 0);
  if (this->W <= 0 || this->H <= 0) {
    this->W = this->H = 0;
    return;
  }
  const size_t needed = static_cast<size_t>(this->W + 1) * (this->H + 1);
  // The buffers only grow here. A smaller rectangle uses the front part of them with its own W as
  // the row length, so old contents have no meaning after a change of view; BeginEndRender and
  // FillBlockMask refill them.
  if (this->Image.size() < 4 * static_cast<size_t>(this->W) * this->H) {
    this->Image.assign(4 * needed, 0);
    this->BlockMask.assign(needed, 17);
  }
}

void vtkRUVOAdaptiveVolumeMapper::DrawBlockMask(vtkRenderer* /*renderer*/)
{
  // The mask depends on the view and the opacity threshold, so it stays valid while both are
  // unchanged.
  if (this->SameView && this->TransferFunctionUnchanged) {
    return;
  }
  this->FillBlockMask();
}

// Marks with 0 the pixels that a possibly visible block can cover; the others keep 17. Boxes are
// projected conservatively, so a block may mark too many pixels but should not miss one it covers.
// A block with a corner behind the camera marks the whole rectangle.
void vtkRUVOAdaptiveVolumeMapper::FillBlockMask()
{
  std::fill(this->BlockMask.begin(), this->BlockMask.end(), 17);
  const int vw = this->ViewportSize[0], vh = this->ViewportSize[1];
  int b = 0;
  for (int z = 0; z < this->BlockCount[2]; ++z) {
    for (int y = 0; y < this->BlockCount[1]; ++y) {
      // The index b advances in the loop header, so a skipped block still counts. The order, x
      // fastest and z slowest, must match that of BlockMaximum.
      for (int x = 0; x < this->BlockCount[0]; ++x, ++b) {
        if (this->BlockMaximum[b] < this->OpacityThresholdValue) {
          continue;
        }
        const int at[3] = { x, y, z };
        double box[6];
        for (int a = 0; a < 3; ++a) {
          // A block spans nine grid planes, since it shares its end plane with the next block and
          // leaves no gap between them. Coordinates must therefore reach index 8 * BlockCount on
          // each axis.
          const double c0 = this->Coordinates[a][8 * at[a]];
          const double c1 = this->Coordinates[a][8 * at[a] + 8];
          box[2 * a] = std::min(c0, c1);
          box[2 * a + 1] = std::max(c0, c1);
        }
        double projected[6];
        this->ProjectBounds(box, projected);
        // The box's screen rectangle, one pixel wider on each side, within
        // the image rectangle; a box wholly outside it marks nothing.
        int px0, px1, py0, py1;
        if (!ClipSpan((projected[0] + 1) * 0.5 * vw - 0.5,
                      (projected[1] + 1) * 0.5 * vw - 0.5,
                      this->X0,
                      this->X1,
                      px0,
                      px1) ||
            !ClipSpan((projected[2] + 1) * 0.5 * vh - 0.5,
                      (projected[3] + 1) * 0.5 * vh - 0.5,
                      this->Y0,
                      this->Y1,
                      py0,
                      py1)) {
          continue;
        }
        for (int py = py0; py <= py1; ++py) {
          unsigned char* line =
            this->BlockMask.data() + static_cast<size_t>(py - this->Y0) * this->W;
          std::fill(line + (px0 - this->X0), line + (px1 - this->X0) + 1, 0);
        }
      }
    }
  }
}

// Rebuilds the list of usable lights with unit directions in volume coordinates, pointing from the
// light to its focal point. It relies on WorldToVolume, so SetUpProjection must have run for this
// view.
void vtkRUVOAdaptiveVolumeMapper::UpdateLights(vtkRenderer* renderer, vtkVolume* /*volume*/)
{
  this->LightCount = 0;
  vtkLightCollection* lights = renderer->GetLights();
  vtkCollectionSimpleIterator it;
  lights->InitTraversal(it);
  while (vtkLight* light = lights->GetNextLight(it)) {
    // Lights has 16 entries; further lights are ignored. Skipped lights do not use up an entry.
    if (this->LightCount >= 16) {
      break;
    }
    if (!light->GetSwitch() || light->GetIntensity() < 0.001f) {
      continue;
    }
    // Of the positional lights, only headlights are taken.
    if (light->GetPositional() && !light->LightTypeIsHeadlight()) {
      continue;
    }
    double p[4] = { 0, 0, 0, 1 }, f[4] = { 0, 0, 0, 1 };
    light->GetTransformedPosition(p);
    light->GetTransformedFocalPoint(f);
    double pv[4], fv[4];
    this->WorldToVolume->MultiplyPoint(p, pv);
    this->WorldToVolume->MultiplyPoint(f, fv);
    for (int a = 0; a < 3; ++a) {
      if (std::fabs(pv[3]) > 0.0001f) {
        pv[a] /= pv[3];
      }
      if (std::fabs(fv[3]) > 0.0001f) {
        fv[a] /= fv[3];
      }
    }
    Light& entry = this->Lights[this->LightCount];
    entry.Positional = light->GetPositional() != 0;
    entry.Intensity = light->GetIntensity();
    double length = 0;
    for (int a = 0; a < 3; ++a) {
      entry.Direction[a] = fv[a] - pv[a];
      length += entry.Direction[a] * entry.Direction[a];
    }
    length = std::sqrt(length);
    // A directional light whose position and focal point coincide has no direction. Leaving before
    // the counter is raised lets the next light overwrite this entry.
    if (!entry.Positional && length < 0.001) {
      continue;
    }
    if (length != 0) {
      for (double& d : entry.Direction) {
        d /= length;
      }
    }
    ++this->LightCount;
  }
}

void vtkRUVOAdaptiveVolumeMapper::StartWorkers()
{
  std::lock_guard<std::mutex> lock(this->FrameLock);
  this->StopRequested = false;
  // Counting starts at 1 because the calling thread renders tiles too: four threads means three
  // workers. New workers block on FrameLock until this method returns.
  for (int i = 1; i < this->NumberOfThreads; ++i) {
    // The frame count is taken here, under the lock: a worker that starts
    // late still sees the frames handed out after this point.
    const unsigned long frame = this->FrameNumber;
    this->Workers.emplace_back([this, frame] { this->WorkerLoop(frame); });
  }
}

// Wakes and joins all workers. It must not run while a frame is being rendered: a worker that sees
// the stop request leaves without lowering WorkersBusy, and RenderTilesOfFrame would wait forever.
void vtkRUVOAdaptiveVolumeMapper::StopWorkers()
{
  {
    // The lock is released before joining, because each worker needs it to wake up and read the
    // flag.
    std::lock_guard<std::mutex> lock(this->FrameLock);
    this->StopRequested = true;
  }
  this->FrameStart.notify_all();
  for (std::thread& worker : this->Workers) {
    worker.join();
  }
  this->Workers.clear();
  // Reset so that workers started later do not quit at once.
  this->StopRequested = false;
}

// Sleeps until the frame number differs from the last one seen, helps to render that frame and
// reports back. Comparing numbers makes spurious wake-ups harmless and keeps a worker from joining
// the same frame twice.
void vtkRUVOAdaptiveVolumeMapper::WorkerLoop(unsigned long seen)
{
  std::unique_lock<std::mutex> lock(this->FrameLock);
  for (;;) {
    this->FrameStart.wait(lock, [&] { return this->StopRequested || this->FrameNumber != seen; });
    if (this->StopRequested) {
      return;
    }
    seen = this->FrameNumber;
    lock.unlock();
    int k;
    // fetch_sub returns the value before the subtraction, so each k from TileCount down to 1 goes
    // to exactly one thread. With 6 tiles, k = 6 takes tile 0 and k = 1 takes tile 5; zero or less
    // means that none are left.
    while ((k = this->TilesRemaining.fetch_sub(1)) > 0) {
      this->RenderTile(this->Tiles[this->TileCount - k]);
    }
    lock.lock();
    // Each worker checks in once per frame, even if it got no tile. The last one wakes the
    // rendering thread.
    if (--this->WorkersBusy == 0) {
      this->FrameDone.notify_all();
    }
  }
}

void vtkRUVOAdaptiveVolumeMapper::RenderTilesOfFrame()
{
  if (this->TileCount <= 1 || this->Workers.empty()) {
    for (int i = 0; i < this->TileCount; ++i) {
      this->RenderTile(this->Tiles[i]);
    }
    return;
  }
  // Set before the frame number changes. A worker wakes only after seeing the new number under the
  // lock, so it finds the tiles and their count ready.
  this->TilesRemaining = this->TileCount;
  {
    std::lock_guard<std::mutex> lock(this->FrameLock);
    this->WorkersBusy = static_cast<int>(this->Workers.size());
    ++this->FrameNumber;
  }
  this->FrameStart.notify_all();
  int k;
  while ((k = this->TilesRemaining.fetch_sub(1)) > 0) {
    this->RenderTile(this->Tiles[this->TileCount - k]);
  }
  std::unique_lock<std::mutex> lock(this->FrameLock);
  // Waits for the workers, not just for the tiles: the last tile may be handed out but still
  // unfinished. It also ensures that no worker is still drawing from TilesRemaining when the next
  // frame resets it.
  this->FrameDone.wait(lock, [&] { return this->WorkersBusy == 0; });
}

// Uploads the image as a texture and blends it over the frame buffer with a quad that covers just
// the image rectangle. Texture and quad are created on first use and kept until
// ReleaseGraphicsResources.
void vtkRUVOAdaptiveVolumeMapper::DrawImage(vtkRenderer* renderer)
{
  auto* window = vtkOpenGLRenderWindow::SafeDownCast(renderer->GetRenderWindow());
  if (!window) {
    return;
  }
  if (!this->ImageTexture) {
    this->ImageTexture = vtkTextureObject::New();
  }
  this->ImageTexture->SetContext(window);
  // The viewport below has the size of the texture, so each texel lands on one pixel and no
  // filtering is wanted.
  this->ImageTexture->SetMinificationFilter(vtkTextureObject::Nearest);
  this->ImageTexture->SetMagnificationFilter(vtkTextureObject::Nearest);
  this->ImageTexture->SetWrapS(vtkTextureObject::ClampToEdge);
  this->ImageTexture->SetWrapT(vtkTextureObject::ClampToEdge);
  vtkOpenGLState* state = window->GetState();
  state->vtkglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  this->ImageTexture->Create2DFromRaw(this->W, this->H, 4, VTK_UNSIGNED_CHAR, this->Image.data());

  if (!this->ImageQuad) {
    std::string fragment = vtkOpenGLRenderUtilities::GetFullScreenQuadFragmentShaderTemplate();
    vtkShaderProgram::Substitute(fragment, "//VTK::FSQ::Decl", "uniform sampler2D image;");
    vtkShaderProgram::Substitute(
      fragment, "//VTK::FSQ::Impl", "gl_FragData[0] = texture2D(image, texCoord);");
    this->ImageQuad =
      new vtkOpenGLQuadHelper(window,
                              vtkOpenGLRenderUtilities::GetFullScreenQuadVertexShader().c_str(),
                              fragment.c_str(),
                              "");
  } else {
    window->GetShaderCache()->ReadyShaderProgram(this->ImageQuad->Program);
  }
  if (!this->ImageQuad->Program || !this->ImageQuad->Program->GetCompiled()) {
    vtkErrorMacro(<< "The image could not be drawn: its shader did not compile.");
    return;
  }

  // The scoped objects save the current state and restore it on return, so they must be created
  // before the changes below.
  vtkOpenGLState::ScopedglViewport viewport(state);
  vtkOpenGLState::ScopedglEnableDisable depthTest(state, GL_DEPTH_TEST);
  vtkOpenGLState::ScopedglEnableDisable blend(state, GL_BLEND);
  vtkOpenGLState::ScopedglBlendFuncSeparate blendFunction(state);
  vtkOpenGLState::ScopedglDepthMask depthMask(state);
  // The quad has no meaningful depth of its own: it is neither tested against the scene nor
  // written to the depth buffer.
  state->vtkglDisable(GL_DEPTH_TEST);
  state->vtkglDepthMask(GL_FALSE);
  state->vtkglEnable(GL_BLEND);
  // Premultiplied colour over what is drawn.
  state->vtkglBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  state->vtkglViewport(
    this->ViewportOrigin[0] + this->X0, this->ViewportOrigin[1] + this->Y0, this->W, this->H);
  this->ImageTexture->Activate();
  this->ImageQuad->Program->SetUniformi("image", this->ImageTexture->GetTextureUnit());
  this->ImageQuad->Render();
  this->ImageTexture->Deactivate();
}

// Frees the texture and the quad; with a null window the objects are deleted without the release
// call on them. The pointers are cleared so that the next DrawImage creates both anew. The texture
// is reference counted and released with Delete, while the quad is a plain object owned by the
// mapper.
void vtkRUVOAdaptiveVolumeMapper::ReleaseGraphicsResources(vtkWindow* window)
{
  if (this->ImageTexture) {
    if (window) {
      this->ImageTexture->ReleaseGraphicsResources(window);
    }
    this->ImageTexture->Delete();
    this->ImageTexture = nullptr;
  }
  if (this->ImageQuad) {
    if (window) {
      this->ImageQuad->ReleaseGraphicsResources(window);
    }
    delete this->ImageQuad;
    this->ImageQuad = nullptr;
  }
  this->ResetRenderSignature();
}
