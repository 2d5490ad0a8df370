// A CPU stand-in for z8_hdr_compute with the same four exports, for host tests on machines
// where the library is not built. It computes the shaders' formulas in 32-bit floats.
// Z8_FAKE_COMPUTE_FAILS: every conversion pass returns 3, as a GPU that never finishes.
// Z8_FAKE_COMPUTE_FAILS_ONCE: the first handle's first conversion pass returns 3, as a GPU that
// was too busy to finish in time once.
// Z8_FAKE_COMPUTE_PEAK / Z8_FAKE_COMPUTE_RED: every peak pass gives that peak, every conversion
// pass that red, as a broken library would.
// Z8_FAKE_COMPUTE_CRASH / Z8_FAKE_COMPUTE_HANG / Z8_FAKE_COMPUTE_EXIT: where Z8_FAKE_COMPUTE_FAULT_IN
// says (0 the library's constructor, as it is loaded, 1 z8_hdr_open, 2 z8_hdr_dispatch, 3
// z8_hdr_close) it raises SIGSEGV, never returns, or calls exit(0).
// Z8_FAKE_COMPUTE_CRASH_LATER: z8_hdr_open starts a thread of the library's own that writes
// to an unmapped address a little later, between calls.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

struct Info {
  uint32_t level, vendor, device, luidLow;
  int32_t luidHigh;
};
struct Timings {
  double upload, gpu, run;
};
struct Context {
  bool usable = true;
};

#ifdef Z8_FAKE_COMPUTE_FAILS_ONCE
bool failedOnce = false;
#endif

// Where a broken library breaks.
[[maybe_unused]] void faultIn([[maybe_unused]] int where) {
#if defined(Z8_FAKE_COMPUTE_CRASH)
  if (where == Z8_FAKE_COMPUTE_FAULT_IN) std::raise(SIGSEGV);
#elif defined(Z8_FAKE_COMPUTE_HANG)
  while (where == Z8_FAKE_COMPUTE_FAULT_IN) std::this_thread::sleep_for(std::chrono::seconds(1));
#elif defined(Z8_FAKE_COMPUTE_EXIT)
  if (where == Z8_FAKE_COMPUTE_FAULT_IN) std::exit(0);
#endif
}

#ifdef Z8_FAKE_COMPUTE_FAULT_IN
__attribute__((constructor)) void whenLoaded() { faultIn(0); }
#endif

struct F3 {
  float r, g, b;
};

float dot(F3 a, F3 k) { return a.r * k.r + a.g * k.g + a.b * k.b; }
float power(float x, float e) { return x <= 0.0f ? 0.0f : std::pow(x, e); }

constexpr F3 k2020{0.2627f, 0.6780f, 0.0593f};
constexpr F3 k709{0.2126f, 0.7152f, 0.0722f};
constexpr F3 kP3{0.22897456f, 0.69173855f, 0.07928691f};
constexpr float m709[3][3] = {
    {1.660491f, -0.587641f, -0.072850f}, {-0.124550f, 1.132900f, -0.008349f}, {-0.018151f, -0.100579f, 1.118730f}};
constexpr float mP3[3][3] = {{1.3435782f, -0.2821797f, -0.0613986f},
                             {-0.0652974f, 1.0757879f, -0.0104905f},
                             {0.0028218f, -0.0195985f, 1.0167767f}};

float pq(float e) {
  float ep = std::clamp(e, 0.0f, 1.0f);
  float p = power(ep, 0.012683313f);
  return 10000.0f * power(std::max(p - 0.8359375f, 0.0f) / (18.8515625f - 18.6875f * p), 6.2773948f);
}

F3 pqLight(F3 e) { return {pq(e.r), pq(e.g), pq(e.b)}; }

F3 hlgLight(F3 e) {
  auto s = [](float v) {
    return v <= 0.5f ? v * v / 3.0f : (std::exp2((v - 0.55991073f) * 8.0672855f) + 0.28466892f) / 12.0f;
  };
  F3 sc{s(e.r), s(e.g), s(e.b)};
  float ys = dot(sc, k2020);
  float f = 1000.0f * power(ys, 0.2f);
  return {f * sc.r, f * sc.g, f * sc.b};
}

float srgb(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * power(x, 1.0f / 2.4f) - 0.055f; }

