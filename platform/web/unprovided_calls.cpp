// The fixed-function calls that Emscripten's WebGL library answers with an error thrown at run
// time, when legacy OpenGL is not emulated, and that the layer does not provide. This file is
// linked in only where a program calls one of them, and then fails the link, naming the call.
#include <GL/gl.h>

extern "C" void glVertexPointer_is_not_provided_by_the_browser_layer();

void GLAPIENTRY glVertexPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/, const GLvoid * /*pointer*/)
{
    glVertexPointer_is_not_provided_by_the_browser_layer();
}
