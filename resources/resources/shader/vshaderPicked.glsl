#version 120

attribute vec3 a_position;

uniform mat4 modelView;
uniform mat4 projection;

void main()
{
    gl_Position = projection * modelView * vec4(a_position, 1.0);
}
