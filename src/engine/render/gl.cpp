/*
 * Turns vertex and fragment source into a linked GL program and reports failures as text.
 * Program::build compiles both stages through one helper, links them and stops at the first
 * failure, putting the given name in front of the driver's log. It needs a current GL context, as
 * does destroying a Program that still holds an id.
 */
#include "engine/render/gl.h"

#include <algorithm>
#include <vector>

namespace engine::render::gl {
namespace {
GLuint compile(GLenum stage, const char* source, std::string& log) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The reported length counts the closing zero and may be 0 without a log; one zeroed char
    // still reads as an empty string.
    std::vector<char> text(static_cast<std::size_t>(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, text.data());
    log = text.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

Program::~Program() {
  // After forget() the id is 0, so no GL call is made here.
  if (id_) glDeleteProgram(id_);
}

bool Program::build(std::string_view name, const char* vertex, const char* fragment, std::string& error) {
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, log);
  if (!vs) {
    error = std::string(name) + " vertex shader: " + log;
    return false;
  }
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    error = std::string(name) + " fragment shader: " + log;
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Attached shaders are only marked for deletion and go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> text(static_cast<std::size_t>(std::max(len, 1)));
    glGetProgramInfoLog(id_, len, nullptr, text.data());
    error = std::string(name) + " link: " + text.data();
    glDeleteProgram(id_);
    id_ = 0;
    return false;
  }
  return true;
}

std::string errorText() {
  // Reading an error also clears it.
  const GLenum e = glGetError();
  switch (e) {
    case GL_NO_ERROR:
      return {};
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
      return "GL error " + std::to_string(e);
  }
}

}  // namespace engine::render::gl
