// Immediate mode for the browser build: the vertices between glBegin and glEnd gather in the
// WebAssembly's memory, and glEnd sends them to WebGL as one buffer and draws them with one call,
// in the current colour, under the projection times the modelview matrix (matrix_stack.cpp).
// The other calls the program makes (glClear, glClearColor, glEnable, glDisable, glViewport and
// glFlush) are WebGL's own, reached through Emscripten's library.
#define GL_GLEXT_PROTOTYPES
#include "fixed_function.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstddef>

namespace {

// The vertex shader multiplies each vertex by the matrix and draws it as one pixel; the fragment
// shader gives it the colour.
// The matrix and the colour are vertex attributes that stay the same for every vertex, which
// WebGL keeps without an array: plainer than uniforms, which need their locations looked up.
const GLchar *const vertexShader = "attribute vec3 vertex;"
                                   "attribute vec4 column0, column1, column2, column3, colour;"
                                   "varying vec4 pointColour;"
                                   "void main() {"
                                   "gl_Position = mat4(column0, column1, column2, column3) * vec4(vertex, 1.0);"
                                   "gl_PointSize = 1.0;"
                                   "pointColour = colour;"
                                   "}";
const GLchar *const fragmentShader = "precision mediump float;"
                                     "varying vec4 pointColour;"
                                     "void main() {"
                                     "gl_FragColor = pointColour;"
                                     "}";

// The attributes' numbers: the vertex's coordinates, the matrix's columns, and the colour.
const std::array<const GLchar *, 6> attributeNames = {"vertex", "column0", "column1", "column2", "column3", "colour"};
constexpr GLuint vertexAttribute = 0;
constexpr GLuint firstColumnAttribute = 1;
constexpr GLuint colourAttribute = 5;

// The most vertices sent to WebGL at once: 3 MiB of coordinates, room for the program's 159,092.
constexpr std::size_t batchVertices = 1 << 18;

// The batch's coordinates, three to a vertex.
constexpr std::size_t batchCoordinateCount = 3 * batchVertices;
using BatchCoordinates = std::array<GLfloat, batchCoordinateCount>;

// The state of immediate mode in the one context: the colour and the batch being gathered, and
// the WebGL objects it is drawn with, made at the first glEnd.
struct ImmediateState {
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    GLenum mode = GL_POINTS;
    // How many coordinates of the batch (batchCoordinates) there are so far, three to a vertex.
    std::size_t count = 0;
    GLuint program = 0;
    GLuint buffer = 0;
};

ImmediateState &immediateState()
{
    static ImmediateState state;
    return state;
}

// The batch's coordinates: zeros until written, so they take no room in the page.
BatchCoordinates &batchCoordinates()
{
    static BatchCoordinates coordinates;
    return coordinates;
}

GLuint compiledShader(GLenum type, const GLchar *source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The program and the buffer, once; the vertices' attribute stays bound to the buffer.
void prepareDrawing(ImmediateState &state)
{
    state.program = glCreateProgram();
    glAttachShader(state.program, compiledShader(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(state.program, compiledShader(GL_FRAGMENT_SHADER, fragmentShader));
    for (std::size_t i = 0; i < attributeNames.size(); ++i) {
        glBindAttribLocation(state.program, static_cast<GLuint>(i), attributeNames[i]);
    }
    glLinkProgram(state.program);
    glUseProgram(state.program);
    glGenBuffers(1, &state.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, state.buffer);
    glVertexAttribPointer(vertexAttribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(vertexAttribute);
}

// Sends the points gathered so far to WebGL and draws them, under the current matrices.
void drawBatch(ImmediateState &state)
{
    if (state.program == 0) {
        prepareDrawing(state);
    }
    const Matrix transform = currentTransform();
    for (std::size_t column = 0; column < 4; ++column) {
        glVertexAttrib4fv(firstColumnAttribute + static_cast<GLuint>(column), &transform[4 * column]);
    }
    glVertexAttrib4fv(colourAttribute, state.colour.data());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(state.count) * static_cast<GLsizeiptr>(sizeof(GLfloat)),
                 batchCoordinates().data(), GL_STREAM_DRAW);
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
    BatchCoordinates &coordinates = batchCoordinates();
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
