// discpop on Linux: a notification-area icon (QSystemTrayIcon: StatusNotifierItem where the
// desktop has it, the X11 system tray otherwise) whose menu holds Eject and Exit, with the
// texts of the Windows discpop's menu. No window, no message; Eject takes the Windows
// discpop's steps (qt/tray_eject.h) and holds the event loop while it works, as there.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/storage.h"
#include "qt/texts.h"

class QAction;
class QLockFile;
class QMenu;
class QString;
class QSystemTrayIcon;

namespace discpop {

class Tray final : public QObject {
    Q_OBJECT
public:
    // `drivePaths` lists the device paths to search, asked anew at every Eject; the commands go
    // to `storage`.
    Tray(vrx::texts::Language language, std::function<std::vector<std::string>()> drivePaths,
         vrx::StorageSystem& storage, QObject* parent = nullptr);
    ~Tray() override;

    QSystemTrayIcon& Icon() const { return *icon_; }
    QMenu& Menu() const { return *menu_; }
    QAction& EjectAction() const { return *eject_; }
    QAction& ExitAction() const { return *exit_; }

signals:
    // Exit was chosen: the icon is gone; the program ends.
    void exitChosen();

private:
    std::function<std::vector<std::string>()> drivePaths_;
    vrx::StorageSystem& storage_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_;
    QAction* eject_;
    QAction* exit_;
};

// The mark of the running copy: a lock file in `folder`. Null when another live copy holds it;
// a lock left by a copy that ended without removing it is taken over.
std::unique_ptr<QLockFile> LockInstance(const QString& folder);

// The folder of the lock: the user's runtime folder ($XDG_RUNTIME_DIR), else the user's cache
// folder.
QString InstanceFolder();

}  // namespace discpop
