#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

#include "models/rowkeeper.h"

namespace {
constexpr int sc_idRole = Qt::UserRole + 1;
} // namespace

// The row keeper over a sorting proxy, as the Library and Devices lists use it: the
// picked item's row is named again after every change of the model's rows.
class TstRowKeeper : public QObject {
    Q_OBJECT

    QStandardItemModel* m_source = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    RowKeeper* m_keeper = nullptr;

    void add(const QString& name, int id) {
        auto* item = new QStandardItem(name);
        item->setData(id, sc_idRole);
        m_source->appendRow(item);
    }

    // The row the keeper names once the model's changes have settled.
    int settledRow(QSignalSpy& settled) {
        if (settled.isEmpty() && !settled.wait(1000))
            return -2;
        return settled.takeLast().at(0).toInt();
    }

private slots:
    void init() {
        m_source = new QStandardItemModel(this);
        m_source->setItemRoleNames({{Qt::DisplayRole, "name"}, {sc_idRole, "itemId"}});
        add("b", 2);
        add("c", 3);
        add("d", 4);
        m_proxy = new QSortFilterProxyModel(this);
        m_proxy->setSourceModel(m_source);
        m_proxy->sort(0);
        m_keeper = new RowKeeper(this);
        m_keeper->setModel(m_proxy);
        m_keeper->setKeyRole(QStringLiteral("itemId"));
        QCoreApplication::sendPostedEvents(m_keeper);
    }

    void cleanup() {
        delete m_keeper;
        delete m_proxy;
        delete m_source;
    }

    // Each change of the rows moves the picked item; the keeper names where to.
    void followsThePickedItem_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("row");
        QTest::newRow("renamed to the end") << 0 << 2;
        QTest::newRow("another inserted above") << 1 << 2;
        QTest::newRow("another removed above") << 2 << 0;
        QTest::newRow("reset") << 3 << 1;
    }

    void followsThePickedItem() {
        QFETCH(int, change);
        QFETCH(int, row);
        m_keeper->pickRow(1);
        QCOMPARE(m_keeper->key(), QVariant(3));
        QSignalSpy settled(m_keeper, &RowKeeper::settled);
        switch (change) {
        case 0:
            m_source->item(1)->setText(QStringLiteral("z"));
            break;
        case 1:
            add("a", 1);
            break;
        case 2:
            m_source->removeRow(0);
            break;
        default:
            m_proxy->setSourceModel(nullptr);
            m_proxy->setSourceModel(m_source);
            break;
        }
        // Rows reported before the change settles do not name what was picked.
        m_keeper->pickRow(0);
        QCOMPARE(settledRow(settled), row);
        QCOMPARE(m_keeper->key(), QVariant(3));
        QCOMPARE(m_proxy->index(row, 0).data(sc_idRole), QVariant(3));
    }

    void goneItemNamesNoRow() {
        m_keeper->pickKey(3);
        QSignalSpy settled(m_keeper, &RowKeeper::settled);
        m_source->removeRow(1);
        QCOMPARE(settledRow(settled), -1);
    }

    void nothingPickedNothingNamed() {
        m_keeper->pickRow(7);
        QVERIFY(!m_keeper->key().isValid());
        QSignalSpy settled(m_keeper, &RowKeeper::settled);
        add("a", 1);
        QCoreApplication::sendPostedEvents(m_keeper);
        QCOMPARE(settled.count(), 0);
        QCOMPARE(m_keeper->rowOf(4), 3);
        QCOMPARE(m_keeper->rowOf(9), -1);
    }
};

QTEST_GUILESS_MAIN(TstRowKeeper)
#include "tst_rowkeeper.moc"
