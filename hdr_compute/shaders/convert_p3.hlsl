// Display P3 output; its ratio channel is the tone map's own compression. No peak pass.
#include "conversion_common.hlsli"

[numthreads(128, 1, 1)]
void convertP3(uint3 group : SV_GroupID, uint thread : SV_GroupIndex) {
  uint index = pixelIndex(group, thread);
  if (reducePeak != 0 || index >= count) return;
  ToneMapped t = toneMap(hdrPixel(loadSignal(index), mP3, kP3));
  float ratio = t.mapped > 0.0 ? log2(t.largest / t.mapped) : 0.0;
  result[index] = float4(encodeSrgb(t.sdr), ratio);
}
