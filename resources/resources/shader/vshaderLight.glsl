#version 120

attribute vec3 a_position;
attribute vec3 a_normal;

uniform mat4 modelView;
uniform mat4 projection;

varying vec3 fragPos;
varying vec3 normal;

void main()
{
    vec4 eyePos = modelView * vec4(a_position, 1.0);
    // User clip planes are given in eye space, so the clip vertex is the eye-space position.
    gl_ClipVertex = eyePos;
    fragPos = eyePos.xyz;
    normal = mat3(modelView) * a_normal;
    gl_Position = projection * eyePos;
}
