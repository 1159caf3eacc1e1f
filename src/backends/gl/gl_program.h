#pragma once
// A linked GLSL ES program with its uniform locations looked up once.

#include <GLES3/gl3.h>

#include <string>

namespace Kelvara {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False with the compiler's message in *error (naming `name`).
    bool Build(const char* name, const char* vertex, const char* fragment, std::string* error);
    GLuint Id() const { return id_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

}  // namespace Kelvara
