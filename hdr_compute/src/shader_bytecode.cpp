// The two compute shaders, built into the library: SPIR-V for the Linux stand-in, cs_5_0
// bytecode from the SDK's compiler on Windows, or HLSL compiled at open where that compiler was
// missing at build time.
#include <cstdint>

#include "context.h"

#if defined(Z8_HDR_RUNTIME_HLSL)
#include <d3dcompiler.h>

#include <cstring>

#include "hlsl_sources.h"
#else
#if defined(_WIN32)
#include <windows.h>  // BYTE of the compiler's output
#endif
#include "shaderBt709.h"
#include "shaderP3.h"
#endif

namespace z8::compute {

#if defined(Z8_HDR_RUNTIME_HLSL)
HRESULT createShader(ID3D11Device* device, Shader shader, ID3D11ComputeShader** created) {
  const char* source = shader == Shader::bt709 ? hlslBt709 : hlslP3;
  const char* entry = shader == Shader::bt709 ? "convertBt709" : "convertP3";
  ID3DBlob* bytecode = nullptr;
  ID3DBlob* errors = nullptr;
  HRESULT hr =
      D3DCompile(source, std::strlen(source), entry, nullptr, nullptr, entry, "cs_5_0",
                 D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3 | D3DCOMPILE_WARNINGS_ARE_ERRORS, 0,
                 &bytecode, &errors);
  if (errors != nullptr) errors->Release();
  if (FAILED(hr)) return hr;
  hr = device->CreateComputeShader(bytecode->GetBufferPointer(), bytecode->GetBufferSize(), nullptr, created);
  bytecode->Release();
  return hr;
}
#else
HRESULT createShader(ID3D11Device* device, Shader shader, ID3D11ComputeShader** created) {
  if (shader == Shader::bt709) {
    return device->CreateComputeShader(shaderBt709, sizeof shaderBt709, nullptr, created);
  }
  return device->CreateComputeShader(shaderP3, sizeof shaderP3, nullptr, created);
}
#endif

}  // namespace z8::compute
