// Fuzz target for the signature file reader and the list check.
//
// Properties checked:
//  - Parse either succeeds or throws ListSignatureError, nothing else;
//  - what it reads is written back byte for byte (one spelling per signature file);
//  - Check never accepts: the key is fixed and the input cannot hold a valid signature by it
//    over its own list (the fuzzer would have to forge Ed25519).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "resources/list_signature.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first part is the signature file, the rest the list it is checked against.
  const std::size_t cut = input.find("\n\n");
  const std::string_view sig = input.substr(0, cut == std::string_view::npos ? input.size() : cut + 1);
  const std::string_view list = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 2);
  try {
    const Shell::ListSignature read = Shell::ListSigning::Parse(sig);
    if (Shell::ListSigning::Format(read) != sig) Fail("read back differently", sig);
  } catch (const Shell::ListSignatureError&) {
  }
  Shell::ListPublicKey key{};
  key.fill(0x42);
  const Shell::ListSigning::Verdict verdict = Shell::ListSigning::Check(sig, list, {key}, 0, 0);
  if (verdict.accepted) Fail("accepted without a valid signature", sig);
  return 0;
}
