// A program that makes one fixed-function call of OpenGL or GLU, UNSUPPORTED_CALL, which the
// browser build's layer does not provide: linking it must fail and name the call.
#include <GL/gl.h>
#include <GL/glu.h>

int main()
{
    UNSUPPORTED_CALL;
    return 0;
}
