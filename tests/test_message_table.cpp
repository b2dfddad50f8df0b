// The message table: its rows where their names say, and lookups outside it.

#include "message_table.h"

#include <QTest>

class MessageTableTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsWhereTheirNamesSay_data();
    void rowsWhereTheirNamesSay();
    void lookupsOutsideTheTable();
};

void MessageTableTest::rowsWhereTheirNamesSay_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("english");
    // Both ends and the middle, so that a row out of its place shows; the first two are
    // made of more than one piece.
    QTest::newRow("footer") << int(MessageRow::Footer)
                            << "VANTREL Technology Corp.   " + MakersWebAddress;
    QTest::newRow("caption, with the version") << int(MessageRow::Caption)
                                               << "VANTREL TX4040 Module Config V3.20-01";
    QTest::newRow("not found") << int(MessageRow::ModuleNotFind) << "Module Not Find";
    QTest::newRow("last row") << int(MessageRow::SetBaudrate115200Error)
                              << "Set Baudrate 115200 Error";
}

void MessageTableTest::rowsWhereTheirNamesSay()
{
    QFETCH(int, row);
    QFETCH(QString, english);
    QCOMPARE(MessageTable().text(row, 0), english);
}

void MessageTableTest::lookupsOutsideTheTable()
{
    const MessageTable table;
    for (int row = 0; row < MessageTable::RowCount; ++row) {
        for (int language = 0; language < MessageTable::LanguageCount; ++language)
            QVERIFY2(!table.text(row, language).isEmpty(), qPrintable(QString::number(row)));
        QCOMPARE(table.text(row, 3), table.text(row, 0));
        QCOMPARE(table.text(row, -1), table.text(row, 0));
    }
    QCOMPARE(table.text(MessageTable::RowCount, 0), QString());
    QCOMPARE(table.text(-1, 1), QString());
}

QTEST_GUILESS_MAIN(MessageTableTest)
#include "test_message_table.moc"
