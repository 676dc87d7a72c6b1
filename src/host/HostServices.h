#pragma once

class QMainWindow;

namespace quenlith {

// Registers the platform services the application calls, in this order: audio
// output, FFmpeg runner, file chooser, audio player, standard folders, screen
// information, URL opener, window manager; then appearance, message dialogs,
// clock, clipboard, file manager, desktop notifications and the program launcher.
void registerPlatformServices(QMainWindow *window);

} // namespace quenlith
