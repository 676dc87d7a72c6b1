#include "AppView.h"

#include "StartupStores.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "platform/Platform.h"
#include "services/TemporaryAudio.h"
#include "store/StaleLocks.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"
#include "ui/QuenlithApp.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quenlith {

AppView::AppView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QTimer::singleShot(0, this, [this] { main(); });
}

AppView::~AppView() = default;

QCoro::Task<> AppView::main()
{
    QPointer<AppView> self(this);
    try {
        WindowManager &window = Platform::windowManager();
        co_await window.waitUntilReadyToShow();
        if (!self)
            co_return;
        window.show();
        window.focus();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Window manager unavailable: %1").arg(describe(error)));
    }

    QString documents;
    try {
        documents = Platform::standardFolders().documentsFolder();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Error cleaning up lock files: %1").arg(describe(error)));
    }
    removeStaleLockFiles(documents, StoreNames::all());

    _stores = std::make_unique<StoreRegistry>(documents);
    openStoresAtStartup(*_stores);
    TemporaryAudio::removeLeftovers(*_stores);

    _root = new QuenlithApp(*_stores, this);
    layout()->addWidget(_root);
    emit started();
}

} // namespace quenlith
