#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPropertyAnimation;

namespace quenlith {
class BatchTimeEstimate;
class Records;
class TranscriptionService;
} // namespace quenlith
namespace quenlith::library {
class LibraryState;
}
namespace quenlith::runs {
class WorkGate;
}
namespace quenlith::status {
class PageStatus;
}

namespace quenlith::page {

// The bar along the bottom of the workspace: what is going on (left), the
// file being transcribed with the batch's progress (centre) and the number
// of files in the project (right). Shown while a batch runs or once a
// transcript is stored; its height animates.
class HomeStatusBar : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        const status::PageStatus &status;
        const library::LibraryState &library;
        const runs::WorkGate &gate;
        const TranscriptionService &service;
        const Records &records;
        const BatchTimeEstimate &estimate;
    };
    explicit HomeStatusBar(const Parts &parts, QWidget *parent = nullptr);

    QString leftText() const;
    QString centreText() const;
    QString rightText() const;
    bool isShown() const { return _shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    Parts _parts;
    QLabel *_left;
    QLabel *_centre;
    QProgressBar *_progress;
    QLabel *_eta;
    QLabel *_right;
    QPropertyAnimation *_height;
    QTimer _etaTicker; // the estimate moves with time, between the service's reports
    bool _shown = false;
};

} // namespace quenlith::page
