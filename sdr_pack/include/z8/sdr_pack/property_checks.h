// The property rules applied to each image item, and the colour and rotation shared by a run.
#pragma once

#include <cstdint>

#include "z8/hif/document.h"

namespace z8::sdr_pack {

// The one colour description every item of a run must share.
struct SdrColour {
  uint8_t seen = 0;
  uint16_t colourPrimaries = 0;
  uint16_t transferCharacteristics = 0;
  uint16_t matrixCoefficients = 0;
  uint8_t fullRange = 0;
};

// What one item's properties declared.
struct PropertySummary {
  uint8_t hasColr = 0;
  uint8_t hasRotation = 0;
  uint8_t hasIspe = 0;
  uint8_t hasHevcConfig = 0;
  uint8_t hasPixi = 0;
  uint8_t pixiDepth = 0;
};

// Binds the document, its buffer and the primary item once per run, and keeps the state the
// items share: the colour, the primary's rotation and the primary's summary.
class SdrContext {
 public:
  SdrContext(const hif::Document& doc, hif::ByteSpan span, uint32_t primaryItemId)
      : doc_(doc), span_(span), primaryItemId_(primaryItemId) {}

  // Applies the property rules to one item; throws Reject with the first failing rule's token.
  // May set `colour` and `rotation`.
  PropertySummary checkItemProperties(uint32_t itemId);

  SdrColour colour;
  uint32_t rotation = 0;  // irot angle code of the primary item, 0 without irot
  PropertySummary primary;

 private:
  void checkColour(const hif::Property& property, PropertySummary& summary);
  void checkRotation(uint32_t itemId, const hif::Property& property, PropertySummary& summary);
  void checkPixi(const hif::Property& property, PropertySummary& summary) const;
  hif::ByteSpan content(const hif::Property& property) const;

  const hif::Document& doc_;
  hif::ByteSpan span_;
  uint32_t primaryItemId_;
};

}  // namespace z8::sdr_pack
