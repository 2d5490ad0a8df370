// A picture of the general road (what the HDR pane and the SDR path refuse) in the viewer's light:
// its primaries to BT.709 with the white kept, SDR white at kSdrWhiteScrgb, PQ and HLG as the HDR
// path shows them, and an alpha image laid over black.
#pragma once

#include <string>

#include "z8/road/general_road.h"
#include "z8/view/picture.h"

namespace z8::view {

// Linear scRGB of the picture, alpha composited over black; an ICC profile applied with lcms2.
// `colourNote` says where the profile could not be applied, else it is left empty.
LinearPicture generalLight(const road::GeneralPicture& picture, std::string& colourNote);

// The SDR picture GDI draws: the light of an SDR picture clipped to BT.709 and sRGB-encoded.
SdrPicture sdrOfLight(const LinearPicture& light);

// The colour in a person's words: "Display P3", "sRGB", "BT.2020"; an ICC profile by its own name.
std::string colourName(const road::GeneralColour& colour);

}  // namespace z8::view
