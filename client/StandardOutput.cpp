/*
 * Writes whole lines through stdio and prepares the three standard descriptors underneath it.
 */
#include "StandardOutput.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void guardStandardStreams()
{
#ifdef Q_OS_UNIX
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // F_GETFD fails on a closed descriptor. Counting upwards keeps each lower number taken, so
        // with only 1 closed, open() returns 1.
        if (::fcntl(fd, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR); // takes the lowest free number, which is fd
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
