#pragma once

#include <QStringList>
#include <QUrl>

// What the command line decides. Entries are compared whole and case-sensitively;
// the program's own path is the first entry.
class LaunchOptions
{
public:
    explicit LaunchOptions(const QStringList &arguments);

    // "--background" as the first argument after the program path hides the splash.
    bool showsSplash() const;
    // "--background" anywhere keeps the window in the tray when a page has loaded.
    bool showsWindowOnLoad() const;
    // "--gpu-test" anywhere opens the engine's GPU information page instead of the service.
    QUrl startPage() const;

private:
    QStringList m_arguments;
};
