#pragma once
// The options dialog "Properties": pages registered with an order number and a caption,
// each created when its tab is first shown.

#include <QDialog>
#include <QWidget>
#include <functional>

class QTabWidget;

class TOptionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void Apply() = 0;
    virtual void Discard() {}
};

struct TOptionFormItem {
    int order;
    QString caption;
    std::function<TOptionPage*(QWidget* parent)> create;
};

// Pages are held in ascending order of their order number.
void RegisterOptionPage(int order, const QString& caption, std::function<TOptionPage*(QWidget*)> create);
const std::vector<TOptionFormItem>& TOptionFormClassList();

class TEnvForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnvForm(QWidget* parent = nullptr);
    QTabWidget* pages() const { return pages_; }
    TOptionPage* page(int index) const;

private:
    void ensurePage(int index);
    void finish(bool apply);

    QTabWidget* pages_;
    std::vector<TOptionPage*> created_;
};

// Shows the dialog modally; does nothing while it is already shown.
void ShowOptionsDialog(QWidget* parent);
