// The fluted-glass look in one fragment shader over a full-window quad (GLSL ES 3.00).

export const FLUTED_VERTEX_SHADER = /* glsl */ `
void main() {
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
`;

export const FLUTED_FRAGMENT_SHADER = /* glsl */ `
uniform vec2 u_resolution;
uniform float u_time;
uniform float u_speed;
uniform sampler2D u_media;
uniform float u_mediaAspect;
uniform float u_fit;
uniform float u_scale;
uniform float u_pattern;
uniform float u_shape;
uniform float u_size;
uniform float u_angleCos;
uniform float u_angleSin;
uniform float u_distortion;
uniform float u_refraction;
uniform float u_profileExponent;
uniform float u_highlights;
uniform float u_shadows;
uniform float u_lightOffset;
uniform float u_blur;
uniform float u_grainMixing;
uniform float u_grainOverlay;
uniform float u_edgeSoftness;
uniform float u_edges;
uniform vec2 u_content;
uniform vec2 u_shift;
uniform float u_maskToImage;
uniform float u_baseThickness;
uniform vec4 u_tint;
uniform vec4 u_shade;
uniform vec4 u_background;

out highp vec4 fragColor;

const float PI = 3.141592653589793;

float hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}

float valueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

vec2 mediaBox() {
  float a = u_mediaAspect;
  float b = u_fit > 0.5 ? min(u_resolution.x / a, u_resolution.y) * a : max(u_resolution.x / a, u_resolution.y) * a;
  return vec2(b, b / a);
}

vec2 mediaCoord(vec2 q, vec2 k) {
  vec2 u = q * (u_resolution / mediaBox()) - u_content;
  u = u / u_scale * k;
  return vec2(u.x + 0.5, 0.5 - u.y);
}

// Separable in spirit, but only the vertical pass: softness at a third of the taps.
vec4 blurredSample(vec2 z, float sigma) {
  if (sigma <= 0.5) return texture(u_media, z);
  float norm = 1.0 / sqrt(2.0 * PI * sigma * sigma);
  vec4 sum = textureLod(u_media, z, 0.6) * norm;
  float weights = norm;
  int taps = min(16, int(ceil(sigma)));
  for (int i = 0; i < 16; i++) {
    if (i >= taps) break;
    float offset = 2.0 + 3.0 * float(i);
    float w = 3.0 * exp(-(offset * offset) / (2.0 * sigma * sigma)) * norm;
    vec2 dz = vec2(0.0, offset / u_resolution.y);
    sum += (textureLod(u_media, z + dz, 0.6) + textureLod(u_media, z - dz, 0.6)) * w;
    weights += 2.0 * w;
  }
  sum /= weights;
  if (sum.a > 0.0) sum.rgb /= sum.a;
  return sum;
}

void main() {
  vec2 R = u_resolution;
  float A = u_mediaAspect;
  float c = u_angleCos;
  float s = u_angleSin;

  vec2 q = (gl_FragCoord.xy - R * 0.5) / R;
  vec2 m = mediaCoord(q, vec2(1.0));

  float N = 200.0 - 195.0 * u_size;
  vec2 drifted = m - vec2(-s, c) * u_time * u_speed * 0.2;

  vec2 v = (drifted - 0.5) * N;
  v.x *= A;
  v = vec2(v.x * c - v.y * s, v.x * s + v.y * c);
  v.x /= A;
  float along = v.y / A + u_shift.y;
  float bend = 0.0;
  if (u_pattern == 2.0) bend = 0.5 + 0.5 * sin(0.5 * v.x) * sin(1.7 * v.x);
  else if (u_pattern == 3.0) bend = 4.0 * sin(0.23 * along);
  else if (u_pattern == 4.0) bend = 10.0 * abs(fract(0.1 * along) - 0.5);
  float x = fract(fract(v.x + bend) + u_shift.x);

  float e = max(1.0, u_profileExponent);
  float slope;
  if (u_shape == 2.0) {
    float p = e;
    slope = 2.0 / (p + 1.0) - 2.0 * pow(x, p);
  } else if (u_shape == 3.0) {
    float p = 2.0 * e + 2.0;
    slope = 1.0 / (p + 1.0) - pow(abs(2.0 * (x - 0.5)), p);
  } else {
    float p = 1.0 + e;
    slope = pow(1.5 * x, p) - pow(1.5, p) / (p + 1.0);
  }

  float soft = max(max(0.2, fwidth(x)) + 0.2 * (1.0 - u_size), u_edgeSoftness);
  float fade = smoothstep(0.0, soft, x) * (1.0 - smoothstep(1.0 - soft, 1.0, x));
  if (u_shape != 3.0) slope = mix(-0.5, slope, fade);

  vec2 n = vec2(c * slope, -s * slope * A) * u_distortion * u_refraction;
  vec2 d = n * u_baseThickness * 100.0 / N;

  vec2 perPixel = max(vec2(length(dFdx(m)), length(dFdy(m))), vec2(1e-6));
  vec2 g = mediaCoord(q, 0.8 / perPixel);
  float r = valueNoise(g);
  r = smoothstep(0.4, 0.7, smoothstep(0.4, 0.7, r)) * u_grainMixing;
  d *= 1.0 - r;

  vec2 md = m - d;

  float w = max(fwidth(m.x) * N, 0.001) * (1.6 + 0.9 * u_size);
  float h = clamp((1.0 - smoothstep(0.0, w, min(x, 1.0 - x))) * u_highlights, 0.0, 1.0);
  float shadow = clamp(min(1.0, pow(clamp(x - u_lightOffset, 0.0, 1.0), 1.1) * u_shadows), 0.0, 1.0);
  float sigma = 50.0 * u_blur;

  float f;
  if (u_shape == 2.0) f = pow(abs(x - 0.5), 4.0);
  else if (u_shape == 3.0) f = 1.0 - 2.0 * (x - 0.4) * (x - 0.4);
  else f = pow(1.5 * x, 3.0);
  f *= u_distortion;
  float border = 0.04 * u_edges + 0.06 * f * u_edges;
  float ax = 2.0 * fwidth(md.x);
  float ay = 2.0 * fwidth(md.y);
  float frame = smoothstep(0.0, ax + border, md.x) * (1.0 - smoothstep(1.0 - border - ax, 1.0, md.x))
              * smoothstep(0.0, ay + border, md.y) * (1.0 - smoothstep(1.0 - border - ay, 1.0, md.y));

  vec3 col = u_tint.rgb * u_tint.a * h;
  float o = u_tint.a * h;
  float t = shadow * u_shade.a * (1.0 - h);
  col += u_shade.rgb * t;
  o += t;
  col += 0.5 * sqrt(shadow) * u_shade.rgb * u_shade.a;
  col = clamp(col, 0.0, 1.0);
  o = clamp(o, 0.0, 1.0);

  vec4 picture = blurredSample(md, sigma) * frame;
  col += picture.rgb * (1.0 - o);
  o += picture.a * (1.0 - o);
  col += u_background.rgb * u_background.a * (1.0 - o);
  o += u_background.a * (1.0 - o);

  vec2 turned = vec2(0.5403 * g.x + 0.8415 * g.y, -0.8415 * g.x + 0.5403 * g.y) + vec2(3.0);
  float G = pow(valueNoise(turned), 1.3);
  float k = 2.0 * G - 1.0;
  vec3 grain = k >= 0.0 ? vec3(1.0) : vec3(0.0);
  float strength = pow(u_grainOverlay * abs(k), 0.8);
  col = mix(col, grain, 0.35 * strength);
  o += 0.5 * strength;

  if (u_maskToImage > 0.5) {
    o *= smoothstep(0.0, 0.02, md.x) * smoothstep(1.0, 0.98, md.x) * smoothstep(0.0, 0.02, md.y) * smoothstep(1.0, 0.98, md.y)
       * texture(u_media, md).a;
  }

  fragColor = vec4(col, clamp(o, 0.0, 1.0));
}
`;
