#pragma once

#include "InfoScreenFrame.h"

namespace quenlith {

// Six illustrated steps from adding media to exporting a transcript.
class HowToTranscribeScreen : public InfoScreenFrame {
    Q_OBJECT
public:
    explicit HowToTranscribeScreen(QWidget *parent = nullptr);
};

} // namespace quenlith
