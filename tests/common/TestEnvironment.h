#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// A private HOME for a test executable: the settings file and the web profile land
// under it. The working directory becomes the source tree, which holds ui/ and lib/.
// Made before the application object, so that Qt reads the new places.
class TestEnvironment
{
public:
    TestEnvironment();

    QString home() const { return m_home.path(); }
    // The settings file the client writes under this HOME.
    QString settingsFile() const;

    // The variables that make `home` a private HOME (its runtime folder is made here),
    // and the settings file the client writes under it: for this process and for the
    // client started as a process alike.
    static QList<QPair<QString, QString>> homeVariables(const QString &home);
    static QString settingsFileUnder(const QString &home);

private:
    QTemporaryDir m_home;
};

// main() for a test class that needs a private HOME and a running QApplication.
#define ULVO_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        QApplication app(argc, argv);                                                              \
        TestClass test(environment);                                                               \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
