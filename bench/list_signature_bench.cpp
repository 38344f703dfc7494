// Checking a signed 100 000-entry resource list, beside its floor: hashing the list text once
// more (MD5, as the update flow already does for its digest). The check verifies an Ed25519
// signature over the signature header and the list's bytes.
//
//   HashList        Util::md5 of the list text
//   CheckSignature  ListSigning::Check of the signature file against the list text
// scripts/bench prints CheckSignature / HashList.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "resources/list_signature.h"
#include "resources/util_files.h"

namespace {

constexpr int kEntries = 100000;

struct Fixture {
  std::string list;
  std::string signature;
  std::vector<Shell::ListPublicKey> keys;

  Fixture() {
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = fmt::format("{}/d{:02}/r{:06}.abpk", i % 3 == 0 ? "3dmodel" : "ui", i % 100, i);
      list += fmt::format("{}|{}|{}\n", name, Shell::Util::md5(name), 1000 + i % 5000);
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) throw std::runtime_error("key");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, &EVP_PKEY_free);
    Shell::ListPublicKey pub{};
    std::size_t length = pub.size();
    EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &length);
    keys.push_back(pub);

    Shell::ListSignature sig;
    sig.version = 42;
    sig.expires = 4102444800;  // 2100
    sig.keyId = Shell::ListSigning::KeyId(pub);
    const std::string message = Shell::ListSigning::SignedMessage(sig, list);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    sig.signature.resize(64);
    length = 64;
    if (EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), sig.signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("sign");
    }
    signature = Shell::ListSigning::Format(sig);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void HashList(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(Shell::Util::md5(f.list));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.list.size()));
}

void CheckSignature(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const Shell::ListSigning::Verdict verdict = Shell::ListSigning::Check(f.signature, f.list, f.keys, 42, 0);
    if (!verdict.accepted) state.SkipWithError(verdict.failure.c_str());
    benchmark::DoNotOptimize(verdict);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.list.size()));
}

BENCHMARK(HashList)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckSignature)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
