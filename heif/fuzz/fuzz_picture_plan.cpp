// Arbitrary bytes through the container parse and the general road's plan of the primary image;
// a plan's spans are read whole, so one that points outside the input shows under the sanitizers.
#include <cstddef>
#include <cstdint>

#include "z8/hif/document.h"
#include "z8/hif/picture_plan.h"

namespace {

unsigned sum(const z8::hif::ImageLayout& layout) {
  unsigned total = 0;
  for (const auto& input : layout.inputs) {
    for (uint64_t i = 0; i < input.config.length; ++i) total += input.config.data[i];
    for (const auto& piece : input.payload)
      for (uint8_t b : piece) total += b;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  z8::hif::Document doc;
  if (!z8::hif::parseDocument(data, size, z8::hif::ParseMode::lenient, doc)) return 0;
  const z8::hif::PlanResult result = z8::hif::planPicture(doc, {data, size});
  volatile unsigned seen = unsigned(z8::hif::describePlanProblem(result).size());
  if (result.plan) {
    seen = seen + sum(result.plan->image);
    if (result.plan->alpha) seen = seen + sum(result.plan->alpha->layout);
    if (result.plan->colour.icc)
      for (uint64_t i = 0; i < result.plan->colour.icc->bytes.length; ++i)
        seen = seen + result.plan->colour.icc->bytes.data[i];
  }
  return 0;
}
