#pragma once

#include <QWidget>

namespace quenlith {

// Shown instead of the application when start-up cannot go on (no documents
// folder to keep the records in): the reason, in plain words.
class StartupFailureScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupFailureScreen(const QString &reason, QWidget *parent = nullptr);
};

} // namespace quenlith
