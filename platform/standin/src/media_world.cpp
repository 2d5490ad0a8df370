// The stand-in's simulated COM and Media Foundation: a decoder registry, activation objects with
// real reference counts in the shared ledger, and task memory.
#include "z8/standin/media_world.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "entry.h"
#include "z8/standin/com_object.h"

namespace z8::standin {
namespace {

// Answers COM and Media Foundation calls from one process-wide State. The free functions pass
// through enter(), which logs the call and may return an injected result that ends most of them
// early. MFTEnumEx takes a scripted enumeration or searches the registry, then builds an
// Activation for each non-null slot in an array that the state owns until CoTaskMemFree is given
// its address. Successful CoInitializeEx and MFStartup calls raise depths that CoUninitialize and
// MFShutdown lower, and a call without its partner is noted as misuse. resetMedia restores the
// starting state.
class Activation final : public ComObject<IMFActivate> {
 public:
  Activation(std::size_t index, const ActivationSlot& slot)
      : ComObject("IMFActivate", "IMFActivate[" + std::to_string(index) + "]", {IID_IMFAttributes, IID_IMFActivate}),
        slot_(slot) {}

  HRESULT STDMETHODCALLTYPE GetGUID(REFGUID key, GUID* value) override {
    note("GetGUID");
    if (value == nullptr) return E_POINTER;
    // A null value is refused before this, so only a call with a usable pointer can be reported as
    // coming after the last Release.
    if (!alive("GetGUID")) return E_FAIL;
    if (!(key == MFT_TRANSFORM_CLSID_Attribute)) return MF_E_ATTRIBUTENOTFOUND;
    // A scripted failure leaves *value unwritten, and applies only to the CLSID key because other
    // keys have already been turned away.
    if (FAILED(slot_.getGuidResult)) return slot_.getGuidResult;
    *value = slot_.clsid;
    return S_OK;
  }

 private:
  // A copy, since the enumeration it came from is a local of MFTEnumEx and ends with that call.
  ActivationSlot slot_;
};

struct State {
  MediaWorld world;
  int comDepth = 0;
  int mediaDepth = 0;
  // Owns the arrays handed out by MFTEnumEx, but not the activations they point to: dropping a
  // block releases none of them.
  std::vector<std::unique_ptr<IMFActivate*[]>> blocks;
  std::optional<CoInitializeExArgs> coInitializeArgs;
  std::optional<MFStartupArgs> startupArgs;
  std::optional<MFTEnumExArgs> enumArgs;
};

State makeDefaultState() {
  State s;
  // Stands for the platform's own H.264 decoder: it must never answer an HEVC query.
  s.world.registry.push_back({{0x5A2F1C3E, 0x7B44, 0x4C1D, {0x9E, 0x02, 0x61, 0xD8, 0x3A, 0x7F, 0x10, 0xB5}},
                              MFT_CATEGORY_VIDEO_DECODER,
                              {{MFMediaType_Video, MFVideoFormat_H264}},
                              {{MFMediaType_Video, MFVideoFormat_NV12}}});
  return s;
}

State& state() {
  static State s = makeDefaultState();
  return s;
}

bool sameType(const MFT_REGISTER_TYPE_INFO& a, const MFT_REGISTER_TYPE_INFO& b) {
  return a.guidMajorType == b.guidMajorType && a.guidSubtype == b.guidSubtype;
}

// A null wanted type places no condition on the entry, while an empty list matches nothing but
// null.
bool takes(const std::vector<MFT_REGISTER_TYPE_INFO>& types, const MFT_REGISTER_TYPE_INFO* wanted) {
  if (wanted == nullptr) return true;
  return std::any_of(types.begin(), types.end(), [&](const auto& t) { return sameType(t, *wanted); });
}

// Both types must match within the same category. With the default registry, a video decoder query
// for HEVC input finds no slot, so the caller gets a count of 0 and a null array.
ScriptedEnumeration searchRegistry(const GUID& category, const MFT_REGISTER_TYPE_INFO* input,
                                   const MFT_REGISTER_TYPE_INFO* output) {
  ScriptedEnumeration found;
  for (const auto& r : state().world.registry) {
    if (r.category == category && takes(r.inputs, input) && takes(r.outputs, output)) {
      found.slots.push_back(ActivationSlot::decoder(r.clsid));
    }
  }
  // Like the platform, an empty answer comes without an array.
  if (found.slots.empty()) found.array = ArrayOut::null;
  return found;
}

}  // namespace

// The ledger reset also clears injected answers and waiting actions and turns recording on.
// Replacing the state then frees the arrays still handed out and sets both depths to 0.
void resetMedia() {
  resetComLedger();
  state() = makeDefaultState();
}

// The state is assigned in place on reset, so this reference stays valid and then shows the
// default world.
MediaWorld& media() { return state().world; }

std::optional<CoInitializeExArgs> lastCoInitializeEx() { return state().coInitializeArgs; }
std::optional<MFStartupArgs> lastMFStartup() { return state().startupArgs; }
std::optional<MFTEnumExArgs> lastMFTEnumEx() { return state().enumArgs; }
std::size_t liveAllocations() { return state().blocks.size(); }

}  // namespace z8::standin

