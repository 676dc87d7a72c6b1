/*
 * Holds one process-wide registry of shared platform services. Each registerX replaces the stored
 * pointer. Each getter returns a reference, or throws a Failure when nothing is registered, and
 * reset empties every slot. Services must therefore be registered before the first getter call.
 */
#include "Platform.h"

#include "core/Failure.h"

namespace quenlith {

namespace {

struct Registry {
    std::shared_ptr<AudioOutput> audioOutput;
    std::shared_ptr<FfmpegRunner> ffmpegRunner;
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<AudioPlayerFactory> audioPlayerFactory;
    std::shared_ptr<StandardFolders> standardFolders;
    std::shared_ptr<ScreenInfo> screenInfo;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<Appearance> appearance;
    std::shared_ptr<MessageDialogs> messageDialogs;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<DesktopNotifier> desktopNotifier;
    std::shared_ptr<ProgramLauncher> programLauncher;
    std::shared_ptr<IncomingFiles> incomingFiles;
};

Registry &registry()
{
    // A function-local static, built on first use, so its construction does not depend on the
    // order in which other static objects are initialised.
    static Registry instance;
    return instance;
}

template <typename T>
T &required(const std::shared_ptr<T> &service, const char *name)
{
    // With no service the message names the type, for example "Platform service not registered:
    // Clock".
    if (!service)
        throw Failure(QStringLiteral("Platform service not registered: %1").arg(QLatin1String(name)));
    return *service;
}

} // namespace

// Each use defines a register function that stores the pointer and a getter that passes the type's
// name, stringised by #Type, to required().
#define QUENLITH_PLATFORM_SERVICE(Type, field, Register, Get)                                       \
    void Platform::Register(std::shared_ptr<Type> service) { registry().field = std::move(service); } \
    Type &Platform::Get() { return required(registry().field, #Type); }

QUENLITH_PLATFORM_SERVICE(AudioOutput, audioOutput, registerAudioOutput, audioOutput)
QUENLITH_PLATFORM_SERVICE(FfmpegRunner, ffmpegRunner, registerFfmpegRunner, ffmpegRunner)
QUENLITH_PLATFORM_SERVICE(FileChooser, fileChooser, registerFileChooser, fileChooser)
QUENLITH_PLATFORM_SERVICE(AudioPlayerFactory, audioPlayerFactory, registerAudioPlayerFactory, audioPlayerFactory)
QUENLITH_PLATFORM_SERVICE(StandardFolders, standardFolders, registerStandardFolders, standardFolders)
QUENLITH_PLATFORM_SERVICE(ScreenInfo, screenInfo, registerScreenInfo, screenInfo)
QUENLITH_PLATFORM_SERVICE(UrlOpener, urlOpener, registerUrlOpener, urlOpener)
QUENLITH_PLATFORM_SERVICE(WindowManager, windowManager, registerWindowManager, windowManager)
QUENLITH_PLATFORM_SERVICE(Appearance, appearance, registerAppearance, appearance)
QUENLITH_PLATFORM_SERVICE(MessageDialogs, messageDialogs, registerMessageDialogs, messageDialogs)
QUENLITH_PLATFORM_SERVICE(Clock, clock, registerClock, clock)
QUENLITH_PLATFORM_SERVICE(Clipboard, clipboard, registerClipboard, clipboard)
QUENLITH_PLATFORM_SERVICE(FileManager, fileManager, registerFileManager, fileManager)
QUENLITH_PLATFORM_SERVICE(DesktopNotifier, desktopNotifier, registerDesktopNotifier, desktopNotifier)
QUENLITH_PLATFORM_SERVICE(ProgramLauncher, programLauncher, registerProgramLauncher, programLauncher)
QUENLITH_PLATFORM_SERVICE(IncomingFiles, incomingFiles, registerIncomingFiles, incomingFiles)

#undef QUENLITH_PLATFORM_SERVICE

bool Platform::hasAppearance()
{
    // Lets callers test for an appearance without the throw the getter would raise.
    return bool(registry().appearance);
}

void Platform::reset()
{
    // Assigning a fresh Registry releases every held pointer; a service is destroyed unless
    // another owner still holds it.
    registry() = Registry{};
}

} // namespace quenlith
