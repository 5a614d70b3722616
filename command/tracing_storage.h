// The tracing layer behind discctl's --trace: each request in the trace's text form
// (command/trace.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

#include "command/storage.h"
#include "command/trace.h"

namespace vrx {

// A storage system in front of another that writes one trace line per request to `out`
// (flushed at once, so a trace ends where a hang or crash happened) and passes everything on
// unchanged. Both must outlive it.
class TracingStorage final : public StorageSystem {
public:
    TracingStorage(StorageSystem& inner, std::ostream& out) : inner_(inner), out_(out) {}

    NativeHandle Open(const std::string& path, DeviceAccess access) override;
    bool Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize) override;
    void Close(NativeHandle handle) override;
    void Pause(std::chrono::milliseconds duration) override { inner_.Pause(duration); }
    std::chrono::milliseconds SteadyTime() const override { return inner_.SteadyTime(); }
    OpenFailure LastOpenFailure() const override { return inner_.LastOpenFailure(); }
    RequestFailure LastRequestFailure() const override { return inner_.LastRequestFailure(); }
    int LastOpenError() const override { return inner_.LastOpenError(); }

private:
    static TraceEntry EntryFor(const std::string& path);
    TraceEntry EntryFor(NativeHandle handle) const;
    void Write(const TraceEntry& entry);

    StorageSystem& inner_;
    std::ostream& out_;
    std::map<NativeHandle, std::string> paths_;
};

}  // namespace vrx
