// BT.709 output, the luminance-ratio channel, and the peak pass over PQ pixels.
#include "conversion_common.hlsli"

groupshared float groupPeak[threadsPerGroup];

void peakPass(uint3 group, uint thread, uint index) {
  float3 light = decodePq(loadSignal(index));  // invalid threads read too and discard it
  groupPeak[thread] = index < count ? dot(light, k2020) : 0.0;
  GroupMemoryBarrierWithGroupSync();
  [unroll] for (uint s = threadsPerGroup / 2; s > 0; s >>= 1) {
    if (thread < s) groupPeak[thread] = max(groupPeak[thread + s], groupPeak[thread]);
    GroupMemoryBarrierWithGroupSync();
  }
  if (thread == 0) result[group.y * groupsX + group.x] = float4(groupPeak[0], 0.0, 0.0, 0.0);
}

[numthreads(128, 1, 1)]
void convertBt709(uint3 group : SV_GroupID, uint thread : SV_GroupIndex) {
  uint index = pixelIndex(group, thread);
  if (reducePeak != 0) {
    peakPass(group, thread, index);
    return;
  }
  if (index >= count) return;
  float3 hdr = hdrPixel(loadSignal(index), m709, k709);
  ToneMapped t = toneMap(hdr);
  float ratio = log2((dot(hdr, k709) + ratioOffset) / (dot(t.sdr, k709) + ratioOffset));
  result[index] = float4(encodeSrgb(t.sdr), ratio);
}
