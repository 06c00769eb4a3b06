#pragma once
// GL helpers private to the renderer: one include for the loader and a shader program
// wrapper that reports compile errors with the shader's name.
#include <epoxy/gl.h>

#include <string>
#include <string_view>

namespace engine::render::gl {

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // False (and the driver's log in error) when a stage fails to compile or link.
  bool build(std::string_view name, const char* vertex, const char* fragment, std::string& error);
  GLuint id() const { return id_; }
  GLint uniform(const char* n) const { return glGetUniformLocation(id_, n); }
  void use() const { glUseProgram(id_); }
  // Lets go of the program without a GL call, for a context that is gone.
  void forget() { id_ = 0; }

 private:
  GLuint id_ = 0;
};

// The first GL error since the last call, as text (empty when none).
std::string errorText();

}  // namespace engine::render::gl