namespace standin = z8::standin;
using standin::state;
using standin::detail::enter;

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
  auto& s = state();
  // Stored ahead of enter(), so the arguments can be read even when an injected answer ends the
  // call.
  s.coInitializeArgs = standin::CoInitializeExArgs{reserved == nullptr, coInit};
  // An injected answer leaves comDepth alone, even if it is S_OK, so it earns no CoUninitialize.
  if (const auto injected = enter("CoInitializeEx")) return *injected;
  if (reserved != nullptr) return E_INVALIDARG;
  // Every successful call, S_FALSE included, needs its own CoUninitialize.
  return s.comDepth++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
  enter("CoUninitialize");
  auto& s = state();
  if (s.comDepth == 0) {
    standin::noteMisuse("CoUninitialize without a successful CoInitializeEx");
    return;
  }
  --s.comDepth;
}

void WINAPI CoTaskMemFree(LPVOID block) {
  enter("CoTaskMemFree");
  auto& blocks = state().blocks;
  // Freeing null is logged as a call but is not misuse.
  if (block == nullptr) return;
  const auto found =
      std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return static_cast<void*>(b.get()) == block; });
  if (found == blocks.end()) {
    standin::noteMisuse("CoTaskMemFree of a block never handed out or already freed");
    return;
  }
  // Frees only the pointer array; each activation still needs its own Release.
  blocks.erase(found);
}

int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
  if (const auto injected = enter("StringFromGUID2")) return *injected;
  constexpr int kNeeded = 39;  // 38 characters and the terminator
  if (text == nullptr || capacity < kNeeded) return 0;
  const auto& unformattable = state().world.unformattable;
  // GUIDs listed by the test get the same 0 as a buffer that is too small, and text stays
  // unwritten.
  if (std::find(unformattable.begin(), unformattable.end(), guid) != unformattable.end()) return 0;
  char narrow[kNeeded + 1];
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3),
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                guid.Data4[7]);
  // Widens one character at a time; the last round, i = 38, copies the terminator.
  for (int i = 0; i < kNeeded; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  return kNeeded;
}

HRESULT WINAPI MFStartup(ULONG version, DWORD flags) {
  auto& s = state();
  s.startupArgs = standin::MFStartupArgs{version, flags};
  if (const auto injected = enter("MFStartup")) return *injected;
  // A wrong version leaves mediaDepth as it was, so no MFShutdown is due for it.
  if (version != MF_VERSION) return MF_E_BAD_STARTUP_VERSION;
  ++s.mediaDepth;
  return S_OK;
}

HRESULT WINAPI MFShutdown() {
  if (const auto injected = enter("MFShutdown")) return *injected;
  auto& s = state();
  if (s.mediaDepth == 0) {
    standin::noteMisuse("MFShutdown without a successful MFStartup");
    return E_FAIL;
  }
  --s.mediaDepth;
  return S_OK;
}

HRESULT WINAPI MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* inputType,
                         const MFT_REGISTER_TYPE_INFO* outputType, IMFActivate*** activations, UINT32* count) {
  auto& s = state();
  standin::MFTEnumExArgs args{category, flags, std::nullopt, std::nullopt, 0, false};
  if (inputType != nullptr) args.input = *inputType;
  if (outputType != nullptr) args.output = *outputType;
  // The caller's values are captured here because the code below may overwrite both outputs.
  if (count != nullptr) args.countOnEntry = *count;
  if (activations != nullptr) args.arrayNullOnEntry = *activations == nullptr;
  s.enumArgs = args;
  // An injected answer writes neither the array nor the count.
  if (const auto injected = enter("MFTEnumEx")) return *injected;
  if (activations == nullptr || count == nullptr) return E_POINTER;
  // The misuse is only noted; the enumeration still goes ahead and answers.
  if (s.mediaDepth == 0) standin::noteMisuse("MFTEnumEx before MFStartup");

  standin::ScriptedEnumeration answer;
  // A scripted enumeration serves one call: it is moved out and cleared, so the next call searches
  // the registry again.
  if (s.world.nextEnumeration) {
    answer = std::move(*s.world.nextEnumeration);
    s.world.nextEnumeration.reset();
  } else {
    answer = standin::searchRegistry(category, inputType, outputType);
  }
  // Neither output is written in this mode, so the caller keeps whatever it had in both.
  if (answer.array == standin::ArrayOut::untouched) return answer.result;

  *count = static_cast<UINT32>(answer.slots.size());
  *activations = nullptr;
  if (answer.array == standin::ArrayOut::null) return answer.result;

  // The elements start as null, so skipped slots stay null yet still count: three slots with the
  // middle one null give a count of 3 and a null block[1]. With no slots, this still yields a
  // non-null array that has to be freed.
  auto block = std::make_unique<IMFActivate*[]>(answer.slots.size());
  for (std::size_t i = 0; i < answer.slots.size(); ++i) {
    if (answer.slots[i].null) continue;
    block[i] = standin::makeObject<standin::Activation>(i, answer.slots[i]);
  }
  *activations = block.get();
  // Moving the owner does not move the array, so the address just given to the caller stays good
  // until CoTaskMemFree.
  s.blocks.push_back(std::move(block));
  return answer.result;
}
