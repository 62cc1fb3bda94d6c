// Immediate mode for the browser build: the vertices between glBegin and glEnd gather in the
// WebAssembly's memory, and glEnd sends them to WebGL as one buffer and draws them with one call,
// in the current colour, under the projection times the modelview matrix (matrix_stack.cpp).
// The other calls the program makes (glClear, glClearColor, glEnable, glDisable, glViewport and
// glFlush) are WebGL's own, reached through Emscripten's library.
#define GL_GLEXT_PROTOTYPES
#include "fixed_function.h"

#include <cstddef>

namespace {

// The vertex shader multiplies each vertex by the matrix, column by column as the desktop's
// fixed-function pipeline does, and draws it as one pixel; the fragment shader gives it the colour.
const GLchar *const vertexShader = "attribute vec3 vertex;\n"
                                   "uniform mat4 transform;\n"
                                   "void main() {\n"
                                   "  gl_Position = transform * vec4(vertex, 1.0);\n"
                                   "  gl_PointSize = 1.0;\n"
                                   "}\n";
const GLchar *const fragmentShader = "precision mediump float;\n"
                                     "uniform vec4 colour;\n"
                                     "void main() {\n"
                                     "  gl_FragColor = colour;\n"
                                     "}\n";

// The most vertices sent to WebGL at once: 3 MiB of coordinates, room for the program's 159,092.
constexpr std::size_t batchVertices = 1 << 18;

// The state of immediate mode in the one context: the colour and the batch being gathered, and
// the WebGL objects it is drawn with, made at the first glEnd.
struct ImmediateState {
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    GLenum mode = GL_POINTS;
    // How many coordinates of the batch (batchCoordinates) there are so far, three to a vertex.
    std::size_t count = 0;
    GLuint program = 0;
    GLuint buffer = 0;
    GLint transform = -1;
    GLint colourUniform = -1;
};

ImmediateState &immediateState()
{
    static ImmediateState state;
    return state;
}

// The batch's coordinates: zeros until written, so they take no room in the page.
std::array<GLfloat, 3 * batchVertices> &batchCoordinates()
{
    static std::array<GLfloat, 3 * batchVertices> coordinates;
    return coordinates;
}

GLuint compiledShader(GLenum type, const GLchar *source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The program, its uniforms and the buffer, once; the vertex attribute stays bound to the buffer.
void prepareDrawing(ImmediateState &state)
{
    state.program = glCreateProgram();
    glAttachShader(state.program, compiledShader(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(state.program, compiledShader(GL_FRAGMENT_SHADER, fragmentShader));
    glBindAttribLocation(state.program, 0, "vertex");
    glLinkProgram(state.program);
    glUseProgram(state.program);
    state.transform = glGetUniformLocation(state.program, "transform");
    state.colourUniform = glGetUniformLocation(state.program, "colour");
    glGenBuffers(1, &state.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, state.buffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
}

// Sends the points gathered so far to WebGL and draws them, under the current matrices.
void drawBatch(ImmediateState &state)
{
    if (state.program == 0) {
        prepareDrawing(state);
    }
    const Matrix transform = currentTransform();
    glUniformMatrix4fv(state.transform, 1, GL_FALSE, transform.data());
    glUniform4fv(state.colourUniform, 1, state.colour.data());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(state.count * sizeof(GLfloat)), batchCoordinates().data(),
                 GL_STREAM_DRAW);
    glDrawArrays(state.mode, 0, static_cast<GLsizei>(state.count / 3));
    state.count = 0;
}

} // namespace

// Points have one colour each, so flat and smooth shading draw them alike.
void GLAPIENTRY glShadeModel(GLenum /*mode*/) {}

// The colour of the vertices that follow, each byte taken as a fraction of 255.
void GLAPIENTRY glColor3ub(GLubyte red, GLubyte green, GLubyte blue)
{
    immediateState().colour = {static_cast<GLfloat>(red) / 255.0f, static_cast<GLfloat>(green) / 255.0f,
                               static_cast<GLfloat>(blue) / 255.0f, 1.0f};
}

void GLAPIENTRY glBegin(GLenum mode)
{
    ImmediateState &state = immediateState();
    state.mode = mode;
    state.count = 0;
}

// The vertex, added to the batch. Points are drawn each on its own, so a batch larger than the
// room for it is drawn in parts, which show the same picture.
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    ImmediateState &state = immediateState();
    std::array<GLfloat, 3 *batchVertices> &coordinates = batchCoordinates();
    if (state.count == coordinates.size()) {
        drawBatch(state);
    }
    coordinates[state.count++] = x;
    coordinates[state.count++] = y;
    coordinates[state.count++] = z;
}

// The batch, drawn: one upload and one draw call for all the points since glBegin.
void GLAPIENTRY glEnd()
{
    drawBatch(immediateState());
}
