// A simulated computer plugged in at the storage seam for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/storage.h"
#include "sim/sim.h"

namespace vrx::testing {

using sim::HexBytes;

// A device that answers from a script, then GOOD with no data.
class ScriptedDevice final : public sim::Device {
public:
    std::deque<sim::Outcome> script;
    int executed = 0;
    sim::Outcome Execute(const sim::Command&) override {
        ++executed;
        if (script.empty()) return sim::Outcome::Good();
        sim::Outcome o = script.front();
        script.pop_front();
        return o;
    }
};

class SimTest : public ::testing::Test {
protected:
    // The time-out is left as the process has it, so that a test run in a process of its
    // own sends the default, which the computer checks (360 s); the scope puts back whatever
    // a test changes.
    void SetUp() override { scopes_.push_back(std::make_unique<StorageScope>(computer)); }
    void TearDown() override {
        while (!scopes_.empty()) scopes_.pop_back();
        EXPECT_EQ(computer.OpenHandles(), 0) << "a handle was left open";
        for (const std::string& v : computer.Violations()) ADD_FAILURE() << "malformed request: " << v;
    }

    // Puts another storage system (one in front of the computer, or the platform's) in use
    // until the end of the test.
    void UseInTest(StorageSystem& storage) { scopes_.push_back(std::make_unique<StorageScope>(storage)); }

    // Attaches a scripted device at the letter and opens it.
    ScriptedDevice& OpenScripted(char letter = 'E') {
        auto device = std::make_unique<ScriptedDevice>();
        ScriptedDevice& ref = *device;
        computer.AttachDevice(letter, std::move(device));
        EXPECT_TRUE(OpenDrive(letter));
        return ref;
    }

    // A VRX-K210 at the letter, opened, with its power-on unit attention already reported.
    sim::VrxDrive& OpenVrx(char letter = 'E', sim::VrxConfig config = {}) {
        sim::VrxDrive& drive = computer.AttachVrx(letter, std::move(config));
        EXPECT_TRUE(OpenDrive(letter));
        EXPECT_TRUE(StopDisc());
        computer.ClearTrace();
        return drive;
    }

    std::vector<std::string> CdbsSent() const {
        std::vector<std::string> cdbs;
        for (const sim::TraceEntry& e : computer.Commands()) cdbs.push_back(HexBytes(e.cdb));
        return cdbs;
    }

    sim::Computer computer;

private:
    std::vector<std::unique_ptr<StorageScope>> scopes_;  // innermost last
};

}  // namespace vrx::testing
