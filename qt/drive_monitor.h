// Drives that come and go: a signal whenever the system's optical drives may have changed, so
// that a program lists them again. Hot-plug reaches the programs through their event loop (the
// udev monitor's socket in a QSocketNotifier), never by polling and never on a thread.
#pragma once

#include <QObject>

#include <string_view>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace vrx::qt {

// The interface the programs listen to. Tests emit drivesChanged themselves, as a fake source
// of events; the programs get a UdevDriveMonitor.
class DriveMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A drive was plugged in or pulled out (or its SCSI generic node came or went): the
    // listener scans the drives again. Several may come for one plug; each scan stands alone.
    void drivesChanged();
};

// Whether a device event of that subsystem and action may change the list of drives: a SCSI
// generic node ("scsi_generic") added, removed or changed. The drives are reached through
// those nodes; a "change" on one comes when udev applies its rules to it again (discctl's
// package does so at install, `udevadm trigger --action=change`), which may give this user a
// drive that was listed as one it may not open. The events of their block devices (sr0, where
// a disc's coming and going is a "change" too) leave the list as it is.
bool ChangesDriveList(std::string_view subsystem, std::string_view action);

// The system's own monitor: libudev's, on the SCSI generic nodes. Where udev runs, its events
// are taken after udev has applied its rules (the node's access for the user at the computer is
// in place by then); without udev (a bare system, a container), the kernel's own.
class UdevDriveMonitor final : public DriveMonitor {
    Q_OBJECT
public:
    explicit UdevDriveMonitor(QObject* parent = nullptr);
    ~UdevDriveMonitor() override;

    // False when the system gave no monitor: the drive list then changes only when asked.
    bool watching() const { return notifier_ != nullptr; }

private:
    void readEvents();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vrx::qt
