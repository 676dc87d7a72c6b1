#include "PrivacyPolicyScreen.h"

#include <QVBoxLayout>

namespace quenlith {

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget *parent)
    : InfoScreenFrame(QStringLiteral("Privacy Policy"), QStringLiteral("PRIVACY POLICY"), parent)
{
    addGreyLine(QStringLiteral("Last Updated: January 23, 2026"));
    addSection(QStringLiteral("1."), QStringLiteral("Audio and Video Content"),
               QStringLiteral("Quenlith transcribes your recordings locally on your device with Whisper speech models. "
                              "Your audio and video files never leave your device for transcription. "
                              "We do not have access to your recordings, transcripts, or personal media."));
    addSection(QStringLiteral("2."), QStringLiteral("Local Data Storage"),
               QStringLiteral("Transcripts, summaries, translations and application settings are stored in a database "
                              "on your own device, so they stay available offline. "
                              "You can delete your local data at any time by removing files from the app queue or "
                              "clearing the app cache."));
    addSection(QStringLiteral("3."), QStringLiteral("AI Features (Summarization & Translation)"),
               QStringLiteral("Summaries and translations are produced by language models running locally on your "
                              "hardware, just like transcription. No transcript text is sent to external servers."));
    addSection(QStringLiteral("4."), QStringLiteral("Analytics and Crash Reporting"),
               QStringLiteral("Quenlith collects no analytics and sends no crash reports. What it writes about its own "
                              "work (a diagnostic log) stays on your device. The only connections it makes are the "
                              "download of a speech model from its public repository and the calls to the AI server "
                              "on your own computer."));
    addSection(QStringLiteral("5."), QStringLiteral("Third-Party Services"),
               QStringLiteral("Quenlith uses FFmpeg to process your media. It works entirely inside the application's "
                              "sandbox on your device."));
    addSection(QStringLiteral("6."), QStringLiteral("Contact Us"),
               contactHtml(QStringLiteral("If you have questions regarding this policy or your data, contact us at ")));
    body()->addStretch(1);
}

} // namespace quenlith
