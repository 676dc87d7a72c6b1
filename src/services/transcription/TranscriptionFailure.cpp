#include "TranscriptionFailure.h"

#include "engine/EngineError.h"

namespace quenlith {

QString failureReason(const std::exception &error)
{
    const QString text = describe(error).trimmed();
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool isStop(const std::exception &error)
{
    const auto *failure = dynamic_cast<const TranscriptionError *>(&error);
    return failure && failure->cause() == TranscriptionError::Cause::Stopped;
}

bool mayComeFromTheModel(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const TranscriptionError *>(&error)) {
        switch (failure->cause()) {
        case TranscriptionError::Cause::ModelMissing:
        case TranscriptionError::Cause::NoResult:
        case TranscriptionError::Cause::EngineCrashed:
            return true;
        default:
            return false;
        }
    }
    if (const auto *engine = dynamic_cast<const EngineError *>(&error))
        return engine->kind() == EngineError::Kind::LoadFailed;
    return false;
}

} // namespace quenlith
