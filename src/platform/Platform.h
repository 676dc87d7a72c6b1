#pragma once

#include "Appearance.h"
#include "AudioOutput.h"
#include "AudioPlayer.h"
#include "Clipboard.h"
#include "Clock.h"
#include "DesktopNotifier.h"
#include "FfmpegRunner.h"
#include "FileChooser.h"
#include "FileManager.h"
#include "IncomingFiles.h"
#include "MessageDialogs.h"
#include "ProgramLauncher.h"
#include "ScreenInfo.h"
#include "StandardFolders.h"
#include "UrlOpener.h"
#include "WindowManager.h"

#include <memory>

namespace quenlith {

// The platform services the application logic calls. The host registers the
// real ones at start; tests register fakes. This is the only process-wide state.
class Platform {
public:
    static void registerAudioOutput(std::shared_ptr<AudioOutput> service);
    static void registerFfmpegRunner(std::shared_ptr<FfmpegRunner> service);
    static void registerFileChooser(std::shared_ptr<FileChooser> service);
    static void registerAudioPlayerFactory(std::shared_ptr<AudioPlayerFactory> service);
    static void registerStandardFolders(std::shared_ptr<StandardFolders> service);
    static void registerScreenInfo(std::shared_ptr<ScreenInfo> service);
    static void registerUrlOpener(std::shared_ptr<UrlOpener> service);
    static void registerWindowManager(std::shared_ptr<WindowManager> service);
    static void registerAppearance(std::shared_ptr<Appearance> service);
    static void registerMessageDialogs(std::shared_ptr<MessageDialogs> service);
    static void registerClock(std::shared_ptr<Clock> service);
    static void registerClipboard(std::shared_ptr<Clipboard> service);
    static void registerFileManager(std::shared_ptr<FileManager> service);
    static void registerDesktopNotifier(std::shared_ptr<DesktopNotifier> service);
    static void registerProgramLauncher(std::shared_ptr<ProgramLauncher> service);
    static void registerIncomingFiles(std::shared_ptr<IncomingFiles> service);

    // Each throws a Failure naming the service when nothing is registered.
    static AudioOutput &audioOutput();
    static FfmpegRunner &ffmpegRunner();
    static FileChooser &fileChooser();
    static AudioPlayerFactory &audioPlayerFactory();
    static StandardFolders &standardFolders();
    static ScreenInfo &screenInfo();
    static UrlOpener &urlOpener();
    static WindowManager &windowManager();
    static Appearance &appearance();
    static MessageDialogs &messageDialogs();
    static Clock &clock();
    static Clipboard &clipboard();
    static FileManager &fileManager();
    static DesktopNotifier &desktopNotifier();
    static ProgramLauncher &programLauncher();
    static IncomingFiles &incomingFiles();
    static bool hasAppearance();

    // Forgets every registration (tests).
    static void reset();
};

} // namespace quenlith
