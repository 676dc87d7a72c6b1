#pragma once

#include "InfoScreenFrame.h"

namespace quenlith {

class TermsOfUseScreen : public InfoScreenFrame {
    Q_OBJECT
public:
    explicit TermsOfUseScreen(QWidget *parent = nullptr);
};

} // namespace quenlith
