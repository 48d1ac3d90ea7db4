// In the browser the GL is WebGL 2, which is GL ES 3.0: its header stands in for epoxy's, with the two
// questions the renderer asks epoxy answered for it.
#pragma once

#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() {
    return false;
}
inline int epoxy_gl_version() {
    return 30;
}
