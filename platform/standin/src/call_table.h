// The calls the stand-in worlds simulate, by the name the call log gives them.
#pragma once

#include <string_view>

namespace z8::standin::detail {

struct CallEntry {
  std::string_view name;
  // The call can answer an injected value; false for calls that return nothing.
  bool answers;
};

// The entry named `name`, or null when no world simulates such a call.
const CallEntry* findCall(std::string_view name);

}  // namespace z8::standin::detail
