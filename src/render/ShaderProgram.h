#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Result.h"
#include "render/Gl.h"

namespace render {

// A linked vertex + fragment program. Sources are written without a #version line; the
// program adds the one the context speaks, then the given lines of definitions, so that one
// source can build variants.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;

    // Compiles and links; the error names the stage and carries the driver's log. `defines`
    // (e.g. "#define X 1\n") goes before both sources.
    static engine::Result<ShaderProgram> Build(std::string_view name, std::string_view vertex,
                                               std::string_view fragment,
                                               std::string_view defines = {});

    void Use() const { glUseProgram(m_program); }
    GLuint Id() const { return m_program; }
    // -1 when the program has no such uniform (the driver may drop unused ones).
    GLint Uniform(const char* name) const;

private:
    GLuint m_program = 0;
    mutable std::unordered_map<std::string, GLint> m_uniforms;
};

}  // namespace render
