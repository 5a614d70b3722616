// Backend for systems without a pass-through request of ours yet: no device opens, so no
// drive is ever found. Pauses are real.
#include <thread>

#include "command/storage.h"

namespace vrx {

namespace {

class NoStorage final : public StorageSystem {
public:
    NativeHandle Open(const std::string&, DeviceAccess) override { return kNoHandle; }
    bool Control(NativeHandle, std::uint32_t, void*, std::uint32_t, void*, std::uint32_t) override {
        return false;
    }
    void Close(NativeHandle) override {}
    void Pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

StorageSystem& PlatformStorage() {
    static NoStorage storage;
    return storage;
}

}  // namespace vrx
