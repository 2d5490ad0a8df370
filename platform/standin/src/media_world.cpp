// The stand-in's simulated COM and Media Foundation: a decoder registry, activation objects with
// real reference counts, task memory, and a log of every call for tests to read.
#include "z8/standin/media_world.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace z8::standin {
namespace {

struct World;
World& world();
void note(std::string call);
void complain(std::string what);

class Activation final : public IMFActivate {
 public:
  Activation(std::size_t index, const ActivationSlot& slot) : index_(index), slot_(slot) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    note(name("QueryInterface"));
    if (object == nullptr) return E_POINTER;
    if (!alive("QueryInterface")) {
      *object = nullptr;
      return E_FAIL;
    }
    if (riid == IID_IUnknown || riid == IID_IMFAttributes || riid == IID_IMFActivate) {
      ++references_;
      *object = static_cast<IMFActivate*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    note(name("AddRef"));
    if (!alive("AddRef")) return 0;
    return ++references_;
  }

  // The object stays in the world at zero so that a late call is reported, not undefined.
  ULONG STDMETHODCALLTYPE Release() override {
    note(name("Release"));
    if (!alive("Release")) return 0;
    return --references_;
  }

  HRESULT STDMETHODCALLTYPE GetGUID(REFGUID key, GUID* value) override {
    note(name("GetGUID"));
    if (value == nullptr) return E_POINTER;
    if (!alive("GetGUID")) return E_FAIL;
    if (!(key == MFT_TRANSFORM_CLSID_Attribute)) return MF_E_ATTRIBUTENOTFOUND;
    if (FAILED(slot_.getGuidResult)) return slot_.getGuidResult;
    *value = slot_.clsid;
    return S_OK;
  }

  bool live() const { return references_ > 0; }

 private:
  std::string name(const char* method) const { return "IMFActivate[" + std::to_string(index_) + "]::" + method; }

  bool alive(const char* method) {
    if (references_ > 0) return true;
    complain(name(method) + " after the last Release");
    return false;
  }

  std::size_t index_;
  ActivationSlot slot_;
  ULONG references_ = 1;  // the reference the array hands out
};

struct World {
  std::optional<HRESULT> coInitializeFailure;
  std::optional<HRESULT> startupFailure;
  std::vector<TransformRegistration> registry;
  std::optional<ScriptedEnumeration> script;
  std::vector<GUID> unformattable;

  int comDepth = 0;
  int mediaDepth = 0;
  std::vector<std::unique_ptr<Activation>> objects;
  std::vector<std::unique_ptr<IMFActivate*[]>> blocks;

  std::vector<std::string> calls;
  std::vector<std::string> misuse;
  std::optional<CoInitializeExArgs> coInitializeArgs;
  std::optional<MFStartupArgs> startupArgs;
  std::optional<MFTEnumExArgs> enumArgs;
};

World makeDefaultWorld() {
  World w;
  // Stands for the platform's own H.264 decoder: it must never answer an HEVC query.
  w.registry.push_back({{0x5A2F1C3E, 0x7B44, 0x4C1D, {0x9E, 0x02, 0x61, 0xD8, 0x3A, 0x7F, 0x10, 0xB5}},
                        MFT_CATEGORY_VIDEO_DECODER,
                        {{MFMediaType_Video, MFVideoFormat_H264}},
                        {{MFMediaType_Video, MFVideoFormat_NV12}}});
  return w;
}

World& world() {
  static World w = makeDefaultWorld();
  return w;
}

void note(std::string call) { world().calls.push_back(std::move(call)); }
void complain(std::string what) { world().misuse.push_back(std::move(what)); }

bool sameType(const MFT_REGISTER_TYPE_INFO& a, const MFT_REGISTER_TYPE_INFO& b) {
  return a.guidMajorType == b.guidMajorType && a.guidSubtype == b.guidSubtype;
}

bool takes(const std::vector<MFT_REGISTER_TYPE_INFO>& types, const MFT_REGISTER_TYPE_INFO* wanted) {
  if (wanted == nullptr) return true;
  return std::any_of(types.begin(), types.end(), [&](const auto& t) { return sameType(t, *wanted); });
}

ScriptedEnumeration searchRegistry(const GUID& category, const MFT_REGISTER_TYPE_INFO* input,
                                   const MFT_REGISTER_TYPE_INFO* output) {
  ScriptedEnumeration found;
  for (const auto& r : world().registry) {
    if (r.category == category && takes(r.inputs, input) && takes(r.outputs, output)) {
      found.slots.push_back(ActivationSlot::decoder(r.clsid));
    }
  }
  // Like the platform, an empty answer comes without an array.
  if (found.slots.empty()) found.array = ArrayOut::null;
  return found;
}

}  // namespace

void reset() { world() = makeDefaultWorld(); }

void failNextCoInitializeEx(HRESULT hr) { world().coInitializeFailure = hr; }
void failNextMFStartup(HRESULT hr) { world().startupFailure = hr; }
void registerTransform(TransformRegistration registration) { world().registry.push_back(std::move(registration)); }
void scriptNextMFTEnumEx(ScriptedEnumeration script) { world().script = std::move(script); }
void failStringFromGUID2For(const GUID& guid) { world().unformattable.push_back(guid); }

