/*
 * Fills a temporary folder with links named after commands, all leading to one recording script,
 * and reads back its log. Both install functions put the folder first on PATH and pass the log's
 * path in ULVO_STUB_LOG.
 */
#include "CommandStubs.h"

#include <QFile>

CommandStubs::CommandStubs(const QStringList &names)
{
    const QString stub = QStringLiteral(ULVOCHAT_SOURCE_DIR "/tests/fixtures/recording-stub.sh");
    for (const QString &name : names)
        QFile::link(stub, m_dir.filePath(name));
}

void CommandStubs::install(QProcessEnvironment &environment) const
{
    const QString path = environment.value(QStringLiteral("PATH"));
    // The old PATH stays behind the folder, so commands without a stub are still found.
    environment.insert(QStringLiteral("PATH"), directory() + QLatin1Char(':') + path);
    environment.insert(QStringLiteral("ULVO_STUB_LOG"), logFile());
}

void CommandStubs::installInThisProcess() const
{
    qputenv("PATH", QFile::encodeName(directory()) + ':' + qgetenv("PATH"));
    qputenv("ULVO_STUB_LOG", QFile::encodeName(logFile()));
}

QStringList CommandStubs::calls() const
{
    QFile log(logFile());
    // A log that cannot be opened, as when none exists yet, counts as no calls.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
