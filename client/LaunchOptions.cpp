/*
 * Answers each question by searching the stored arguments, so an unknown option is simply ignored.
 */
#include "LaunchOptions.h"

#include "ChatService.h"

namespace {
const QString backgroundOption = QStringLiteral("--background");
const QString gpuTestOption = QStringLiteral("--gpu-test");
} // namespace

LaunchOptions::LaunchOptions(const QStringList &arguments)
    : m_arguments(arguments)
{
}

bool LaunchOptions::showsSplash() const
{
    // Position matters here: prog x --background still shows the splash, while showsWindowOnLoad()
    // is false for it.
    return m_arguments.size() < 2 || m_arguments.at(1) != backgroundOption;
}

bool LaunchOptions::showsWindowOnLoad() const
{
    return !m_arguments.contains(backgroundOption);
}

QUrl LaunchOptions::startPage() const
{
    if (m_arguments.contains(gpuTestOption))
        return QUrl(QStringLiteral("chrome://gpu"));
    return ChatService::startUrl();
}
