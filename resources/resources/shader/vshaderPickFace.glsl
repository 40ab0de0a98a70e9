#version 120

attribute vec3 a_position;
attribute vec4 a_color;

uniform mat4 modelView;
uniform mat4 projection;

varying vec4 v_color;

void main()
{
    // The three corners of a triangle carry the same colour, so interpolation keeps it exact.
    v_color = a_color;
    gl_Position = projection * modelView * vec4(a_position, 1.0);
}
