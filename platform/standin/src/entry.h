// Where every simulated call of every world begins (inside the stand-in only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace z8::standin::detail {

// Logs the call (with `details` after a space), runs an action waiting for it, and gives the
// value injected for it if one is due. A name missing from the call table is reported as misuse.
std::optional<std::int32_t> enter(const std::string& call, const std::string& details = {});

}  // namespace z8::standin::detail
