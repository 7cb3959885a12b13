/*
 * Holds the GLSL for lit meshes, shadow map depth, textured quads and round particles, each as a
 * vertex and fragment pair joined by matching in and out names. Both halves of the mesh pair must
 * be compiled with the same SHADOW_MAP and TEXTURED values, or their varyings would not match.
 * Attribute locations are fixed in the text, so a change here needs the same change in the code
 * that sets up the vertex arrays.
 */
#pragma once

namespace render {

// The GLSL of the 3D view, written without a #version line (ShaderProgram adds it). Attribute
// locations match the vertex layouts GpuMesh and ParticleBatch set up. The mesh program is
// built in four variants: SHADOW_MAP 1 looks the shadow map up and TEXTURED 1 the texture;
// with 0 the program carries no trace of either (a software rasterizer pays for every
// varying and instruction, branch taken or not).
struct SceneShaders {
    // A matrix attribute takes one location per column: aModel fills 6 to 9 and aNormalMatrix 10
    // to 12, which is why aTint sits at 13. Normals have a matrix of their own so that uneven
    // scale doesn't tilt them.
    static constexpr const char* MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aTextured;
layout(location = 5) in float aGlow;
// Per instance (MeshDrawer's layout): the model matrix, its normal matrix, the material colour.
layout(location = 6) in mat4 aModel;
layout(location = 10) in mat3 aNormalMatrix;
layout(location = 13) in vec4 aTint;
uniform mat4 uViewProjection;
#if SHADOW_MAP
uniform mat4 uLight;
uniform float uShadowOffset;
out vec4 vLight;
#endif
#if TEXTURED
out vec2 vUv;
out float vTextured;
#endif
out vec3 vNormal;
out vec4 vColor;
flat out vec4 vTint;
out float vGlow;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    vNormal = aNormalMatrix * aNormal;
#if TEXTURED
    vUv = aUv;
    vTextured = aTextured;
#endif
    vColor = aColor;
    vTint = aTint;
    vGlow = aGlow;
#if SHADOW_MAP
    // Looked up a little off the surface, along its normal: no acne on faces that the light
    // grazes, at no cost in the fragment shader.
    vLight = uLight * vec4(world.xyz + normalize(vNormal) * uShadowOffset, 1.0);
#endif
}
)";

    // The vertex colour's alpha is the share of the tint: 0 keeps the vertex colour, 1 multiplies
    // it fully. A texture then covers that by its own alpha, so it never makes the mesh
    // transparent; only the tint's alpha does. Four shadow lookups half a texel off centre are
    // averaged: three lit out of four give 0.75 of the sun. Points outside the map count as lit,
    // and faces turned from the sun skip the lookups. Ambient runs from ground at n.y = -1 to sky
    // at 1, and a glow of 1 leaves the base colour unlit.
    static constexpr const char* MeshFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
flat in vec4 vTint;
in float vGlow;
#if TEXTURED
in vec2 vUv;
in float vTextured;
uniform sampler2D uTexture;
#endif
#if SHADOW_MAP
in vec4 vLight;
uniform sampler2DShadow uShadowMap;
uniform float uTexel;
#endif
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec3 base = mix(vColor.rgb, vColor.rgb * vTint.rgb, vColor.a);
#if TEXTURED
    vec4 t = texture(uTexture, vUv);
    base = mix(base, t.rgb, t.a * vTextured);
#endif
    vec3 n = normalize(vNormal);
    float lit = max(dot(n, uToLight), 0.0);
#if SHADOW_MAP
    if (lit > 0.0) {
        vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            float bias = 0.0015;
            float s = 0.0;
            s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uTexel, p.z - bias));
            s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uTexel, p.z - bias));
            s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uTexel, p.z - bias));
            s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uTexel, p.z - bias));
            lit *= 0.25 * s;
        }
    }
#endif
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    fragColor = vec4(mix(base * (ambient + uSun * lit), base, vGlow), vTint.a);
}
)";

    // uLightModel takes a vertex from model space straight to the light's clip space. Position has
    // the same location as in the mesh program, so the same vertex arrays serve.
    static constexpr const char* DepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightModel;
void main() {
    gl_Position = uLightModel * vec4(aPosition, 1.0);
}
)";

    // The depth comes from the vertex position; the colour carries no information.
    static constexpr const char* DepthFragment = R"(
precision highp float;
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

    // aUvRect is a start and a size, not two corners: (0.25, 0, 0.5, 1) maps u from 0..1 to
    // 0.25..0.75.
    static constexpr const char* SpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
// Per instance (SpriteDrawer's layout): the quad's whole transform, its texture rectangle and
// its colour.
layout(location = 6) in mat4 aMvp;
layout(location = 10) in vec4 aUvRect;
layout(location = 11) in vec4 aTint;
out vec2 vUv;
flat out vec4 vTint;
void main() {
    gl_Position = aMvp * vec4(aPosition, 1.0);
    vUv = aUvRect.xy + aUv * aUvRect.zw;
    vTint = aTint;
}
)";

    // Alphas multiply while the colour is not premultiplied, which fits the SRC_ALPHA blending:
    // 0.5 in the texture and 0.5 in the tint give 0.25.
    static constexpr const char* SpriteFragment = R"(
precision highp float;
in vec2 vUv;
flat in vec4 vTint;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vTint;
}
)";

    // Positions are already in world space, so the quad's corners must be spread before upload.
    // aCorner only tells the fragment shader how far it is from the middle.
    static constexpr const char* ParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vCorner = aCorner;
    vColor = aColor;
}
)";

    // Turns the quad into a soft disc: full strength up to 0.35 from the middle, half at 0.675,
    // nothing from 1 outwards.
    static constexpr const char* ParticleFragment = R"(
precision highp float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = 1.0 - smoothstep(0.35, 1.0, d);
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";
};

}  // namespace render
