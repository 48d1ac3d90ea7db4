/*
 * Builds shader programs from bodies shared by desktop GL and GLES, and holds the counters.
 * BuildProgram puts the header for the current context before both bodies, compiles each and links
 * them. A failure at any stage releases what was created, returns 0 and, if `error` is given, puts
 * the driver's log there. A GL context must be current.
 */
#include "platform/render/Gl.h"

#include <vector>

namespace camp::gl {

bool IsGles() {
    return !epoxy_is_desktop_gl();
}

// GLSL wants #version first, so bodies must not bring their own. GLES has no default float
// precision in fragment shaders, hence the precision lines.
std::string ShaderHeader() {
    if (IsGles())
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

namespace {
GLuint Compile(GLenum kind, const std::string& source, const char* name, std::string* error) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed char, so an absent log reads as an empty string.
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        if (error)
            *error = std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                     " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint BuildProgram(const char* name, const std::string& vertexBody, const std::string& fragmentBody,
                    std::string* error) {
    std::string header = ShaderHeader();
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertexBody, name, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragmentBody, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader still attached is only marked for deletion and goes away with the program, which
    // the caller owns.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        if (error) *error = std::string(name) + " program: " + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// One shared instance, made on the first call; nothing here resets it.
Counters& FrameCounters() {
    static Counters c;
    return c;
}

}  // namespace camp::gl
