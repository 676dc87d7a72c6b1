#pragma once

#include "InfoScreenFrame.h"

namespace quenlith {

class PrivacyPolicyScreen : public InfoScreenFrame {
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(QWidget *parent = nullptr);
};

} // namespace quenlith
