// review-bench: opening a long transcript in the review pane, and finding in it.
//   review-bench [LINES]
// Stores a transcript of LINES lines (a 3-hour lecture has several thousand)
// for one file, lists it on an offscreen main page and prints
//   <seconds to open and paint it> <dataChanged ranges> <rows they cover> <slowest find keystroke, seconds>
// the middle two for one position report that moves the highlighted row; the
// last for typing a word into the find bar, each keystroke until repainted.
#include "core/FileKey.h"
#include "services/records/RecordKeys.h"
#include "BenchPage.h"
#include "ui/runs/FileOpening.h"
#include "ui/review/ReviewPane.h"
#include "ui/review/FindBar.h"
#include "ui/review/ReviewFrame.h"
#include "ui/review/ReviewState.h"
#include "ui/review/TranscriptRowsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>

#include <cstdio>

using namespace quenlith;
using namespace quenlith::test;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    BenchPage bench;
    StoreRegistry &stores = bench.stores;
    const QString root = bench.root();
    const QString file = root + "/lecture.mp3";
    QDir().mkpath(root);
    writeAll(file, "");
    QString transcript = QStringLiteral("File Name: lecture.mp3\nTimestamp: 2026-01-15 10:00:00\n\n");
    for (int i = 0; i < lines; ++i) {
        const int second = i * 2;
        transcript += QStringLiteral("[%1:%2:%3] Sentence %4 of a long recorded lecture on the history of mathematics.\n")
                          .arg(second / 3600, 2, 10, QLatin1Char('0'))
                          .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(second % 60, 2, 10, QLatin1Char('0'))
                          .arg(i + 1);
    }
    stores.find(StoreNames::kFileMetadata)->put(RecordKeys::duration(getFileKey(file)), QString::number(lines * 2.0));
    stores.find(StoreNames::kTranscriptions)->put(getFileKey(file), transcript);

    bench.show();
    page::HomePage &page = *bench.page;
    bench.addFolder(root, 1);

    auto *review = page.findChild<review::ReviewPane *>();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(page.opening().openFile(file));
    review->repaint();
    const double opened = double(timer.nsecsElapsed()) / 1e9;
    if (review->frame()->rows()->model()->rowCount() != lines) {
        std::fprintf(stderr, "expected %d rows, got %d\n", lines, review->frame()->rows()->model()->rowCount());
        return 1;
    }

    // One position report that moves the highlight from one row to the next.
    QAbstractItemModel *rows = review->frame()->rows()->model();
    page.review().setActiveRow(lines / 2); // the middle row
    int ranges = 0;
    int covered = 0;
    const QMetaObject::Connection counting =
        QObject::connect(rows, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
            ++ranges;
            covered += to.row() - from.row() + 1;
        });
    page.review().setActiveRow(lines / 2 + 1);
    QObject::disconnect(counting);

    // The find bar: a word typed a letter at a time, each keystroke searched,
    // painted and its current match shown.
    review->frame()->openFind();
    QLineEdit *field = review->frame()->findBar()->field();
    double slowest = 0.0;
    QString typed;
    for (const QChar letter : QStringLiteral("mathematics")) {
        typed += letter;
        timer.restart();
        field->setText(typed);
        review->repaint();
        slowest = std::max(slowest, double(timer.nsecsElapsed()) / 1e9);
    }

    std::printf("%.4f %d %d %.4f\n", opened, ranges, covered, slowest);
    return 0;
}
