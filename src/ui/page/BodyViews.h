#pragma once

#include <QWidget>

namespace quenlith::page {

// The page body while the engine is being prepared.
class InitializingView : public QWidget {
    Q_OBJECT
public:
    explicit InitializingView(QWidget *parent = nullptr);
};

// The page body when preparing the engine failed, or when building the page
// failed: the error, a restart notice when it calls for one, and a button
// that tries again.
class FailureView : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        Initialization, // "Failed to initialize", "Retry"
        Build,          // "Something went wrong", "Restart App"
    };
    FailureView(Kind kind, const QString &error, QWidget *parent = nullptr);

signals:
    void retryRequested();
};

} // namespace quenlith::page
