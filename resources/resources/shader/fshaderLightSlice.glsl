#version 120

struct Material
{
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float shininess;
};

struct Light
{
    vec3 position; // kept for the interface; the light shines from a fixed eye-space direction
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
};

varying vec3 normal;
varying vec3 fragPos;

uniform Material frontMaterial;
uniform Material backMaterial;
uniform Light light;
uniform vec3 viewPos; // kept for the interface; the eye sits at the eye-space origin
uniform bool mirror;

vec3 shade(Material m, vec3 n)
{
    vec3 lightDir = normalize(vec3(1.0, 1.0, 1.0));
    vec3 ambient = light.ambient * m.ambient;
    vec3 diffuse = light.diffuse * (max(dot(n, lightDir), 0.0) * m.diffuse);
    vec3 viewDir = normalize(-fragPos);
    vec3 reflectDir = reflect(-lightDir, n);
    float spec = pow(max(dot(viewDir, reflectDir), 0.0), m.shininess);
    vec3 specular = light.specular * (m.specular * spec);
    return ambient + diffuse + specular;
}

void main()
{
    vec3 n = normalize(normal);
    // A mirrored instance has its winding reversed, so what the rasteriser calls front-facing
    // is the inside of the model there.
    bool outside = gl_FrontFacing;
    if (mirror)
        outside = !outside;
    vec3 colour = outside ? shade(frontMaterial, n) : shade(backMaterial, -n);
    gl_FragColor = vec4(colour, 1.0);
}
