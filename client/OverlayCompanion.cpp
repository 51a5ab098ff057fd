/*
 * Launches the check script detached, with no handle kept, so stop() has to find the processes
 * again by name.
 */
#include "OverlayCompanion.h"

#include "StandardOutput.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

void OverlayCompanion::start(const QString &datadir)
{
    const QString overlay = datadir + QStringLiteral("/overlay.py");
    if (QFileInfo::exists(overlay))
        QProcess::startDetached(QStringLiteral("python3"), {datadir + QStringLiteral("/overlaycheck.py")});
    else
        printLine(QStringLiteral("INFO: %1 not exist disabling overlay...").arg(overlay));
}

void OverlayCompanion::stop()
{
    const QString shell = QStringLiteral("/bin/sh");
    // execute() waits for the shell, so killall has returned before pkill runs.
    QProcess::execute(shell, {QStringLiteral("-c"), QStringLiteral("killall overlay.py")});
    // With -f the whole command line is matched: the script runs under python3, and its name
    // stands only among the arguments.
    QProcess::execute(shell, {QStringLiteral("-c"), QStringLiteral("pkill -9 -f overlaycheck.py")});
}
