#include "qt/discpop_tray.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLockFile>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include "qt/qt_text.h"
#include "qt/tray_eject.h"
#include "trayeject/resource.h"

namespace discpop {

Tray::Tray(vrx::texts::Language language, std::function<std::vector<std::string>()> drivePaths,
           vrx::StorageSystem& storage, QObject* parent)
    : QObject(parent), drivePaths_(std::move(drivePaths)), storage_(storage), menu_(std::make_unique<QMenu>()) {
    using vrx::qt::QtText;
    const vrx::texts::Table& texts = vrx::texts::kDiscpopTexts;
    eject_ = menu_->addAction(QtText(vrx::texts::MenuItem(texts, IDM_EJECT, language)));
    exit_ = menu_->addAction(QtText(vrx::texts::MenuItem(texts, IDM_EXIT, language)));
    // The desktop's icon theme may draw it its own way; the program carries its own.
    QIcon own;
    for (int size : {16, 32, 48, 256}) own.addFile(QStringLiteral(":/discpop-%1.png").arg(size), QSize(size, size));
    icon_ = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral("discpop"), own), this);
    icon_->setContextMenu(menu_.get());  // the tip stays empty, and a left click does nothing
    connect(eject_, &QAction::triggered, this, [this] { EjectFirstSupported(drivePaths_(), storage_); });
    connect(exit_, &QAction::triggered, this, [this] {
        icon_->hide();
        emit exitChosen();
    });
}

Tray::~Tray() = default;

std::unique_ptr<QLockFile> LockInstance(const QString& folder) {
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("discpop.lock")));
    // Held for as long as the copy runs, however long: only a copy that is gone loses it.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

QString InstanceFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return runtime;
    // The user's own cache folder (~/.cache), not a shared temporary folder, where another user
    // could hold the mark first.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(cache);
    return cache;
}

}  // namespace discpop
