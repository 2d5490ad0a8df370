// Text for a report line: what z8_host prints about files whose names it does not choose.
#pragma once

#include <string>
#include <string_view>

namespace z8::host {

// `text` with every control character (C0, DEL and the C1 range) and every byte that is not part
// of well-formed UTF-8 written as \xNN, so that a line stays one line and a terminal shows it as
// text; everything else, backslashes included, unchanged.
std::string printable(std::string_view text);

}  // namespace z8::host
