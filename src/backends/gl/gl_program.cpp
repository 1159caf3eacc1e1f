/*
 * Compiles a vertex and a fragment shader, links them into one GL program and owns the result.
 * Build runs Compile once per stage and then links; the first step that fails writes *error and
 * returns false. The GL context must be current for Build and for the destructor.
 */
#include "backends/gl/gl_program.h"

#include <vector>

namespace Kelvara {

namespace {

GLuint Compile(GLenum type, const char* source, const char* name, std::string* error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A length of 0 or 1 still gets one zeroed byte, so log.data() is a valid, empty C string.
    std::vector<char> log(size_t(length > 1 ? length : 1));
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    *error = std::string("renderer: the ") + name +
             (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
             " shader does not compile: " + log.data();
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_ != 0)
        glDeleteProgram(id_);
}

bool GlProgram::Build(const char* name, const char* vertex, const char* fragment,
                      std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
    if (vs == 0)
        return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // GL only flags attached shaders for deletion here; they go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE)
        return true;
    char log[1024] = {};
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    *error = std::string("renderer: the ") + name + " program does not link: " + log;
    glDeleteProgram(id_);
    // Back to 0, so the destructor does not delete the same name again.
    id_ = 0;
    return false;
}

}  // namespace Kelvara
