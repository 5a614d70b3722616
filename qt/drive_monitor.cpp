/*
 * Turns udev events on SCSI generic nodes into drivesChanged, within the Qt event loop. The
 * constructor makes the context, the monitor and the notifier in that order and stops at the first
 * failure, so a null notifier means nothing is watched. Once the socket is readable, readEvents
 * drains it and emits at most one signal.
 */
#include "qt/drive_monitor.h"

#include <libudev.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace vrx::qt {

bool ChangesDriveList(std::string_view subsystem, std::string_view action) {
    return subsystem == "scsi_generic" && (action == "add" || action == "remove" || action == "change");
}

UdevDriveMonitor::UdevDriveMonitor(QObject* parent) : DriveMonitor(parent) {
    udev_ = udev_new();
    if (!udev_) return;
    // udev's control socket is there while udev runs.
    const char* source = ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    monitor_ = udev_monitor_new_from_netlink(udev_, source);
    // The filter must be in place before receiving starts, or events of other subsystems could
    // already be queued.
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "scsi_generic", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0)
        return;
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevDriveMonitor::readEvents);
}

UdevDriveMonitor::~UdevDriveMonitor() {
    // The notifier goes first, because it watches the socket that belongs to the monitor.
    delete notifier_;
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

void UdevDriveMonitor::readEvents() {
    // Everything waiting now, one signal for all of it. The socket is non-blocking: the loop
    // ends when it is empty.
    bool changed = false;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* subsystem = udev_device_get_subsystem(device);
        const char* action = udev_device_get_action(device);
        // udev may give null for either, and a string_view must not be made from null.
        changed = changed || ChangesDriveList(subsystem ? subsystem : "", action ? action : "");
        udev_device_unref(device);
    }
    if (changed) emit drivesChanged();
}

}  // namespace vrx::qt
