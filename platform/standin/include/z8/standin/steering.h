// How a test steers any stand-in world through its calls, besides editing the world's state:
// a call answers a given value instead of doing its work, or an action runs when a call is
// entered. One API for the media, GPU and display worlds.
//
// Call names are those of the call log without details ("MFStartup", "IDXGISwapChain::Present",
// "ID3D11Device::CreateBuffer"); the call table in platform/standin/src/call_table.cpp lists them.
// A name no world simulates, or one whose call cannot answer (it returns nothing), throws
// std::invalid_argument at once: a misspelled name must fail the test, not go unmatched.
// Everything set here lasts until it is used up or a world is reset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace z8::standin {

// The next `times` calls named `call` answer `value` instead of doing their work, after `skip`
// calls that work normally. COM methods, MFStartup and the display-configuration functions return
// it; functions returning BOOL fail and leave it for GetLastError; StringFromGUID2 returns it as
// the character count. Several answers for one call take their turns in the order given.
void inject(const std::string& call, std::int32_t value, int times = 1, int skip = 0);

// Runs `action` once, when `call` is next entered and before it answers (to change the world in
// the middle of a sequence of calls). The action may steer the world again.
void whenCalled(const std::string& call, std::function<void()> action);

}  // namespace z8::standin
