// Filling, lazily expanding and refreshing result-tree nodes from fake engine properties:
// expansion survives a refresh, members are matched by position, and every change reaches
// the view as row or cell signals, never as a reset.

#include "FakeProperty.h"
#include "ui/results/ResultTree.h"
#include "ui/results/ResultTreeModel.h"
#include "ui/results/ResultTreeView.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using fake::FakeProperty;

namespace {

using Members = QList<ComPtr<FakeProperty>>;

// Builds a fake property whose type follows from its members. With none it is a "Long" leaf; with
// any it is an "Object". The helpers below therefore get expandable nodes just by passing members.
ComPtr<FakeProperty> prop(const QString& name, const QString& value, Members members = {})
{
    const QString type = members.isEmpty() ? QStringLiteral("Long") : QStringLiteral("Object");
    return FakeProperty::Make(name, type, value, std::move(members));
}

// Wraps a fake property in a fresh evaluation result that carries the tree's fields.
// FillResultNode and RefreshResultNode take their input in this form in every test.
ComPtr<IkyEvalResult> resultOf(FakeProperty* property)
{
    ComPtr<IkyEvalResult> result = NewEvalResult();
    result->AssignPropertyInfo(property->Info(ResultFieldsForTree));
    return result;
}

// obj { a, inner { x, y }, c }
ComPtr<FakeProperty> sample(int generation)
{
    // The generation number is added to every leaf value while names and shape stay the same.
    // After a refresh with sample(2), the tests can tell new values ("a2") from old ones ("a1").
    const QString g = QString::number(generation);
    return prop(QStringLiteral("obj"), QStringLiteral("{...}"),
                {prop(QStringLiteral("a"), QStringLiteral("a") + g),
                 prop(QStringLiteral("inner"), QStringLiteral("{...}"),
                      {prop(QStringLiteral("x"), QStringLiteral("x") + g), prop(QStringLiteral("y"), QStringLiteral("y") + g)}),
                 prop(QStringLiteral("c"), QStringLiteral("c") + g)});
}

// Expands a node as a user does: the members are listed, the view marks it expanded.
void expand(TResultNode* node)
{
    // Members are listed only when the node has no rows yet. A node whose rows survived a refresh
    // is just flagged again, so the tests keep comparing the same child pointers.
    if (node->Count() == 0)
        ExpandResultNode(node, node->DebugProperty().get());
    // The tests use this flag as the switch for refreshes: a refresh keeps a flagged subtree, and
    // an unflagged one is emptied (see the collapsed case below).
    node->SetExpandedFlag(true);
}

// Collects the value column of the direct children in row order. Grandchildren are not visited, so
// "inner" shows up only as its own "{...}".
QStringList values(TResultNode* node)
{
    QStringList out;
    for (int i = 0; i < node->Count(); ++i)
        out << node->Items(i)->Texts(rcValue);
    return out;
}

// Each test gets a fresh model checked by QAbstractItemModelTester. The global error hook is
// swapped for one that records messages, so a failure can be asserted instead of showing a box.
class ResultTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous hook is kept so TearDown can put it back. Otherwise a lambda holding this
        // would outlive the fixture.
        savedBox = ResultTreeErrorBox;
        ResultTreeErrorBox = [this](const QString& message) { errors << message; };
    }
    void TearDown() override { ResultTreeErrorBox = savedBox; }

    // The string is the header text of the name column.
    TResultTreeModel model{QStringLiteral("Name")};
    // Fatal mode stops the test at the first bad index, row count or signal from the model.
    // Declared after model, the tester is built after it and destroyed before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QStringList errors;
    std::function<void(const QString&)> savedBox;
};

}  // namespace

TEST_F(ResultTreeTest, FillShowsTheMarkButListsMembersOnlyOnExpansion)
{
    auto obj = sample(1);
    TResultNode* node = model.Root()->AddChild();
    FillResultNode(resultOf(obj.get()).get(), node);
    EXPECT_EQ(node->Texts(rcName), "obj");
    EXPECT_EQ(node->Texts(rcType), "Object");
    EXPECT_TRUE(node->HasChildren());
    // HasChildren is true while Count is zero: the node tells the view it can expand without
    // having built any rows.
    EXPECT_EQ(node->Count(), 0);
    EXPECT_TRUE(model.hasChildren(model.IndexOf(node)));
    EXPECT_EQ(model.data(model.IndexOf(node), IsEditedRole).toBool(), false);
    // The leaf member has no mark.
    expand(node);
    ASSERT_EQ(node->Count(), 3);
    EXPECT_FALSE(node->Items(0)->HasChildren());
    EXPECT_TRUE(node->Items(1)->HasChildren());
    EXPECT_EQ(values(node), QStringList({"a1", "{...}", "c1"}));
    // Members are asked with name, type, value and property, in radix 10.
    EXPECT_TRUE(obj->Requests.contains(QStringLiteral("members:17/10")));
}

