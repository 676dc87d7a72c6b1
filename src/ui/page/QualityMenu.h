#pragma once

#include "core/SpeechModel.h"

#include <QComboBox>
#include <functional>

namespace quenlith::page {

// The speech-model quality choice. Closed, it shows the quality's name; its
// list says what each one is: the model, its size and whether it is already
// on this computer or is a download (looked at each time the list opens).
class QualityMenu : public QComboBox {
    Q_OBJECT
public:
    using OnDisk = std::function<bool(SpeechModel)>;
    explicit QualityMenu(OnDisk onDisk, QWidget *parent = nullptr);

    // "base model · ~140 MB · on this computer" or "… · ~140 MB download".
    QString detail(SpeechModel model) const;
    // Brings the items' details up to date (also done as the list opens).
    void refreshDetails();

    void showPopup() override;

private:
    OnDisk _onDisk;
};

} // namespace quenlith::page
