// The recording stand-ins for the OpenGL calls of the drawing pass, under OpenGL's own names,
// which the linker takes before the library's. On Windows the program reaches opengl32.dll
// through the import table's pointers, __imp_NAME, so those are defined here too, pointing at the
// stand-ins. OpenGL's header is left out, since it declares these functions imported from the DLL;
// the types are those the header gives (GLenum and GLbitfield are unsigned int, GLubyte unsigned
// char, GLfloat float) and the calling convention on 64-bit Windows is the only one there is.
#include "gl_recorder.h"

#include <sstream>
#include <string>

namespace {

GlRecording &mutableRecording()
{
    static GlRecording recording;
    return recording;
}

// One call other than glVertex3f, with its arguments.
template <typename... Arguments>
void recordCall(const char *name, Arguments... arguments)
{
    std::ostringstream call;
    call << name << '(';
    [[maybe_unused]] const char *separator = "";
    ((call << separator << +arguments, separator = ", "), ...);
    call << ')';
    mutableRecording().calls.push_back(call.str());
}

const std::string vertexRun = "glVertex3f × ";

} // namespace

const GlRecording &recording()
{
    return mutableRecording();
}

void clearRecording()
{
    mutableRecording() = GlRecording{};
}

#if defined(_WIN32)
#define ROSETTE_IMPORTED(name) decltype(&name) __imp_##name = &name;
#else
#define ROSETTE_IMPORTED(name)
#endif

extern "C" {

void glClear(unsigned int mask)
{
    recordCall("glClear", mask);
}
void glColor3ub(unsigned char red, unsigned char green, unsigned char blue)
{
    recordCall("glColor3ub", red, green, blue);
}
void glEnable(unsigned int capability)
{
    recordCall("glEnable", capability);
}
void glDisable(unsigned int capability)
{
    recordCall("glDisable", capability);
}
void glPushMatrix()
{
    recordCall("glPushMatrix");
}
void glPopMatrix()
{
    recordCall("glPopMatrix");
}
void glTranslatef(float x, float y, float z)
{
    recordCall("glTranslatef", x, y, z);
}
void glBegin(unsigned int mode)
{
    recordCall("glBegin", mode);
}
void glEnd()
{
    recordCall("glEnd");
}
void glFlush()
{
    recordCall("glFlush");
}

// The vertex, counted in the run of vertices it belongs to.
void glVertex3f(float x, float y, float z)
{
    GlRecording &recording = mutableRecording();
    if (recording.calls.empty() || recording.calls.back().rfind(vertexRun, 0) != 0) {
        recording.calls.push_back(vertexRun + "0");
    }
    recording.vertices.push_back({x, y, z});
    const unsigned long count = std::stoul(recording.calls.back().substr(vertexRun.size()));
    recording.calls.back() = vertexRun + std::to_string(count + 1);
}

ROSETTE_IMPORTED(glClear)
ROSETTE_IMPORTED(glColor3ub)
ROSETTE_IMPORTED(glEnable)
ROSETTE_IMPORTED(glDisable)
ROSETTE_IMPORTED(glPushMatrix)
ROSETTE_IMPORTED(glPopMatrix)
ROSETTE_IMPORTED(glTranslatef)
ROSETTE_IMPORTED(glBegin)
ROSETTE_IMPORTED(glEnd)
ROSETTE_IMPORTED(glFlush)
ROSETTE_IMPORTED(glVertex3f)
}