TEST_F(ResultTreeTest, RefreshKeepsExpandedMembersAndDropsCollapsedSubtrees)
{
    auto first = sample(1);
    TResultNode* node = model.Root()->AddChild();
    FillResultNode(resultOf(first.get()).get(), node);
    expand(node);
    TResultNode* inner = node->Items(1);
    expand(inner);

    // The spies are created only now, so signals from the first fill and the expansions above do
    // not count.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto second = sample(2);
    RefreshResultNode(resultOf(second.get()).get(), node);
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(node->Count(), 3);
    EXPECT_EQ(node->Items(1), inner) << "the expanded member must be the same node";
    EXPECT_EQ(values(node), QStringList({"a2", "{...}", "c2"}));
    EXPECT_EQ(values(inner), QStringList({"x2", "y2"}));
    // The kept node now points at the new generation's member. Later expansions and refreshes read
    // from that property, not from the first one.
    EXPECT_EQ(inner->DebugProperty().get(), static_cast<IDebugProperty*>(second->Members[1].get()));
    // An in-place update means no reset and no removed rows, only dataChanged for the cells whose
    // text changed.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_GT(changed.count(), 0);

    // Collapsed by the user: its members are listed again on the next expansion.
    inner->SetExpandedFlag(false);
    // The temporary from sample(3) lives until the end of this statement, so it is alive for the
    // whole refresh.
    RefreshResultNode(resultOf(sample(3).get()).get(), node);
    // The collapsed subtree loses its rows but keeps the mark, ready to be listed again.
    EXPECT_EQ(inner->Count(), 0);
    EXPECT_TRUE(inner->HasChildren());
    EXPECT_EQ(values(node), QStringList({"a3", "{...}", "c3"}));
}

TEST_F(ResultTreeTest, MembersAreMatchedByPositionAtTheEnd)
{
    struct Case {
        int before, after;
    };
    // Four shapes: shrinking 4 to 2, growing 2 to 5, keeping 3, and emptying 3 to 0. In each, the
    // first min(before, after) rows must keep their nodes.
    for (Case c : {Case{4, 2}, Case{2, 5}, Case{3, 3}, Case{3, 0}}) {
        auto make = [](int n, const QString& tag) {
            Members members;
            for (int i = 0; i < n; ++i)
                members << prop(QStringLiteral("m%1").arg(i), tag + QString::number(i));
            return prop(QStringLiteral("list"), QStringLiteral("Array"), members);
        };
        // The fixture's model is shared by every case in the loop. Clearing it gives each case a
        // single fresh child under the root.
        model.Clear();
        TResultNode* node = model.Root()->AddChild();
        FillResultNode(resultOf(make(c.before, QStringLiteral("old")).get()).get(), node);
        expand(node);
        ASSERT_EQ(node->Count(), c.before);
        // Records the surviving node pointers: two for 4 to 2, two for 2 to 5, three for 3 to 3
        // and none for 3 to 0.
        QList<TResultNode*> kept;
        for (int i = 0; i < std::min(c.before, c.after); ++i)
            kept << node->Items(i);

        RefreshResultNode(resultOf(make(c.after, QStringLiteral("new")).get()).get(), node);
        // Placed after the refresh, the trace labels every failure below with the case it belongs
        // to.
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        ASSERT_EQ(node->Count(), c.after);
        for (int i = 0; i < c.after; ++i) {
            EXPECT_EQ(node->Items(i)->Texts(rcName), QStringLiteral("m%1").arg(i));
            EXPECT_EQ(node->Items(i)->Texts(rcValue), QStringLiteral("new%1").arg(i));
        }
        for (int i = 0; i < kept.size(); ++i)
            EXPECT_EQ(node->Items(i), kept[i]) << "surviving rows keep their nodes";
        // No members left: not expandable any more.
        if (c.after == 0)
            EXPECT_FALSE(model.hasChildren(model.IndexOf(node)));
    }
}

TEST_F(ResultTreeTest, NotAccessibleKeepsNamesTypesAndShape)
{
    auto obj = sample(1);
    TResultNode* node = model.Root()->AddChild();
    FillResultNode(resultOf(obj.get()).get(), node);
    expand(node);
    expand(node->Items(1));

    // A result with only a name and a value, and no property behind it, stands for a process that
    // can no longer be read.
    ComPtr<IkyEvalResult> gone = NewEvalResult();
    gone->SetName(QStringLiteral("obj"));
    gone->SetValue(QStringLiteral("process not accesible"));
    RefreshResultNode(gone.get(), node);

    EXPECT_EQ(node->Texts(rcValue), "process not accesible");
    EXPECT_EQ(node->Count(), 3);
    EXPECT_EQ(node->Items(1)->Count(), 2);
    // Every node down to the grandchildren takes the parent's value text and keeps its own name
    // and type, so the view keeps its shape.
    for (TResultNode* n : {node->Items(0), node->Items(1), node->Items(1)->Items(0), node->Items(1)->Items(1)}) {
        EXPECT_EQ(n->Texts(rcValue), "process not accesible");
        EXPECT_FALSE(n->Texts(rcName).isEmpty());
        EXPECT_FALSE(n->Texts(rcType).isEmpty());
    }
    EXPECT_TRUE(node->HasChildren()) << "the mark stays, so the next break can refill it";

    // The next break puts the values back into the same nodes.
    TResultNode* inner = node->Items(1);
    // Names and positions match the kept nodes, so the values go back into them instead of new
    // rows.
    RefreshResultNode(resultOf(sample(2).get()).get(), node);
    EXPECT_EQ(node->Items(1), inner);
    EXPECT_EQ(values(inner), QStringList({"x2", "y2"}));
}

