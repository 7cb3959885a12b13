/*
 * Compiles a vertex and a fragment text, links them and owns the resulting GL program. Build runs
 * Compile for each stage, and a failure at either step deletes what was created so far and returns
 * the driver's log in the error. The finished handle passes from object to object by move, and
 * Uniform looks names up in it and remembers the locations. A GL context must be current while
 * building, looking up and destroying a built program.
 */
#include "render/ShaderProgram.h"

#include <vector>

namespace render {

namespace {
// The sources carry their precision qualifiers (which desktop GLSL ignores), so that one text
// serves both: only the version line differs.
#ifdef __EMSCRIPTEN__
constexpr const char* VersionLine = "#version 300 es\n";
#else
constexpr const char* VersionLine = "#version 330 core\n";
#endif

GLuint Compile(GLenum stage, std::string_view defines, std::string_view source,
               std::string& error) {
    GLuint shader = glCreateShader(stage);
    // A driver may read an empty part's pointer all the same.
    const char* parts[3] = {VersionLine, defines.empty() ? "" : defines.data(), source.data()};
    // Explicit lengths are needed because a string_view need not end in a zero byte. The version
    // line is the first part because GLSL allows only white space and comments before it.
    GLint lengths[3] = {static_cast<GLint>(std::char_traits<char>::length(VersionLine)),
                        static_cast<GLint>(defines.size()), static_cast<GLint>(source.size())};
    glShaderSource(shader, 3, parts, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // GL counts the closing zero in the length. At least one zeroed byte is kept, so an absent
        // log still reads as an empty string.
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
    if (m_program != 0) {
        glDeleteProgram(m_program);
    }
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : m_program(other.m_program), m_uniforms(std::move(other.m_uniforms)) {
    // Zero marks the source as owning nothing; otherwise both destructors would delete the same
    // program.
    other.m_program = 0;
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    if (this != &other) {
        if (m_program != 0) {
            glDeleteProgram(m_program);
        }
        m_program = other.m_program;
        m_uniforms = std::move(other.m_uniforms);
        other.m_program = 0;
    }
    return *this;
}

engine::Result<ShaderProgram> ShaderProgram::Build(std::string_view name, std::string_view vertex,
                                                   std::string_view fragment,
                                                   std::string_view defines) {
    std::string error;
    GLuint vs = Compile(GL_VERTEX_SHADER, defines, vertex, error);
    if (vs == 0) {
        return engine::Error{std::string(name) + ": vertex shader: " + error};
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, defines, fragment, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return engine::Error{std::string(name) + ": fragment shader: " + error};
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The shaders are attached, so this only flags them: GL frees them together with the program,
    // and deleting the program is the only cleanup left.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteProgram(program);
        return engine::Error{std::string(name) + ": link: " + log.data()};
    }
    ShaderProgram result;
    result.m_program = program;
    return result;
}

// A location of -1 is remembered too, so a missing name asks the driver only once.
GLint ShaderProgram::Uniform(const char* name) const {
    auto it = m_uniforms.find(name);
    if (it != m_uniforms.end()) {
        return it->second;
    }
    GLint location = glGetUniformLocation(m_program, name);
    m_uniforms.emplace(name, location);
    return location;
}

}  // namespace render
