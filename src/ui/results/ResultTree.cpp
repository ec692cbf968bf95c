/*
 * Keeps a tree of evaluation results, with name, value and type columns, in step with debug
 * properties. FillResultNode copies one result into a node, ExpandResultNode adds one child per
 * member, and RefreshResultNode updates a node in place, descending only through expanded
 * children. Errors raised during a refresh go to the replaceable ResultTreeErrorBox, which by
 * default shows a critical message box.
 */
#include "ui/results/ResultTree.h"

#include "util/exception.h"

#include <QApplication>
#include <QMessageBox>

// RefreshResultNode checks this before calling it, so setting it to an empty function drops such
// errors silently.
std::function<void(const QString& message)> ResultTreeErrorBox = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), message, QMessageBox::Ok);
};

namespace {

void SynchronizeChildren(TResultNode* node)
{
    const ComPtr<IDebugProperty> property = node->DebugProperty();
    if (!property)
        return;
    const TEvalResultList members = GetPropertyMembers(property.get(), ResultFieldsForTree);
    const int n = int(members.size());
    const int c = node->Count();
    // The child list is first made exactly as long as the member list, dropping surplus children
    // from the end or appending blank ones. With 5 children and 3 members, children 3 and 4 are
    // deleted.
    if (n < c)
        node->DeleteChildrenFrom(n);
    for (int i = c; i < n; ++i)
        node->AddChild();
    for (int i = 0; i < n && i < node->Count(); ++i) {
        TResultNode* child = node->Items(i);
        // Expanded children are refilled and then synchronized in turn. Collapsed children lose
        // their own children before refilling, so only the open part of the tree is kept.
        if (child->Expanded()) {
            FillResultNode(members[i].get(), child);
            SynchronizeChildren(child);
        } else {
            child->DeleteChildren();
            FillResultNode(members[i].get(), child);
        }
    }
}

}  // namespace

void FillResultNode(IkyEvalResult* result, TResultNode* node)
{
    if (!result || !node)
        return;
    node->SetTexts(rcName, result->GetName());
    node->SetTexts(rcValue, result->GetValue());
    node->SetTexts(rcType, result->GetType());
    const ComPtr<IDebugProperty> property = result->GetDebugProperty();
    node->SetDebugProperty(property.get());
    node->SetImageIndex(-1);
    if (property)
        node->SetHasChildren(GetMemberCount(property.get()) != 0);
}

void ExpandResultNode(TResultNode* node, IDebugProperty* property)
{
    if (!node || !property)
        return;
    const TEvalResultList members = GetPropertyMembers(property, ResultFieldsForTree);
    for (const ComPtr<IkyEvalResult>& member : members)
        FillResultNode(member.get(), node->AddChild());
}

void RefreshResultNode(IkyEvalResult* result, TResultNode* node)
{
    if (!result || !node)
        return;
    try {
        // A changed name means the node now holds a different result, so its old children no
        // longer apply.
        if (result->GetName() != node->Texts(rcName))
            node->DeleteChildren();
        FillResultNode(result, node);
        if (result->IsNotAccessible()) {
            MarkNodeNotAccessible(node);
            return;
        }
        // Filling has just counted the members: with a property the mark says whether
        // there are any, without one there are none.
        const bool hasMembers = result->GetDebugProperty() && node->HasChildren();
        if (!hasMembers)
            node->DeleteChildren();
        else if (node->Expanded())
            SynchronizeChildren(node);
    } catch (const std::exception& e) {
        if (ResultTreeErrorBox)
            ResultTreeErrorBox(ExceptionMessage(e));
    }
}

void MarkNodeNotAccessible(TResultNode* node)
{
    if (!node)
        return;
    // Children are marked before the node itself, and only expanded children are followed further
    // down.
    for (int i = 0; i < node->Count(); ++i) {
        TResultNode* child = node->Items(i);
        child->SetTexts(rcValue, NotAccessibleText);
        if (child->Expanded())
            MarkNodeNotAccessible(child);
    }
    node->SetTexts(rcValue, NotAccessibleText);
}
