#pragma once

#include "ui/page/HomeServices.h"

#include <QWidget>

class QVBoxLayout;

namespace quenlith {

class Records;
class AppInitializer;
class StoreProblemBanner;
class StoreRepairBanner;

// The root of the application's screens: theme, the strips about the record
// stores, then the first-run gate.
class QuenlithApp : public QWidget {
    Q_OBJECT
public:
    QuenlithApp(Records &records, HomeServicesFactory services, QWidget *parent = nullptr);

    AppInitializer *gate() const { return _gate; }

    // Shows what the registry knows now: the stores that could not be opened
    // and those repaired. A store that opened since leaves the strip, and the
    // main page reads its records again.
    void showStoreProblems();

private:
    Records &_records;
    QVBoxLayout *_column = nullptr;
    StoreProblemBanner *_problems = nullptr;
    StoreRepairBanner *_repairs = nullptr;
    AppInitializer *_gate = nullptr;
};

} // namespace quenlith
