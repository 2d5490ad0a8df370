// Bindings, the Parameters block and the conversion steps shared by both compute shaders.
// All arithmetic is 32-bit float; the constants are the shaders' float constants.

cbuffer Parameters : register(b0) {
  uint count;
  uint transferPQ;
  uint reducePeak;
  uint groupsX;
  float pqPeak;
  float3 unused;
};

// Three floats, not float3: a structured float3 gets a 16-byte stride from glslang, while the
// pixel batch is packed 12 bytes apart.
struct SourceCode {
  float r;
  float g;
  float b;
};

StructuredBuffer<SourceCode> sourceCodes : register(t0);
RWStructuredBuffer<float4> result : register(u0);

static const uint threadsPerGroup = 128;

static const float pqInverseM1 = 6.2773948;
static const float pqInverseM2 = 0.012683313;
static const float pqC1 = 0.8359375;
static const float pqC2 = 18.8515625;
static const float pqC3 = 18.6875;
static const float pqPeakLight = 10000.0;

static const float hlgLog2eOverA = 8.0672855;
static const float hlgB = 0.28466892;
static const float hlgC = 0.55991073;
static const float hlgGammaMinusOne = 0.2;
static const float hlgDisplayPeak = 1000.0;
static const float hlgToneGain = 1.203;
// Beyond these the decoded light of a signal would overflow float and turn the pixel into NaN;
// inside them the decoding is untouched.
static const float hlgSignalMin = -1.0e12;
static const float hlgSignalMax = 12.0;

static const float inverseReferenceWhite = 0.0049261083;
static const float3 k2020 = float3(0.2627, 0.6780, 0.0593);
static const float3 k709 = float3(0.2126, 0.7152, 0.0722);
static const float3 kP3 = float3(0.22897456, 0.69173855, 0.07928691);
static const float divisorGuard = 1e-8;
static const float ratioOffset = 0.015625;

static const float3x3 m709 = float3x3(1.660491, -0.587641, -0.072850,
                                      -0.124550, 1.132900, -0.008349,
                                      -0.018151, -0.100579, 1.118730);
static const float3x3 mP3 = float3x3(1.3435782, -0.2821797, -0.0613986,
                                     -0.0652974, 1.0757879, -0.0104905,
                                     0.0028218, -0.0195985, 1.0167767);

uint pixelIndex(uint3 group, uint thread) {
  return (group.y * groupsX + group.x) * threadsPerGroup + thread;
}

// A zero base gives zero on every compiler, whatever pow does with log2(0).
// abs() tells the HLSL compiler the base is not negative (warning X3571 would fail /WX).
float powOrZero(float base, float exponent) { return base > 0.0 ? pow(abs(base), exponent) : 0.0; }

float3 powOrZero3(float3 base, float exponent) {
  return float3(powOrZero(base.x, exponent), powOrZero(base.y, exponent),
                powOrZero(base.z, exponent));
}

float3 loadSignal(uint index) {
  SourceCode code = sourceCodes[index];
  return float3(code.r, code.g, code.b);
}

// SMPTE ST 2084 EOTF: light in cd/m2.
float3 decodePq(float3 signal) {
  float3 p = powOrZero3(saturate(signal), pqInverseM2);
  return pqPeakLight * powOrZero3(max(p - pqC1, 0.0) / (pqC2 - pqC3 * p), pqInverseM1);
}

// BT.2100 HLG inverse OETF and reference OOTF for a 1000 cd/m2 display: light in cd/m2.
float3 decodeHlg(float3 signal) {
  float3 e = clamp(signal, hlgSignalMin, hlgSignalMax);
  float3 low = e * e / 3.0;
  float3 high = (exp2((e - hlgC) * hlgLog2eOverA) + hlgB) / 12.0;
  float3 scene = float3(e.x <= 0.5 ? low.x : high.x, e.y <= 0.5 ? low.y : high.y,
                        e.z <= 0.5 ? low.z : high.z);
  float ys = dot(scene, k2020);
  return hlgDisplayPeak * powOrZero(ys, hlgGammaMinusOne) * scene;
}

// Moves a colour with a negative component toward its luminance until it lies in the gamut.
float3 clipTowardLuminance(float3 rgb, float3 weights) {
  float y = max(dot(rgb, weights), 0.0);
  float m = min(rgb.r, min(rgb.g, rgb.b));
  float k = m < 0.0 ? y / max(y - m, divisorGuard) : 1.0;
  return max((rgb - y) * k + y, 0.0);
}

// Relative HDR light (1.0 = reference white) in the output primaries, clipped to the gamut.
float3 hdrPixel(float3 signal, float3x3 toOutput, float3 weights) {
  float3 light = transferPQ != 0 ? decodePq(signal) : decodeHlg(signal);
  return clipTowardLuminance(mul(toOutput, light * inverseReferenceWhite), weights);
}

struct ToneMapped {
  float3 sdr;      // linear, in [0, 1]
  float largest;   // Mx
  float mapped;    // T
};

// Reinhard curve on the largest component, bringing the content's white to 1.0.
ToneMapped toneMap(float3 hdr) {
  ToneMapped t;
  t.largest = max(hdr.r, max(hdr.g, hdr.b));
  float white = pqPeak * inverseReferenceWhite;
  float gain = transferPQ != 0 ? 1.0 + 1.0 / white : hlgToneGain;
  t.mapped = gain * t.largest / (t.largest + 1.0);
  t.sdr = saturate(hdr * (t.mapped / max(t.largest, divisorGuard)));
  return t;
}

// IEC 61966-2-1.
float3 encodeSrgb(float3 x) {
  float3 curve = 1.055 * powOrZero3(x, 1.0 / 2.4) - 0.055;
  float3 linearPart = 12.92 * x;
  return float3(x.r <= 0.0031308 ? linearPart.r : curve.r, x.g <= 0.0031308 ? linearPart.g : curve.g,
                x.b <= 0.0031308 ? linearPart.b : curve.b);
}
