#include "TermsOfUseScreen.h"

#include <QVBoxLayout>

namespace quenlith {

TermsOfUseScreen::TermsOfUseScreen(QWidget *parent)
    : InfoScreenFrame(QStringLiteral("Terms & Conditions"), QStringLiteral("TERMS & CONDITIONS"), parent)
{
    addGreyLine(QStringLiteral("Effective Date: January 23, 2026"));
    addSection(QStringLiteral("1."), QStringLiteral("Acceptance of Terms"),
               QStringLiteral("By using Quenlith you accept these terms; please read them before using the app. "
                              "You may not copy or modify the app, or extract its source code."));
    addSection(QStringLiteral("2."), QStringLiteral("Description of Service"),
               QStringLiteral("Quenlith provides local, AI-powered transcription, summarization and translation of "
                              "your audio and video files."));
    addSection(QStringLiteral("3."), QStringLiteral("Data Processing and Local Execution"),
               QStringLiteral("All transcription and AI processing happens on your own hardware, and your media files "
                              "are not uploaded anywhere. Keeping your device and the app's data secure is your "
                              "responsibility."));
    addSection(QStringLiteral("4."), QStringLiteral("System Requirements"),
               QStringLiteral("Processing speed depends on your device's hardware (CPU, GPU, memory). Some functions, "
                              "such as downloading AI models, need an internet connection."));
    addSection(QStringLiteral("5."), QStringLiteral("Limitation of Liability for AI Content"),
               QStringLiteral("AI-generated summaries and translations are provided as a beta feature and may contain "
                              "inaccuracies. Dastrel is not liable for errors in them or for decisions based on them."));
    addSection(QStringLiteral("6."), QStringLiteral("Changes to These Terms"),
               QStringLiteral("We may update our Terms and Conditions from time to time. You are advised to review "
                              "this page periodically for any changes."));
    addSection(QString(), QStringLiteral("Contact Us"),
               contactHtml(QStringLiteral("If you have any questions or suggestions, do not hesitate to contact us at ")));
    body()->addStretch(1);
}

} // namespace quenlith
