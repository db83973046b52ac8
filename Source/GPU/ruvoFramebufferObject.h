#ifndef ruvoFramebufferObject_h
#define ruvoFramebufferObject_h

// One framebuffer object of the current GL context. The attach operations
// are guarded: they bind this framebuffer when another one is bound, attach,
// and bind the one that was bound before again. Every call needs the context
// that made the object current (ruvoGPUOGL's bracket).
//
// Values are GL enums and names: targets GL_TEXTURE_1D, GL_TEXTURE_3D or any
// 2D target; attachment points GL_COLOR_ATTACHMENTi, GL_DEPTH_ATTACHMENT,
// GL_STENCIL_ATTACHMENT.
class ruvoFramebufferObject
{
public:
  // Generates the name and binds it once (guarded), so that it exists.
  ruvoFramebufferObject();
  // Deletes the name (unless forgotten).
  virtual ~ruvoFramebufferObject();
  ruvoFramebufferObject(const ruvoFramebufferObject&) = delete;
  ruvoFramebufferObject& operator=(const ruvoFramebufferObject&) = delete;

  // Level `level` (and for 3D textures slice `zSlice`) of a texture.
  virtual void AttachTextureLevel(unsigned int target,
                                  unsigned int texture,
                                  unsigned int attachment,
                                  int level,
                                  int zSlice);
  // AttachTextureLevel for each i below count (nothing for count <= 0). A
  // null attachment array means GL_COLOR_ATTACHMENT0 + i; null level or
  // slice arrays mean 0.
  virtual void AttachTextureList(int count,
                                 const unsigned int* targets,
                                 const unsigned int* textures,
                                 const unsigned int* attachments,
                                 const int* levels,
                                 const int* zSlices);
  // A renderbuffer at an attachment point.
  virtual void AttachRenderbufferImage(unsigned int renderbuffer, unsigned int attachment);
  // AttachRenderbufferImage for each i below count; a null attachment array
  // means GL_COLOR_ATTACHMENT0 + i.
  virtual void AttachRenderbufferList(int count,
                                      const unsigned int* renderbuffers,
                                      const unsigned int* attachments);

  // Binds this framebuffer (not guarded: it stays bound).
  void BindFramebuffer();
  // Binds framebuffer 0.
  static void UnbindFramebuffer();

  unsigned int GetName() const { return this->Name; }
  // Drops the name without a GL call (its context is gone or unusable).
  void Forget() { this->Name = 0; }

private:
  void Guard();
  void Unguard();

  unsigned int Name = 0;
  int SavedBinding = 0;
};

#endif
