/*
 * Attaches textures and renderbuffers to one GL framebuffer name without disturbing the
 * framebuffer the caller has bound. The attach calls run between Guard and Unguard, which pass the
 * earlier binding through SavedBinding; the list variants loop over the single ones. That member
 * holds one value, so guarded sections must not nest on one object. BindFramebuffer and
 * UnbindFramebuffer bypass it and change the binding lastingly.
 */
#include "ruvoFramebufferObject.h"

#include <GL/glew.h>

ruvoFramebufferObject::ruvoFramebufferObject()
{
  glGenFramebuffers(1, &this->Name);
  // glGenFramebuffers only reserves a name; the framebuffer object itself comes into being at its
  // first bind.
  this->Guard();
  this->Unguard();
}

ruvoFramebufferObject::~ruvoFramebufferObject()
{
  // After Forget the name is 0, so destruction makes no GL call and needs no current context.
  if (this->Name) {
    glDeleteFramebuffers(1, &this->Name);
  }
}

void ruvoFramebufferObject::AttachTextureLevel(unsigned int target,
                                               unsigned int texture,
                                               unsigned int attachment,
                                               int level,
                                               int zSlice)
{
  this->Guard();
  if (target == GL_TEXTURE_1D) {
    glFramebufferTexture1D(GL_FRAMEBUFFER, attachment, target, texture, level);
  } else if (target == GL_TEXTURE_3D) {
    // Only a 3D texture uses zSlice; the other two branches ignore it.
    glFramebufferTexture3D(GL_FRAMEBUFFER, attachment, target, texture, level, zSlice);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture, level);
  }
  this->Unguard();
}

void ruvoFramebufferObject::AttachTextureList(int count,
                                              const unsigned int* targets,
                                              const unsigned int* textures,
                                              const unsigned int* attachments,
                                              const int* levels,
                                              const int* zSlices)
{
  for (int i = 0; i < count; ++i) {
    // With null optional arrays and count 2, the textures go to GL_COLOR_ATTACHMENT0 and
    // GL_COLOR_ATTACHMENT0 + 1, both at level 0 and slice 0.
    this->AttachTextureLevel(targets[i],
                             textures[i],
                             attachments ? attachments[i] : GL_COLOR_ATTACHMENT0 + i,
                             levels ? levels[i] : 0,
                             zSlices ? zSlices[i] : 0);
  }
}

void ruvoFramebufferObject::AttachRenderbufferImage(unsigned int renderbuffer,
                                                    unsigned int attachment)
{
  this->Guard();
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
  this->Unguard();
}

void ruvoFramebufferObject::AttachRenderbufferList(int count,
                                                   const unsigned int* renderbuffers,
                                                   const unsigned int* attachments)
{
  for (int i = 0; i < count; ++i) {
    this->AttachRenderbufferImage(renderbuffers[i],
                                  attachments ? attachments[i] : GL_COLOR_ATTACHMENT0 + i);
  }
}

void ruvoFramebufferObject::BindFramebuffer()
{
  glBindFramebuffer(GL_FRAMEBUFFER, this->Name);
}

void ruvoFramebufferObject::UnbindFramebuffer()
{
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ruvoFramebufferObject::Guard()
{
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &this->SavedBinding);
  if (static_cast<GLuint>(this->SavedBinding) != this->Name) {
    glBindFramebuffer(GL_FRAMEBUFFER, this->Name);
  }
}

void ruvoFramebufferObject::Unguard()
{
  // Compares the same two values as Guard, so it rebinds exactly when Guard switched; if this
  // framebuffer was already bound, it stays bound.
  if (static_cast<GLuint>(this->SavedBinding) != this->Name) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(this->SavedBinding));
  }
}
