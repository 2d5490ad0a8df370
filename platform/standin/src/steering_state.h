// What the ledger's reset needs of the steering (inside the stand-in only).
#pragma once

namespace z8::standin::detail {

// Forgets every injected answer and waiting action.
void resetSteering();
// A test that steers a world asks for the ledger too.
void startRecording();

}  // namespace z8::standin::detail
