#version 120

struct Material
{
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float shininess;
    float transparent;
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

uniform Material material;
uniform Light light;
uniform vec3 viewPos; // kept for the interface; the eye sits at the eye-space origin

void main()
{
    vec3 lightDir = normalize(vec3(1.0, 1.0, 1.0));
    vec3 n = normalize(normal);

    vec3 ambient = light.ambient * material.ambient;
    vec3 diffuse = light.diffuse * (max(dot(n, lightDir), 0.0) * material.diffuse);

    vec3 viewDir = normalize(-fragPos);
    vec3 reflectDir = reflect(-lightDir, n);
    float spec = pow(max(dot(viewDir, reflectDir), 0.0), material.shininess);
    vec3 specular = light.specular * (material.specular * spec);

    gl_FragColor = vec4(ambient + diffuse + specular, material.transparent);
}
