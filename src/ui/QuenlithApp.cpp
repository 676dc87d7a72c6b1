/*
 * Builds the application's root widget in one margin-free column. It follows the desktop's light
 * or dark setting and applies the theme. It then places warning banners about the record stores
 * above the AppInitializer gate, and showStoreProblems keeps those banners in step with Records.
 */
#include "QuenlithApp.h"

#include "AppInitializer.h"
#include "ui/page/HomePage.h"
#include "Theme.h"
#include "platform/Platform.h"
#include "services/records/Records.h"
#include "widgets/StoreProblemBanner.h"
#include "widgets/StoreRepairBanner.h"

#include <QVBoxLayout>

namespace quenlith {

QuenlithApp::QuenlithApp(Records &records, HomeServicesFactory services, QWidget *parent)
    : QWidget(parent), _records(records)
{
    setObjectName(QStringLiteral("quenlithApp"));
    setWindowTitle(QStringLiteral("Quenlith"));
    // The appearance follows the desktop's light or dark setting.
    if (Platform::hasAppearance()) {
        Appearance &appearance = Platform::appearance();
        Theme::setDark(appearance.isDark());
        connect(&appearance, &Appearance::changed, this, [&appearance] { Theme::setDark(appearance.isDark()); });
    }
    // Needed even after setDark. setDark returns early when the appearance is unchanged, as for a
    // light desktop at start, and then nothing else would apply the palette and style sheet.
    Theme::apply();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _gate = new AppInitializer(records, std::move(services), this);
    _column->addWidget(_gate);
    showStoreProblems();
}

void QuenlithApp::showStoreProblems()
{
    // Each banner is created on first need, updated in place while problems remain, and deleted
    // once its list is empty. Deleting the null pointer is a no-op.
    if (_records.unavailable().isEmpty()) {
        delete _problems;
        _problems = nullptr;
    } else if (_problems) {
        _problems->setProblems(_records.unavailable(), _records.heldElsewhere());
    } else {
        _problems = new StoreProblemBanner(_records.unavailable(), _records.heldElsewhere(), this);
        _column->insertWidget(0, _problems);
    }
    if (_records.repairedDamage().isEmpty()) {
        delete _repairs;
        _repairs = nullptr;
    } else if (_repairs) {
        _repairs->setRepairs(_records.repairedDamage());
    } else {
        _repairs = new StoreRepairBanner(_records.repairedDamage(), this);
        // The problem banner holds index 0, so the repair banner goes right after it when both are
        // shown.
        _column->insertWidget(_problems ? 1 : 0, _repairs);
    }
    // Records of a store that opened late: the page draws them now.
    if (auto *page = qobject_cast<page::HomePage *>(_gate->currentWidget()))
        page->recordsReloaded();
}

} // namespace quenlith
