#pragma once

namespace quenlith {

// Prepares the platform's audio output before anything plays.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void configure() = 0;
};

} // namespace quenlith
