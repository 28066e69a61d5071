#include <benchmark/benchmark.h>

#include "backend/OAuthSignature.h"
#include "backend/RequestEnvelope.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/RandomUuidGenerator.h"
#include "platform/SystemClock.h"

namespace farrowcast {
namespace {

// A first installation save: the record's ten fields, as large as any request of the app.
nlohmann::json installationFields() {
  return {{"deviceType", "linux"},
          {"deviceToken", std::string(64, 'a')},
          {"channels", {"marlune"}},
          {"installationId", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
          {"appName", "Farrowcast"},
          {"appVersion", "0.1.0"},
          {"appIdentifier", "org.farrowcast.Farrowcast"},
          {"timeZone", "Europe/Berlin"},
          {"badge", 0},
          {"localeIdentifier", "en-US"}};
}

// One attempt as the transport makes it: body, fixed headers, fresh nonce and timestamp, signature.
void BM_BuildAndSignRequest(benchmark::State& state) {
  SystemClock clock;
  RandomUuidGenerator uuids;
  LinuxDeviceInformation device;
  EnvironmentPreferredLanguages languages;
  const RequestEnvelope envelope({"abcdefghijklmnopqrstuvwxyz0123456789ABCD",
                                  "0123456789abcdefghijklmnopqrstuvwxyzABCD", "https://127.0.0.1:8443", ""},
                                 [] { return std::string("3F2504E0-4F89-41D3-9A0C-0305E82C3301"); },
                                 AppInformation::forThisBuild(), {clock, uuids, device, languages});
  const BackendCommand command("create", installationFields(), std::nullopt, uuids);
  for (auto _ : state) {
    auto request = envelope.buildRequest(command);
    benchmark::DoNotOptimize(request);
  }
}
BENCHMARK(BM_BuildAndSignRequest);

// The signature alone, with nonce and timestamp given.
void BM_SignRequest(benchmark::State& state) {
  const OAuthCredentials credentials{"abcdefghijklmnopqrstuvwxyz0123456789ABCD",
                                     "0123456789abcdefghijklmnopqrstuvwxyzABCD"};
  for (auto _ : state) {
    auto header = signRequest("https://127.0.0.1:8443/2/create", "POST", std::nullopt, credentials,
                              "6F9619FF-8B86-D011-B42D-00C04FC964FF", 1418054400);
    benchmark::DoNotOptimize(header);
  }
}
BENCHMARK(BM_SignRequest);

// The nonce's share of an attempt.
void BM_MakeUuid(benchmark::State& state) {
  RandomUuidGenerator uuids;
  for (auto _ : state) {
    auto uuid = uuids.makeUuid();
    benchmark::DoNotOptimize(uuid);
  }
}
BENCHMARK(BM_MakeUuid);

}  // namespace
}  // namespace farrowcast

BENCHMARK_MAIN();
