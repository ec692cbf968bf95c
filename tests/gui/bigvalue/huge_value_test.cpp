// A watch or local whose value is megabytes long: what the view paints, elides, shows in a tip
// or hands to a screen reader is cut with a mark, while editing and the node keep the value whole.

#include "ui/results/ResultTreeModel.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

struct HugeCase {
    const char* what;
    QString value;
    qsizetype limit;   // what a cell may show at most
};

QString lines(int count, int width)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QString(width, QLatin1Char('a' + i % 26)) + QLatin1Char('\n');
    return out;
}

}  // namespace

TEST(HugeResultValue, CellsAndTipsAreCutTheNodeKeepsTheWhole)
{
    const HugeCase cases[] = {
        {"one line of 2 MB", QString(2097152, QLatin1Char('x')), 400},
        {"100,000 short lines", lines(100000, 10), 20 * 260},
        {"50 lines of 100 kB", lines(50, 100000), 20 * 260},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TResultTreeModel model(QStringLiteral("Name"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        TResultNode* node = model.Root()->AddChild();
        node->SetTexts(rcName, QStringLiteral("big"));
        node->SetTexts(rcValue, c.value);
        const QModelIndex cell = model.IndexOf(node, rcValue);

        const QString shown = cell.data(Qt::DisplayRole).toString();
        EXPECT_LT(shown.size(), c.limit);
        EXPECT_TRUE(shown.startsWith(c.value.left(10)));
        EXPECT_TRUE(shown.contains(QStringLiteral("characters)"))) << shown.right(60).toStdString();
        EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString(), shown);

        const QString tip = cell.data(Qt::ToolTipRole).toString();
        EXPECT_GE(tip.size(), shown.size());
        EXPECT_LT(tip.size(), c.value.size() / 4);
        EXPECT_TRUE(tip.contains(QStringLiteral("characters)")));

        EXPECT_EQ(cell.data(Qt::EditRole).toString(), c.value);
        EXPECT_EQ(node->Texts(rcValue), c.value);
        // a short cell is not touched
        EXPECT_EQ(model.IndexOf(node, rcName).data(Qt::DisplayRole).toString(), QStringLiteral("big"));
        EXPECT_EQ(model.IndexOf(node, rcName).data(Qt::ToolTipRole).toString(), QStringLiteral("big"));
    }
}
