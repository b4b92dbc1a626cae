#include <QTextCodec>
#include <QtTest>

#include "utility/XmlServerParser.h"

// The server catalogue: which "web" and "ftp" elements set the addresses, in which bytes, and
// what a document without them, a broken one or a missing archive entry leaves behind.
class TestXmlServerParser : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void missingElementKeepsAddress();
    void loadMissingEntry();
    void loadShipped();
    void entityBomb();
};

namespace {

// Addresses of their own for every case; the program's instance is left alone.
class Servers : public utility::XmlServerParser {};

const char kDone[] = "^Reached end, done$";

QString xmlError(const QString& reason) {
    return QStringLiteral("^XML error: %1$").arg(QRegularExpression::escape(reason));
}

QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

} // namespace

void TestXmlServerParser::parse_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("web");
    QTest::addColumn<QByteArray>("ftp");
    QTest::addColumn<QString>("log");

    QTest::newRow("both at top")
        << QByteArray("<servers><web url=\"http://play.example\"/>"
                      "<ftp url=\"ftp://user:secret@files.example:2121\"/></servers>")
        << QByteArray("http://play.example") << QByteArray("ftp://user:secret@files.example:2121")
        << kDone;
    QTest::newRow("nested") << QByteArray("<a><b><web url=\"http://w.example\"/></b><c><d><e>"
                                          "<ftp url=\"ftp://f.example\"/></e></d></c></a>")
                            << QByteArray("http://w.example") << QByteArray("ftp://f.example")
                            << kDone;
    QTest::newRow("root is web") << QByteArray("<web url=\"http://only.example\"/>")
                                 << QByteArray("http://only.example") << QByteArray() << kDone;
    QTest::newRow("second web wins")
        << QByteArray("<s><web url=\"http://first.example\"/><ftp url=\"ftp://f.example\"/>"
                      "<x><web url=\"http://second.example\"/></x></s>")
        << QByteArray("http://second.example") << QByteArray("ftp://f.example") << kDone;
    QTest::newRow("later ftp without url empties it")
        << QByteArray("<s><ftp url=\"ftp://f.example\"/><web url=\"http://w.example\"/>"
                      "<ftp/></s>")
        << QByteArray("http://w.example") << QByteArray() << kDone;
    QTest::newRow("no ftp") << QByteArray("<s><web url=\"http://w.example\"/></s>")
                            << QByteArray("http://w.example") << QByteArray() << kDone;
    QTest::newRow("names are case-sensitive")
        << QByteArray("<s><WEB url=\"http://upper.example\"/><ftp URL=\"ftp://upper.example\"/>"
                      "<Ftp url=\"ftp://odd.example\"/></s>")
        << QByteArray() << QByteArray() << kDone;
    QTest::newRow("escaped url") << QByteArray(
                                        "<s><web url=\"http://w.example/a?b=1&amp;c=2\"/></s>")
                                 << QByteArray("http://w.example/a?b=1&c=2") << QByteArray()
                                 << kDone;
    // The expected values are written as UTF-8 bytes, not converted by the code under test.
    QTest::newRow("non-ASCII url")
        << QByteArray("<s><web url=\"http://게임.example/로그인\"/>"
                      "<ftp url=\"ftp://자료.example/Ü\"/></s>")
        << QByteArray("http://\xea\xb2\x8c\xec\x9e\x84.example/"
                      "\xeb\xa1\x9c\xea\xb7\xb8\xec\x9d\xb8")
        << QByteArray("ftp://\xec\x9e\x90\xeb\xa3\x8c.example/\xc3\x9c") << kDone;
    QTest::newRow("non-ASCII url from EUC-KR")
        << QTextCodec::codecForName("EUC-KR")->fromUnicode(
               QString::fromUtf8("<?xml version=\"1.0\" encoding=\"EUC-KR\"?>"
                                 "<s><web url=\"http://게임.example\"/></s>"))
        << QByteArray("http://\xea\xb2\x8c\xec\x9e\x84.example") << QByteArray() << kDone;
    QTest::newRow("broken off after web")
        << QByteArray("<s><web url=\"http://w.example\"/><ftp url=\"ftp://f.exa")
        << QByteArray("http://w.example") << QByteArray() << xmlError("Premature end of document.");
    QTest::newRow("empty document")
        << QByteArray() << QByteArray() << QByteArray() << xmlError("Premature end of document.");
}

void TestXmlServerParser::parse() {
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, web);
    QFETCH(QByteArray, ftp);
    QFETCH(QString, log);
    Servers servers;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(log));
    QVERIFY(servers.parse(xml));
    QCOMPARE(bytes(servers.webUrl()), web);
    QCOMPARE(bytes(servers.ftpUrl()), ftp);
}

// Addresses are not emptied before reading: one the document does not mention stays.
void TestXmlServerParser::missingElementKeepsAddress() {
    Servers servers;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(kDone));
    servers.parse("<s><web url=\"http://old.example\"/><ftp url=\"ftp://old.example\"/></s>");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(kDone));
    servers.parse("<s><web url=\"http://new.example\"/></s>");
    QCOMPARE(bytes(servers.webUrl()), QByteArray("http://new.example"));
    QCOMPARE(bytes(servers.ftpUrl()), QByteArray("ftp://old.example"));
}

void TestXmlServerParser::loadMissingEntry() {
    Servers fresh;
    QVERIFY(!fresh.load("script/no-such-servers.xml"));
    QVERIFY(fresh.webUrl().empty());
    QVERIFY(fresh.ftpUrl().empty());

    Servers known;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(kDone));
    known.parse("<s><web url=\"http://w.example\"/><ftp url=\"ftp://f.example\"/></s>");
    QVERIFY(!known.load("script/no-such-servers.xml"));
    QCOMPARE(bytes(known.webUrl()), QByteArray("http://w.example"));
    QCOMPARE(bytes(known.ftpUrl()), QByteArray("ftp://f.example"));
}

// The shipped catalogue, read through this module's archive reader as start-up does, names a
// web address that callers can append ports and paths to, and an FTP URL.
void TestXmlServerParser::loadShipped() {
    Servers servers;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(kDone));
    QVERIFY(servers.load("script/server.xml"));
    const QUrl web(QString::fromStdString(servers.webUrl()));
    QVERIFY2(web.isValid() && web.scheme().startsWith("http"), servers.webUrl().c_str());
    QCOMPARE(web.port(), -1);
    QVERIFY(!servers.webUrl().empty() && servers.webUrl().back() != '/');
    const QUrl ftp(QString::fromStdString(servers.ftpUrl()));
    QVERIFY2(ftp.isValid() && ftp.scheme() == "ftp", servers.ftpUrl().c_str());
}

// The check made before reading covers this catalogue too.
void TestXmlServerParser::entityBomb() {
    const QByteArray xml = "<!DOCTYPE s [<!ENTITY big \"" + QByteArray(4000, 'w') +
                           "\">]><s><web url=\"" + QByteArray("&big;").repeated(100000) +
                           "\"/><ftp url=\"ftp://f.example\"/></s>";
    Servers servers;
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^XML error: Entity declarations could expand"));
    QVERIFY(servers.parse(xml));
    QVERIFY(servers.webUrl().empty());
    QVERIFY(servers.ftpUrl().empty());
}

QTEST_GUILESS_MAIN(TestXmlServerParser)
#include "TestXmlServerParser.moc"
