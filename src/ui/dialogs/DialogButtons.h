#pragma once
// The OK / Cancel row the properties dialogs end with: OK is the default button, Cancel
// rejects; the caller connects OK to its own check.

class QDialog;
class QHBoxLayout;
class QPushButton;

QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