const std::vector<std::string>& calls() { return world().calls; }
std::optional<CoInitializeExArgs> lastCoInitializeEx() { return world().coInitializeArgs; }
std::optional<MFStartupArgs> lastMFStartup() { return world().startupArgs; }
std::optional<MFTEnumExArgs> lastMFTEnumEx() { return world().enumArgs; }

std::size_t liveObjects() {
  const auto& objects = world().objects;
  return static_cast<std::size_t>(
      std::count_if(objects.begin(), objects.end(), [](const auto& o) { return o->live(); }));
}

std::size_t liveAllocations() { return world().blocks.size(); }
const std::vector<std::string>& misuse() { return world().misuse; }

}  // namespace z8::standin

using z8::standin::world;

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
  auto& w = world();
  w.calls.push_back("CoInitializeEx");
  w.coInitializeArgs = z8::standin::CoInitializeExArgs{reserved == nullptr, coInit};
  if (w.coInitializeFailure) {
    const HRESULT hr = *w.coInitializeFailure;
    w.coInitializeFailure.reset();
    return hr;
  }
  if (reserved != nullptr) return E_INVALIDARG;
  // Every successful call, S_FALSE included, needs its own CoUninitialize.
  return w.comDepth++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
  auto& w = world();
  w.calls.push_back("CoUninitialize");
  if (w.comDepth == 0) {
    w.misuse.push_back("CoUninitialize without a successful CoInitializeEx");
    return;
  }
  --w.comDepth;
}

void WINAPI CoTaskMemFree(LPVOID block) {
  auto& w = world();
  w.calls.push_back("CoTaskMemFree");
  if (block == nullptr) return;
  const auto found = std::find_if(w.blocks.begin(), w.blocks.end(),
                                  [&](const auto& b) { return static_cast<void*>(b.get()) == block; });
  if (found == w.blocks.end()) {
    w.misuse.push_back("CoTaskMemFree of a block never handed out or already freed");
    return;
  }
  w.blocks.erase(found);
}

int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
  auto& w = world();
  w.calls.push_back("StringFromGUID2");
  constexpr int kNeeded = 39;  // 38 characters and the terminator
  if (text == nullptr || capacity < kNeeded) return 0;
  if (std::find(w.unformattable.begin(), w.unformattable.end(), guid) != w.unformattable.end()) { return 0; }
  char narrow[kNeeded + 1];
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3),
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                guid.Data4[7]);
  for (int i = 0; i < kNeeded; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  return kNeeded;
}

HRESULT WINAPI MFStartup(ULONG version, DWORD flags) {
  auto& w = world();
  w.calls.push_back("MFStartup");
  w.startupArgs = z8::standin::MFStartupArgs{version, flags};
  if (w.startupFailure) {
    const HRESULT hr = *w.startupFailure;
    w.startupFailure.reset();
    return hr;
  }
  if (version != MF_VERSION) return MF_E_BAD_STARTUP_VERSION;
  ++w.mediaDepth;
  return S_OK;
}

HRESULT WINAPI MFShutdown() {
  auto& w = world();
  w.calls.push_back("MFShutdown");
  if (w.mediaDepth == 0) {
    w.misuse.push_back("MFShutdown without a successful MFStartup");
    return E_FAIL;
  }
  --w.mediaDepth;
  return S_OK;
}

HRESULT WINAPI MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* inputType,
                         const MFT_REGISTER_TYPE_INFO* outputType, IMFActivate*** activations, UINT32* count) {
  using namespace z8::standin;
  auto& w = world();
  w.calls.push_back("MFTEnumEx");
  MFTEnumExArgs args{category, flags, std::nullopt, std::nullopt, 0, false};
  if (inputType != nullptr) args.input = *inputType;
  if (outputType != nullptr) args.output = *outputType;
  if (count != nullptr) args.countOnEntry = *count;
  if (activations != nullptr) args.arrayNullOnEntry = *activations == nullptr;
  w.enumArgs = args;
  if (activations == nullptr || count == nullptr) return E_POINTER;
  if (w.mediaDepth == 0) w.misuse.push_back("MFTEnumEx before MFStartup");

  ScriptedEnumeration answer;
  if (w.script) {
    answer = std::move(*w.script);
    w.script.reset();
  } else {
    answer = searchRegistry(category, inputType, outputType);
  }
  if (answer.array == ArrayOut::untouched) return answer.result;

  *count = static_cast<UINT32>(answer.slots.size());
  *activations = nullptr;
  if (answer.array == ArrayOut::null) return answer.result;

  auto block = std::make_unique<IMFActivate*[]>(answer.slots.size());
  for (std::size_t i = 0; i < answer.slots.size(); ++i) {
    if (answer.slots[i].null) continue;
    w.objects.push_back(std::make_unique<Activation>(i, answer.slots[i]));
    block[i] = w.objects.back().get();
  }
  *activations = block.get();
  w.blocks.push_back(std::move(block));
  return answer.result;
}
