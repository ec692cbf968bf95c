#pragma once
// Filling, expanding and refreshing result-tree nodes from evaluation results. Refreshing
// matches children to members by position, so what the user expanded stays expanded from one
// break to the next as long as the members keep their order.

#include "engine/EvalResult.h"
#include "ui/results/ResultTreeModel.h"

#include <functional>

// Writes one result into one node: texts, property and (with a property) the expand mark.
void FillResultNode(IkyEvalResult* result, TResultNode* node);
// Appends one child per member of the property, in the engine's order.
void ExpandResultNode(TResultNode* node, IDebugProperty* property);
// Refreshes a node and its expanded subtree from a new result. A failure is shown in the
// error box and leaves the node as far as it got.
void RefreshResultNode(IkyEvalResult* result, TResultNode* node);
// Puts "process not accesible" into the Value cells of the node and its expanded subtree.
void MarkNodeNotAccessible(TResultNode* node);

// The box that reports a failed refresh; tests replace it to see the text without a modal loop.
extern std::function<void(const QString& message)> ResultTreeErrorBox;
