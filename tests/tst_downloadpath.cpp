// The names and paths of a download: the bare name offered to the save dialog, and the
// directory and file name taken from the path chosen there.
#include <DownloadPath.h>

#include <QtTest>

// Qt Test runs each test once for every row that the slot of the same name with "_data" adds, so a
// new case needs only a new row. The two tests expect different rules: bareFileName() has to
// produce a usable name from any suggestion, while split() may refuse a path.
class TestDownloadPath : public QObject
{
    Q_OBJECT

private slots:
    void bareFileName_data();
    void bareFileName();
    void split_data();
    void split();
};

void TestDownloadPath::bareFileName_data()
{
    // QFETCH finds columns by these names and types, and the values in a row follow the order in
    // which the columns are added.
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("bare");

    QTest::newRow("plain name") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
    QTest::newRow("two suffixes") << QStringLiteral("archive.tar.gz") << QStringLiteral("archive.tar.gz");
    QTest::newRow("no dot") << QStringLiteral("README") << QStringLiteral("README");
    // A dot at the end or the start is part of the name and has to survive; only the exact names
    // "." and ".." are replaced, further down.
    QTest::newRow("trailing dot") << QStringLiteral("notes.") << QStringLiteral("notes.");
    QTest::newRow("dot file") << QStringLiteral(".bashrc") << QStringLiteral(".bashrc");
    QTest::newRow("blanks inside") << QStringLiteral("my report (1).pdf") << QStringLiteral("my report (1).pdf");
    // Folders are dropped, not resolved: only what follows the last separator is kept.
    QTest::newRow("climbs out") << QStringLiteral("../../x.txt") << QStringLiteral("x.txt");
    QTest::newRow("into a subfolder") << QStringLiteral("a/b.txt") << QStringLiteral("b.txt");
    QTest::newRow("absolute") << QStringLiteral("/etc/evil.txt") << QStringLiteral("evil.txt");
    // In a suggested name the backslash separates as the slash does, also on systems where it is
    // an ordinary character. The split() rows expect the opposite.
    QTest::newRow("backslash") << QStringLiteral("dir\\evil.txt") << QStringLiteral("evil.txt");
    QTest::newRow("backslashes climb out") << QStringLiteral("..\\..\\evil.txt") << QStringLiteral("evil.txt");
    QTest::newRow("drive path") << QStringLiteral("C:\\Windows\\evil.dll") << QStringLiteral("evil.dll");
    // The last separator of either kind decides: cutting at the backslash alone would leave
    // "b/c.txt".
    QTest::newRow("mixed separators") << QStringLiteral("a\\b/c.txt") << QStringLiteral("c.txt");
    // From here on no usable name is left, and the fixed name "download" is expected instead.
    QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("download");
    QTest::newRow("current") << QStringLiteral(".") << QStringLiteral("download");
    QTest::newRow("empty") << QString() << QStringLiteral("download");
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("download");
    QTest::newRow("ends in a separator") << QStringLiteral("folder/") << QStringLiteral("download");
    // Checks the order of the steps: the folder goes first, and the ".." that remains must still
    // be recognised.
    QTest::newRow("parent after a folder") << QStringLiteral("a/..") << QStringLiteral("download");
    QTest::newRow("parent after a backslash") << QStringLiteral("a\\..") << QStringLiteral("download");
}

void TestDownloadPath::bareFileName()
{
    QFETCH(QString, suggested);
    QFETCH(QString, bare);
    QCOMPARE(DownloadPath::bareFileName(suggested), bare);
}

void TestDownloadPath::split_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");

    // The drive and share rows hold on every platform the test runs on, so the split has to work
    // on the text alone.
    QTest::newRow("drive folder") << QStringLiteral("C:/Data/Downloads/report.pdf") << true
                                  << QStringLiteral("C:/Data/Downloads") << QStringLiteral("report.pdf");
    // The separator before the file name belongs to neither part, so the drive is left without its
    // slash.
    QTest::newRow("top of a drive") << QStringLiteral("C:/report.pdf") << true << QStringLiteral("C:")
                                    << QStringLiteral("report.pdf");
    QTest::newRow("network share") << QStringLiteral("//server/share/report.pdf") << true
                                   << QStringLiteral("//server/share") << QStringLiteral("report.pdf");
    QTest::newRow("folder") << QStringLiteral("/tmp/x/report.pdf") << true << QStringLiteral("/tmp/x")
                            << QStringLiteral("report.pdf");
    // The exception to that: the slash stays, as the directory would otherwise be empty.
    QTest::newRow("root") << QStringLiteral("/report.pdf") << true << QStringLiteral("/")
                          << QStringLiteral("report.pdf");
    QTest::newRow("dots and blanks in the name") << QStringLiteral("/tmp/my report (1).tar.gz") << true
                                                 << QStringLiteral("/tmp") << QStringLiteral("my report (1).tar.gz");
    // A path chosen in the dialog is taken literally, so the backslash stays in the file name.
    QTest::newRow("backslash is no separator") << QStringLiteral("/tmp/a\\b.txt") << true
                                               << QStringLiteral("/tmp") << QStringLiteral("a\\b.txt");
    // Refused paths from here on: each lacks a separator or a name after it. Their empty strings
    // only fill the columns, as split() returns before comparing them.
    QTest::newRow("no separator") << QStringLiteral("report.pdf") << false << QString() << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString();
    QTest::newRow("ends in a separator") << QStringLiteral("/tmp/x/") << false << QString() << QString();
    QTest::newRow("root alone") << QStringLiteral("/") << false << QString() << QString();
}

void TestDownloadPath::split()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QFETCH(QString, directory);
    QFETCH(QString, fileName);

    const std::optional<DownloadPath::Target> target = DownloadPath::split(path);
    // QCOMPARE leaves the function when it fails, so `target` is known to hold a value wherever it
    // is dereferenced below.
    QCOMPARE(target.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(target->directory, directory);
    QCOMPARE(target->fileName, fileName);
    // The balloon's title is worked out again from the path: the same name.
    QCOMPARE(DownloadPath::fileNameOf(path), fileName);
}

// Runs with a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestDownloadPath)

#include "tst_downloadpath.moc"