void convert(bool p3, const float* in, uint32_t count, bool isPq, float pqPeak, float* out) {
  const auto& m = p3 ? mP3 : m709;
  const F3 k = p3 ? kP3 : k709;
  for (uint32_t i = 0; i < count; ++i) {
    F3 e{in[3 * i], in[3 * i + 1], in[3 * i + 2]};
    F3 light = isPq ? pqLight(e) : hlgLight(e);
    F3 rel{light.r * 0.0049261083f, light.g * 0.0049261083f, light.b * 0.0049261083f};
    F3 rgb{m[0][0] * rel.r + m[0][1] * rel.g + m[0][2] * rel.b, m[1][0] * rel.r + m[1][1] * rel.g + m[1][2] * rel.b,
           m[2][0] * rel.r + m[2][1] * rel.g + m[2][2] * rel.b};
    float y = std::max(dot(rgb, k), 0.0f);
    float mn = std::min({rgb.r, rgb.g, rgb.b});
    float kk = mn < 0.0f ? y / std::max(y - mn, 1e-8f) : 1.0f;
    F3 h{std::max((rgb.r - y) * kk + y, 0.0f), std::max((rgb.g - y) * kk + y, 0.0f),
         std::max((rgb.b - y) * kk + y, 0.0f)};
    float mx = std::max({h.r, h.g, h.b});
    float w = pqPeak * 0.0049261083f;
    float gain = isPq ? 1.0f + 1.0f / w : 1.203f;
    float t = gain * mx / (mx + 1.0f);
    float scale = t / std::max(mx, 1e-8f);
    F3 sdr{std::clamp(h.r * scale, 0.0f, 1.0f), std::clamp(h.g * scale, 0.0f, 1.0f),
           std::clamp(h.b * scale, 0.0f, 1.0f)};
    float ratio = p3 ? (t > 0.0f ? std::log2(mx / t) : 0.0f)
                     : std::log2((dot(h, k709) + 0.015625f) / (dot(sdr, k709) + 0.015625f));
    out[4 * i] = srgb(sdr.r), out[4 * i + 1] = srgb(sdr.g), out[4 * i + 2] = srgb(sdr.b), out[4 * i + 3] = ratio;
  }
}

int32_t dispatch(bool p3, void* handle, const float* codes, uint32_t count, uint32_t transferPQ, uint32_t reducePeak,
                 float pqPeak, void* out, Timings* timings) {
  faultIn(2);
  if (!handle || !timings) return 1;
  auto* c = static_cast<Context*>(handle);
  if ((p3 && reducePeak != 0) || !c->usable || !codes || !out || count - 1 > 262'143u || transferPQ > 1 ||
      reducePeak > 1 || (reducePeak == 1 && transferPQ == 0) || !std::isfinite(pqPeak) || pqPeak < 600.0f ||
      pqPeak > 10000.0f)
    return 2;
  *timings = {0.0, -1.0, 0.0};
  if (reducePeak) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
      peak = std::max(peak, dot(pqLight({codes[3 * i], codes[3 * i + 1], codes[3 * i + 2]}), k2020));
#ifdef Z8_FAKE_COMPUTE_PEAK
    peak = Z8_FAKE_COMPUTE_PEAK;
#endif
    std::memcpy(out, &peak, 4);
    return 0;
  }
#ifdef Z8_FAKE_COMPUTE_FAILS
  c->usable = false;
  return 3;
#endif
#ifdef Z8_FAKE_COMPUTE_FAILS_ONCE
  if (!failedOnce) {
    failedOnce = true;
    c->usable = false;
    return 3;
  }
#endif
  convert(p3, codes, count, transferPQ != 0, pqPeak, static_cast<float*>(out));
#ifdef Z8_FAKE_COMPUTE_RED
  static_cast<float*>(out)[4 * (count - 1)] = Z8_FAKE_COMPUTE_RED;
#endif
  return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* z8_hdr_open(Info* info) {
  faultIn(1);
#ifdef Z8_FAKE_COMPUTE_CRASH_LATER
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Not null, which the sanitizers would take first; read back from a volatile so that the
    // optimiser sees no constant address to warn about.
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
  }).detach();
#endif
  if (!info) return nullptr;
  *info = {2, 0x10005, 0, 1, 0};
  return new (std::nothrow) Context;
}

__attribute__((visibility("default"))) int32_t z8_hdr_dispatch(void* h, const float* codes, uint32_t count,
                                                               uint32_t transferPQ, uint32_t reducePeak, float pqPeak,
                                                               void* out, Timings* timings) {
  return dispatch(false, h, codes, count, transferPQ, reducePeak, pqPeak, out, timings);
}

__attribute__((visibility("default"))) int32_t z8_hdr_dispatch_p3(void* h, const float* codes, uint32_t count,
                                                                  uint32_t transferPQ, uint32_t reducePeak,
                                                                  float pqPeak, void* out, Timings* timings) {
  return dispatch(true, h, codes, count, transferPQ, reducePeak, pqPeak, out, timings);
}

__attribute__((visibility("default"))) void z8_hdr_close(void* h) {
  faultIn(3);
  delete static_cast<Context*>(h);
}
}
