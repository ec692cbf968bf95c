/*
 * Keeps one process-wide list of option pages, sorted by order number, and shows them as the tabs
 * of a modal dialog. TEnvForm adds an empty holder tab for each list entry and creates a page only
 * when its tab first becomes current; the first page is created at once. Ok calls Apply and Cancel
 * calls Discard on the pages that were created, so a page whose tab was never opened gets neither
 * call.
 */
#include "shell/OptionsDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A function-local static is built on first use, so a page registered from another file's start-up
// code still finds the list ready.
std::vector<TOptionFormItem>& pageList()
{
    static std::vector<TOptionFormItem> list;
    return list;
}
bool dialogShown = false;
} // namespace

void RegisterOptionPage(int order, const QString& caption, std::function<TOptionPage*(QWidget*)> create)
{
    auto& list = pageList();
    // upper_bound puts the new page after every page with the same or a lower order: with orders
    // 10, 20, 30, a new 20 lands between the old 20 and 30, so equal orders keep their
    // registration order.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const TOptionFormItem& item) { return o < item.order; });
    list.insert(at, TOptionFormItem{order, caption, std::move(create)});
}

const std::vector<TOptionFormItem>& TOptionFormClassList()
{
    return pageList();
}

TEnvForm::TEnvForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnvForm"));
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpButton"));
    help->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { finish(true); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { finish(false); });

    const auto& list = TOptionFormClassList();
    // One slot per registered page, in list order; a slot stays null until ensurePage creates that
    // page.
    created_.assign(list.size(), nullptr);
    for (const auto& item : list) {
        auto* holder = new QWidget(pages_);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        pages_->addTab(holder, item.caption);
    }
    // Tab 0 became current while the tabs were being added, before this connection existed, so
    // page 0 is created by hand below.
    connect(pages_, &QTabWidget::currentChanged, this, &TEnvForm::ensurePage);
    if (!list.empty()) {
        ensurePage(0);
        adjustSize(); // grow so that the first page fits
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

TOptionPage* TEnvForm::page(int index) const
{
    return index >= 0 && size_t(index) < created_.size() ? created_[size_t(index)] : nullptr;
}

void TEnvForm::ensurePage(int index)
{
    // -1 arrives when no tab is current; a page that already exists is kept, so switching back and
    // forth creates each page once.
    if (index < 0 || size_t(index) >= created_.size() || created_[size_t(index)])
        return;
    QWidget* holder = pages_->widget(index);
    // Tab index and list index agree because the tabs were added in list order.
    TOptionPage* p = TOptionFormClassList()[size_t(index)].create(holder);
    holder->layout()->addWidget(p);
    created_[size_t(index)] = p;
}

void TEnvForm::finish(bool apply)
{
    for (TOptionPage* p : created_)
        if (p)
            apply ? p->Apply() : p->Discard();
    apply ? accept() : reject();
}

void ShowOptionsDialog(QWidget* parent)
{
    // exec runs a nested event loop in which the Options command can fire again; the flag turns
    // that second call into nothing until the dialog returns.
    if (dialogShown)
        return;
    dialogShown = true;
    TEnvForm form(parent);
    form.exec();
    dialogShown = false;
}
