#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

// Catches what this process writes to its standard output (file descriptor 1) while the
// object lives, so that a test can read the lines the client writes. Everything is passed
// on to the real standard output as it comes: the test's own report is written there too,
// and nothing is lost should the test crash.
class StandardOutputCapture : public QObject
{
    Q_OBJECT

public:
    explicit StandardOutputCapture(QObject *parent = nullptr);
    ~StandardOutputCapture() override;

    // The whole lines written so far.
    QStringList lines();
    // Those of them that begin with `prefix`.
    QStringList linesStartingWith(const QString &prefix);

private:
    void drain();

    int m_savedOutput = -1;
    int m_readEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_captured;
};