// A different name means a different expression, so no member is reused. The rows are cleared and
// only the mark stays.
TEST_F(ResultTreeTest, ADifferentNameDropsTheSubtree)
{
    TResultNode* node = model.Root()->AddChild();
    FillResultNode(resultOf(sample(1).get()).get(), node);
    expand(node);
    auto other = sample(2);
    other->Name = QStringLiteral("other");
    RefreshResultNode(resultOf(other.get()).get(), node);
    EXPECT_EQ(node->Texts(rcName), "other");
    EXPECT_EQ(node->Count(), 0);
    EXPECT_TRUE(node->HasChildren());
}

TEST_F(ResultTreeTest, AFailedFetchIsReportedAndLeavesTheNodeAsFarAsItGot)
{
    TResultNode* node = model.Root()->AddChild();
    FillResultNode(resultOf(sample(1).get()).get(), node);
    expand(node);
    auto broken = sample(2);
    // The fake fails its next members request, the one the refresh makes for the expanded node.
    broken->FailMembersNext = true;
    RefreshResultNode(resultOf(broken.get()).get(), node);
    // Exactly one message: the failure is reported once, not once per member.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(node->Texts(rcValue), "{...}");
    EXPECT_EQ(node->Count(), 3);
}

TEST_F(ResultTreeTest, EditedValuesAreRedAndBold)
{
    TResultNode* node = model.Root()->AddChild();
    FillResultNode(resultOf(prop(QStringLiteral("n"), QStringLiteral("1")).get()).get(), node);
    const QModelIndex value = model.IndexOf(node, rcValue);
    // Before an edit no colour is returned, so the view's default colour applies.
    EXPECT_FALSE(model.data(value, Qt::ForegroundRole).isValid());
    node->SetIsEdited(true);
    EXPECT_EQ(model.data(value, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(model.data(value, Qt::FontRole).value<QFont>().bold());
    // Only the value column is highlighted; the name column of the same node gets no colour.
    EXPECT_FALSE(model.data(model.IndexOf(node, rcName), Qt::ForegroundRole).isValid());
    // IsEditedRole read on the name column index still gives the node's edited flag.
    EXPECT_EQ(model.data(model.IndexOf(node), IsEditedRole).toBool(), true);
}

TEST(ResultTreeView, VisibleColumnsFitThePanel)
{
    TResultTreeModel model(QStringLiteral("Expression"));
    // The list gives the design widths of the three columns, 95, 186 and 135, which add up to 416.
    TResultTreeView view(&model, {95, 186, 135});
    for (int i = 0; i < 3; ++i) {
        TResultNode* node = model.Root()->AddChild();
        node->SetTexts(rcName, QStringLiteral("watch %1").arg(i));
        node->SetTexts(rcValue, QStringLiteral("value"));
    }
    EXPECT_EQ(model.columnCount(), 3);
    view.show();
    // 600 and 900 are wider than 416 and 380 is narrower, so the columns must both shrink and grow
    // to fit.
    for (int width : {600, 380, 900}) {
        view.resize(width, 200);
        QElapsedTimer clock;
        clock.start();
        // The columns fit when the header length, the sum of the three widths and the viewport
        // width are all equal and no horizontal scrolling is left.
        auto fits = [&] {
            const int visible = view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2);
            return view.header()->length() == view.viewport()->width() && visible == view.viewport()->width() &&
                   view.horizontalScrollBar()->maximum() == 0;
        };
        // The header adjusts only after layout events have run, so the check polls for up to five
        // seconds instead of asserting right after the resize.
        while (!fits() && clock.elapsed() < 5000)
            QTest::qWait(10);
        EXPECT_TRUE(fits()) << width << ": " << view.columnWidth(0) << "+" << view.columnWidth(1) << "+"
                            << view.columnWidth(2) << " in " << view.viewport()->width() << ", scroll max "
                            << view.horizontalScrollBar()->maximum();
        // The proportions of the design stay.
        EXPECT_NEAR(double(view.columnWidth(1)) / view.columnWidth(0), 186.0 / 95, 0.1);
    }
}
