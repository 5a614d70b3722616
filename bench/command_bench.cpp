// What the command layer costs per command over the bare storage seam.
//
// "Seam" rows call StorageSystem::Control directly with a ready block; "IssueCommand" rows
// send the same command through the command layer. Each pair runs on a storage system that
// answers at once (only our layer's cost) and on the simulated drive.
#include <benchmark/benchmark.h>

#include <cstring>

#include "command/commands.h"
#include "command/passthrough.h"
#include "command/storage.h"
#include "sim/sim.h"

namespace {

using namespace vrx;

// Answers every request with status 0 and does nothing else.
class InstantStorage final : public StorageSystem {
public:
    NativeHandle Open(const std::string&, DeviceAccess) override { return 1; }
    bool Control(NativeHandle, std::uint32_t, void* in, std::uint32_t, void*, std::uint32_t) override {
        benchmark::DoNotOptimize(in);
        return true;
    }
    void Close(NativeHandle) override {}
    void Pause(std::chrono::milliseconds) override {}
};

PassThroughBlock ReadyBlock(const CommandRequest& r, void* data) {
    PassThroughBlock block;
    FillPassThroughBlock(block, r.cdb, r.direction, r.length, data, std::chrono::seconds(360));
    return block;
}

template <typename Storage>
struct Rig {
    Storage storage;
    StorageScope scope{storage};
    Rig() {
        if constexpr (std::is_same_v<Storage, sim::Computer>) {
            storage.KeepTrace(false);
            storage.AttachVrx('E');
        }
        OpenDrive('E');
        StopDisc();  // past the power-on unit attention
    }
};

template <typename Storage>
void Seam(benchmark::State& state) {
    Rig<Storage> rig;
    std::array<std::uint8_t, 256> data{};
    const CommandRequest r = request::ReadFeatureState();
    const NativeHandle h = CurrentDriveTarget().command.Get();
    for (auto _ : state) {
        PassThroughBlock block = ReadyBlock(r, data.data());
        benchmark::DoNotOptimize(
            rig.storage.Control(h, kIoctlScsiPassThroughDirect, &block, sizeof block, &block, sizeof block));
    }
}

template <typename Storage>
void Issue(benchmark::State& state) {
    Rig<Storage> rig;
    std::array<std::uint8_t, 256> data{};
    const CommandRequest r = request::ReadFeatureState();
    for (auto _ : state) benchmark::DoNotOptimize(IssueCommand(r, data.data()));
}

// One click on the Setting page: four setting commands (five CDBs), then five reads.
template <typename Storage>
void SettingApplyAndRefresh(benchmark::State& state) {
    Rig<Storage> rig;
    const DriveSettings settings{QuietMode::Performance, ExactRipMode::Master, true, false};
    for (auto _ : state) {
        ApplySettings(settings, false);
        FeatureState s;
        for (int i = 0; i < 5; ++i) ReadFeatureState(s);
        benchmark::DoNotOptimize(s);
    }
    state.counters["commands"] = 11;
}

BENCHMARK(Seam<InstantStorage>)->Name("Seam/instant");
BENCHMARK(Issue<InstantStorage>)->Name("IssueCommand/instant");
BENCHMARK(Seam<sim::Computer>)->Name("Seam/simulated-drive");
BENCHMARK(Issue<sim::Computer>)->Name("IssueCommand/simulated-drive");
BENCHMARK(SettingApplyAndRefresh<InstantStorage>)->Name("SettingApplyAndRefresh/instant");
BENCHMARK(SettingApplyAndRefresh<sim::Computer>)->Name("SettingApplyAndRefresh/simulated-drive");

}  // namespace

BENCHMARK_MAIN();
