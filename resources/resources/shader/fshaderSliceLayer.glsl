#version 120

uniform vec4 color;
uniform bool isImage;
uniform sampler2D texture;

varying vec2 v_texcoord;

void main()
{
    if (!isImage) {
        gl_FragColor = color;
        return;
    }
    vec4 s = texture2D(texture, v_texcoord);
    if (s.r < 0.1) {
        // Empty pixels of the layer image are fully transparent.
        gl_FragColor = vec4(s.rgb, 0.0);
    } else if (s.r == 1.0) {
        gl_FragColor = vec4(color.rgb, 0.95);
    } else {
        // Anti-aliased edges fade with their grey level.
        gl_FragColor = vec4(color.rgb, s.r * 0.8);
    }
}
