// GL plumbing shared by the render module: the loader's header, shader building, and the version line
// that lets one shader source compile both as desktop GLSL 3.30 and as GLSL ES 3.00.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace camp::gl {

// Compiles and links a program; on failure returns 0 and says why in `error`.
GLuint BuildProgram(const char* name, const std::string& vertexBody, const std::string& fragmentBody,
                    std::string* error);
// "#version ..." plus default precisions for the context in use.
std::string ShaderHeader();
bool IsGles();

// Counts what reaches the GPU, so tests and benchmarks can watch the batching.
struct Counters {
    int drawCalls = 0;
    int instances = 0;
};
Counters& FrameCounters();
inline void CountDraw(int instances = 1) {
    ++FrameCounters().drawCalls;
    FrameCounters().instances += instances;
}

}  // namespace camp::gl
