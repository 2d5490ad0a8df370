// Control of the stand-in's simulated COM and Media Foundation, for tests in the same process.
// The world is process-wide and single-threaded, like the programs that use it. Tests edit it
// through media() between calls, steer its calls with steering.h (inject, whenCalled) and read
// the shared ledger (ledger.h) for calls, live objects and misuse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "z8/standin/ledger.h"
#include "z8/standin/media.h"
#include "z8/standin/steering.h"

namespace z8::standin {

// A transform as the registry holds it. MFTEnumEx lists it when the category matches and it
// takes the given input type and produces the given output type (an absent type matches all).
struct TransformRegistration {
  CLSID clsid{};
  GUID category{};
  std::vector<MFT_REGISTER_TYPE_INFO> inputs;
  std::vector<MFT_REGISTER_TYPE_INFO> outputs;
};

// One slot of the array MFTEnumEx hands out.
struct ActivationSlot {
  bool null = false;             // the slot holds a null pointer
  CLSID clsid{};                 // what GetGUID(MFT_TRANSFORM_CLSID_Attribute) gives
  HRESULT getGuidResult = S_OK;  // what GetGUID answers for that key

  static ActivationSlot decoder(const CLSID& clsid) { return {false, clsid, S_OK}; }
  static ActivationSlot nullEntry() { return {true, {}, S_OK}; }
  static ActivationSlot unreadable(HRESULT hr) { return {false, {}, hr}; }
};

enum class ArrayOut {
  allocated,  // an array of the slots (even when there are none)
  null,       // the count of the slots, but a null array
  untouched,  // neither the array nor the count is written
};

// What the next MFTEnumEx answers instead of searching the registry.
struct ScriptedEnumeration {
  HRESULT result = S_OK;
  std::vector<ActivationSlot> slots;
  ArrayOut array = ArrayOut::allocated;
};

struct CoInitializeExArgs {
  bool reservedNull = false;
  DWORD coInit = 0;
};

struct MFStartupArgs {
  ULONG version = 0;
  DWORD flags = 0;
};

struct MFTEnumExArgs {
  GUID category{};
  UINT32 flags = 0;
  std::optional<MFT_REGISTER_TYPE_INFO> input;
  std::optional<MFT_REGISTER_TYPE_INFO> output;
  UINT32 countOnEntry = 0;
  bool arrayNullOnEntry = false;
};

struct MediaWorld {
  // What MFTEnumEx searches, in registration order.
  std::vector<TransformRegistration> registry;
  // What the next MFTEnumEx answers instead of searching the registry (used up by that call).
  std::optional<ScriptedEnumeration> nextEnumeration;
  // StringFromGUID2 returns 0 for these identifiers, as it does for a buffer that is too small.
  std::vector<GUID> unformattable;
};

// The default world: every call succeeds, the registry holds one H.264 decoder producing NV12 and
// no HEVC decoder; the ledger reset (empty call log, every object from earlier runs destroyed).
void resetMedia();
MediaWorld& media();

// Calls as the ledger logs them: "CoInitializeEx", "MFStartup", "MFTEnumEx", "StringFromGUID2",
// "CoTaskMemFree", "MFShutdown", "CoUninitialize"; methods of handed-out activation objects as
// "IMFActivate[i]::GetGUID", "::Release", "::AddRef", "::QueryInterface" with i the array slot.
// Misuse (comMisuse) names releasing past zero, calling a released object, freeing memory the
// stand-in never handed out, shutting down what was not started.

std::optional<CoInitializeExArgs> lastCoInitializeEx();
std::optional<MFStartupArgs> lastMFStartup();
std::optional<MFTEnumExArgs> lastMFTEnumEx();

// Task-memory blocks handed out and not freed.
std::size_t liveAllocations();

}  // namespace z8::standin
