#include "emu/ring_door.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace vrx::emu {

namespace {

// Answers one served command into the ring.
void Answer(Ring& ring, const RingCommand& command, const Served& served) {
    RingAnswer answer;
    answer.status = served.status;
    answer.sense = served.sense;
    if (served.entry.direction == DataDirection::In) {
        // The kernel takes a read length of 0 for "all of it" and copies the whole data area,
        // which still holds an earlier command's bytes: what the drive did not send goes as
        // zeros.
        std::vector<std::uint8_t> whole = served.dataIn;
        whole.resize(std::max<std::size_t>(whole.size(), command.DataLength()), 0);
        ring.WriteData(command, whole);
        answer.readLength = static_cast<std::uint32_t>(served.dataIn.size());
    } else if (!served.dataIn.empty()) {
        ring.WriteData(command, served.dataIn);
    }
    ring.Complete(command, answer);
}

}  // namespace

void ServeRing(UioRing& uio, DriveModel& model, const RingDoorOptions& options, const DoorControl& control) {
    Ring& ring = uio.Commands();
    bool gone = false, unlinked = false;
    while (!control.stopRequested()) {
        control.between();
        Translator& translator = model.Commands();
        TraceLog& log = model.Log();
        bool answered = false;
        while (auto command = ring.Next()) {
            if (command->cdb.empty()) {  // an entry kind this side does not know
                RingAnswer unknown;
                unknown.unknownOperation = true;
                ring.Complete(*command, unknown);
                answered = true;
                continue;
            }
            std::vector<std::uint8_t> out(command->DataLength());
            ring.ReadData(*command, out);
            if (!gone && translator.Gone(control.now())) {
                gone = true;
                std::cerr << "vrx-emu: the drive dropped off the bus\n";
            }
            // The drive has left: what is still queued for it finds no logical unit.
            const Served served = gone ? translator.ServeGone(command->cdb)
                                       : translator.Serve(command->cdb, out, static_cast<std::uint32_t>(out.size()),
                                                          control.now());
            if (served.holdForever || served.holdFor) {
                TraceEntry held = served.entry;
                held.kind = TraceEntry::Kind::Failed;
                held.fault = served.holdForever ? "held: never answered" : "held: answered late";
                log.Write(held);
                if (answered) uio.Notify();
                answered = false;
                if (served.holdForever) {
                    // A drive that never finishes a command answers nothing after it either.
                    while (!control.stopRequested()) ::pause();
                    return;
                }
                const auto until = std::chrono::steady_clock::now() + *served.holdFor;
                while (!control.stopRequested() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            log.Write(served.entry);
            Answer(ring, *command, served);
            answered = true;
        }
        if (answered) uio.Notify();
        if (gone && !unlinked && !options.lunLink.empty()) {
            // Removing the logical unit waits for its commands to finish, so not on this thread.
            unlinked = true;
            std::thread([link = options.lunLink] { ::unlink(link.c_str()); }).detach();
        }
        if (control.stopRequested()) break;
        uio.Wait();
    }
}

}  // namespace vrx::emu
